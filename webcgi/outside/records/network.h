// Network records of the config store: interfaces, clock, PPPoE, DDNS,
// e-mail and the service ports, each kept as one row (key 0).
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

// IPv4 settings of one interface: the bonded interface, port 1 or port 2.
struct NetIpv4Settings {
    int32_t enable;
    int32_t type;            // address type (fixed, DHCP, ...)
    // Five 16-byte texts from byte 8 (ip 8, netmask 24, gateway 40, dns1 56, dns2 72) keep mtu
    // aligned at 88. This gives the 92-byte block that NetworkRecord embeds three times.
    char ip[16];
    char netmask[16];
    char gateway[16];
    char dns1[16];
    char dns2[16];
    int32_t mtu;
};
RECORD_SIZE(NetIpv4Settings, 92);
RECORD_OFFSET(NetIpv4Settings, ip, 8);
RECORD_OFFSET(NetIpv4Settings, netmask, 24);
RECORD_OFFSET(NetIpv4Settings, gateway, 40);
RECORD_OFFSET(NetIpv4Settings, dns1, 56);
RECORD_OFFSET(NetIpv4Settings, dns2, 72);
RECORD_OFFSET(NetIpv4Settings, mtu, 88);

// IPv6 address, prefix length and gateway of one interface, as texts.
struct NetIpv6Settings {
    // Only char arrays, so the block has no padding: 64 + 16 + 64 = 144 bytes, with prefix at 64
    // and gateway at 80.
    char addr[64];
    char prefix[16];
    char gateway[64];
};
RECORD_SIZE(NetIpv6Settings, 144);
RECORD_OFFSET(NetIpv6Settings, prefix, 64);
RECORD_OFFSET(NetIpv6Settings, gateway, 80);
// The members of an IPv4 or IPv6 settings block inside a record, named
// "<block>.<member>".
#define NET_IPV4_MEMBERS(R, b)                                                                                 \
    MEMBER_I32(R, b.enable, #b ".enable"), MEMBER_I32(R, b.type, #b ".type"), MEMBER_TEXT(R, b.ip, #b ".ip"), \
        MEMBER_TEXT(R, b.netmask, #b ".netmask"), MEMBER_TEXT(R, b.gateway, #b ".gateway"),                  \
        MEMBER_TEXT(R, b.dns1, #b ".dns1"), MEMBER_TEXT(R, b.dns2, #b ".dns2"), MEMBER_I32(R, b.mtu, #b ".mtu")
// Both macros stringize the block name and join it before each member name. For example,
// NET_IPV6_MEMBERS(NetworkRecord, port1_v6) lists "port1_v6.addr", "port1_v6.prefix" and
// "port1_v6.gateway". For the names to come out this way, b must be the bare member name, not an
// expression.
#define NET_IPV6_MEMBERS(R, b) \
    MEMBER_TEXT(R, b.addr, #b ".addr"), MEMBER_TEXT(R, b.prefix, #b ".prefix"), MEMBER_TEXT(R, b.gateway, #b ".gateway")

// Network mode 0 runs the two ports as independent interfaces; modes 1 and
// 2 bond them into one (mode 2 with a primary port). Both sets are kept.
struct NetworkRecord {
    int32_t mode;
    // 132 bytes after the 4-byte mode put primary_net at 136 and the bond block at 140.
    char host_name[132];
    int32_t primary_net;
    // The three IPv4 blocks sit back to back at 140, 232 and 324, 92 bytes apart, and end at 416.
    NetIpv4Settings bond;
    NetIpv4Settings port1;
    NetIpv4Settings port2;
    // Unlisted bytes 416-452 that move port1_v6 to 452.
    uint8_t reserved0[36];
    // The IPv6 blocks do not follow the IPv4 order. port1_v6 at 452 and port2_v6 at 596 come
    // first, then their two type values at 740 and 744, then bond_v6 at 748 with its type at 892.
    // default_route closes the 900-byte record at 896.
    NetIpv6Settings port1_v6;
    NetIpv6Settings port2_v6;
    int32_t port1_v6_type;
    int32_t port2_v6_type;
    NetIpv6Settings bond_v6;
    int32_t bond_v6_type;
    int32_t default_route;
};
RECORD_SIZE(NetworkRecord, 900);
RECORD_OFFSET(NetworkRecord, host_name, 4);
RECORD_OFFSET(NetworkRecord, primary_net, 136);
RECORD_OFFSET(NetworkRecord, bond, 140);
RECORD_OFFSET(NetworkRecord, bond.ip, 148);
RECORD_OFFSET(NetworkRecord, bond.netmask, 164);
RECORD_OFFSET(NetworkRecord, bond.gateway, 180);
RECORD_OFFSET(NetworkRecord, bond.dns1, 196);
RECORD_OFFSET(NetworkRecord, bond.dns2, 212);
RECORD_OFFSET(NetworkRecord, bond.mtu, 228);
RECORD_OFFSET(NetworkRecord, port1, 232);
RECORD_OFFSET(NetworkRecord, port1.type, 236);
RECORD_OFFSET(NetworkRecord, port1.ip, 240);
RECORD_OFFSET(NetworkRecord, port1.dns1, 288);
RECORD_OFFSET(NetworkRecord, port1.mtu, 320);
RECORD_OFFSET(NetworkRecord, port2, 324);
RECORD_OFFSET(NetworkRecord, port2.type, 328);
RECORD_OFFSET(NetworkRecord, port2.ip, 332);
RECORD_OFFSET(NetworkRecord, port2.dns1, 380);
RECORD_OFFSET(NetworkRecord, port2.mtu, 412);
RECORD_OFFSET(NetworkRecord, port1_v6, 452);
RECORD_OFFSET(NetworkRecord, port1_v6.prefix, 516);
RECORD_OFFSET(NetworkRecord, port1_v6.gateway, 532);
RECORD_OFFSET(NetworkRecord, port2_v6, 596);
RECORD_OFFSET(NetworkRecord, port2_v6.prefix, 660);
RECORD_OFFSET(NetworkRecord, port2_v6.gateway, 676);
RECORD_OFFSET(NetworkRecord, port1_v6_type, 740);
RECORD_OFFSET(NetworkRecord, port2_v6_type, 744);
RECORD_OFFSET(NetworkRecord, bond_v6, 748);
RECORD_OFFSET(NetworkRecord, bond_v6.prefix, 812);
RECORD_OFFSET(NetworkRecord, bond_v6.gateway, 828);
RECORD_OFFSET(NetworkRecord, bond_v6_type, 892);
RECORD_OFFSET(NetworkRecord, default_route, 896);
// Follows struct order and expands each block into its prefixed members, 8 per IPv4 block and 3
// per IPv6 block: 40 members in all. reserved0 is left out.
RECORD_MEMBERS(NetworkRecord, MEMBER_I32(NetworkRecord, mode, "mode"),
    MEMBER_TEXT(NetworkRecord, host_name, "host_name"), MEMBER_I32(NetworkRecord, primary_net, "primary_net"),
    NET_IPV4_MEMBERS(NetworkRecord, bond), NET_IPV4_MEMBERS(NetworkRecord, port1),
    NET_IPV4_MEMBERS(NetworkRecord, port2), NET_IPV6_MEMBERS(NetworkRecord, port1_v6),
    NET_IPV6_MEMBERS(NetworkRecord, port2_v6), MEMBER_I32(NetworkRecord, port1_v6_type, "port1_v6_type"),
    MEMBER_I32(NetworkRecord, port2_v6_type, "port2_v6_type"), NET_IPV6_MEMBERS(NetworkRecord, bond_v6),
    MEMBER_I32(NetworkRecord, bond_v6_type, "bond_v6_type"),
    MEMBER_I32(NetworkRecord, default_route, "default_route"))

// Clock settings; the core daemon sets the clock from them.
struct TimeRecord {
    int32_t ntp_enable;
    int32_t dst_enable;
    // The two 32-byte zone texts at 8 and 40 and the 64-byte server at 72 put the three sync
    // values at 136, 140 and 144.
    char time_zone[32];
    char time_zone_name[32];
    char ntp_server[64];
    int32_t sync_enable;
    int32_t sync_interval;
    int32_t sync_pc;
};
RECORD_SIZE(TimeRecord, 148);
RECORD_OFFSET(TimeRecord, dst_enable, 4);
RECORD_OFFSET(TimeRecord, time_zone, 8);
RECORD_OFFSET(TimeRecord, time_zone_name, 40);
RECORD_OFFSET(TimeRecord, ntp_server, 72);
RECORD_OFFSET(TimeRecord, sync_enable, 136);
RECORD_OFFSET(TimeRecord, sync_interval, 140);
RECORD_OFFSET(TimeRecord, sync_pc, 144);
RECORD_MEMBERS(TimeRecord, MEMBER_I32(TimeRecord, ntp_enable, "ntp_enable"),
    MEMBER_I32(TimeRecord, dst_enable, "dst_enable"), MEMBER_TEXT(TimeRecord, time_zone, "time_zone"),
    MEMBER_TEXT(TimeRecord, time_zone_name, "time_zone_name"), MEMBER_TEXT(TimeRecord, ntp_server, "ntp_server"),
    MEMBER_I32(TimeRecord, sync_enable, "sync_enable"), MEMBER_I32(TimeRecord, sync_interval, "sync_interval"),
    MEMBER_I32(TimeRecord, sync_pc, "sync_pc"))

struct PppoeRecord {
    int32_t enable;
    int32_t auto_connect;
    // Two 64-byte texts at 8 and 72 follow the two flags, and the record ends at 136.
    char user_name[64];
    char password[64];
};
RECORD_SIZE(PppoeRecord, 136);
RECORD_OFFSET(PppoeRecord, auto_connect, 4);
RECORD_OFFSET(PppoeRecord, user_name, 8);
RECORD_OFFSET(PppoeRecord, password, 72);
RECORD_MEMBERS(PppoeRecord, MEMBER_I32(PppoeRecord, enable, "enable"),
    MEMBER_I32(PppoeRecord, auto_connect, "auto_connect"), MEMBER_TEXT(PppoeRecord, user_name, "user_name"),
    MEMBER_TEXT(PppoeRecord, password, "password"))

struct DdnsRecord {
    int32_t enable;
    // Texts of 64, 32, 32, 128 and 128 bytes from byte 4 end at 388, where the three int32_t
    // values begin. url then takes 400-528.
    char domain[64];
    char user_name[32];
    char password[32];
    char host_name[128];
    char free_dns_hash[128];
    int32_t update_freq;
    int32_t http_port;
    int32_t rtsp_port;
    char url[128];
};
RECORD_SIZE(DdnsRecord, 528);
RECORD_OFFSET(DdnsRecord, domain, 4);
RECORD_OFFSET(DdnsRecord, user_name, 68);
RECORD_OFFSET(DdnsRecord, password, 100);
RECORD_OFFSET(DdnsRecord, host_name, 132);
RECORD_OFFSET(DdnsRecord, free_dns_hash, 260);
RECORD_OFFSET(DdnsRecord, update_freq, 388);
RECORD_OFFSET(DdnsRecord, http_port, 392);
RECORD_OFFSET(DdnsRecord, rtsp_port, 396);
RECORD_OFFSET(DdnsRecord, url, 400);
RECORD_MEMBERS(DdnsRecord, MEMBER_I32(DdnsRecord, enable, "enable"), MEMBER_TEXT(DdnsRecord, domain, "domain"),
    MEMBER_TEXT(DdnsRecord, user_name, "user_name"), MEMBER_TEXT(DdnsRecord, password, "password"),
    MEMBER_TEXT(DdnsRecord, host_name, "host_name"), MEMBER_TEXT(DdnsRecord, free_dns_hash, "free_dns_hash"),
    MEMBER_I32(DdnsRecord, update_freq, "update_freq"), MEMBER_I32(DdnsRecord, http_port, "http_port"),
    MEMBER_I32(DdnsRecord, rtsp_port, "rtsp_port"), MEMBER_TEXT(DdnsRecord, url, "url"))

enum { EMAIL_RECEIVERS = 3 };

struct EmailReceiver {
    // Not among the members. EMAIL_RECEIVER_MEMBERS lists only addr and name, at 4 and 132 inside
    // each 196-byte receiver.
    int32_t reserved;
    char addr[128];
    char name[64];
};
RECORD_SIZE(EmailReceiver, 196);
RECORD_OFFSET(EmailReceiver, addr, 4);
RECORD_OFFSET(EmailReceiver, name, 132);

// Alarm e-mail: SMTP sender settings and up to three receivers.
struct EmailRecord {
    int32_t enable;
    // Three 64-byte texts from byte 4 put smtp_port at 196. sender_addr (128) and sender_name (64)
    // then run to 392, where tls starts.
    char user_name[64];
    char password[64];
    char smtp_server[64];
    int32_t smtp_port;
    char sender_addr[128];
    char sender_name[64];
    int32_t tls;             // 0, 1 or 2
    int32_t attach;          // attach pictures, 0 or 1
    int32_t capture_interval;
    // The receivers start at 404 and take 3 × 196 = 588 bytes, ending the record at 992.
    EmailReceiver receivers[EMAIL_RECEIVERS];
};
RECORD_SIZE(EmailRecord, 992);
RECORD_OFFSET(EmailRecord, user_name, 4);
RECORD_OFFSET(EmailRecord, password, 68);
RECORD_OFFSET(EmailRecord, smtp_server, 132);
RECORD_OFFSET(EmailRecord, smtp_port, 196);
RECORD_OFFSET(EmailRecord, sender_addr, 200);
RECORD_OFFSET(EmailRecord, sender_name, 328);
RECORD_OFFSET(EmailRecord, tls, 392);
RECORD_OFFSET(EmailRecord, attach, 396);
RECORD_OFFSET(EmailRecord, capture_interval, 400);
RECORD_OFFSET(EmailRecord, receivers, 404);
// #i stringizes the argument token, so it must be a plain digit:
// EMAIL_RECEIVER_MEMBERS(EmailRecord, 1) yields "receivers1.addr" and "receivers1.name". The
// member list below calls it for 0, 1 and 2 by hand, so any change to EMAIL_RECEIVERS needs a
// matching change there.
#define EMAIL_RECEIVER_MEMBERS(R, i) \
    MEMBER_TEXT(R, receivers[i].addr, "receivers" #i ".addr"), MEMBER_TEXT(R, receivers[i].name, "receivers" #i ".name")
RECORD_MEMBERS(EmailRecord, MEMBER_I32(EmailRecord, enable, "enable"),
    MEMBER_TEXT(EmailRecord, user_name, "user_name"), MEMBER_TEXT(EmailRecord, password, "password"),
    MEMBER_TEXT(EmailRecord, smtp_server, "smtp_server"), MEMBER_I32(EmailRecord, smtp_port, "smtp_port"),
    MEMBER_TEXT(EmailRecord, sender_addr, "sender_addr"), MEMBER_TEXT(EmailRecord, sender_name, "sender_name"),
    MEMBER_I32(EmailRecord, tls, "tls"), MEMBER_I32(EmailRecord, attach, "attach"),
    MEMBER_I32(EmailRecord, capture_interval, "capture_interval"), EMAIL_RECEIVER_MEMBERS(EmailRecord, 0),
    EMAIL_RECEIVER_MEMBERS(EmailRecord, 1), EMAIL_RECEIVER_MEMBERS(EmailRecord, 2))

// Service ports of the recorder, with the device host name shown beside
// the e-mail settings.
struct PortRecord {
    int32_t enable_ssh;
    int32_t ssh_port;
    int32_t http_port;
    int32_t rtsp_port;
    int32_t service_port;
    // Five int32_t values fill bytes 0-20, the 256-byte host name runs to 276, and the last three
    // int32_t values end the record at 288.
    char host_name[256];
    int32_t enable_host_name;
    int32_t https_port;
    int32_t pos_port;
};
RECORD_SIZE(PortRecord, 288);
RECORD_OFFSET(PortRecord, http_port, 8);
RECORD_OFFSET(PortRecord, rtsp_port, 12);
RECORD_OFFSET(PortRecord, service_port, 16);
RECORD_OFFSET(PortRecord, host_name, 20);
RECORD_OFFSET(PortRecord, enable_host_name, 276);
RECORD_OFFSET(PortRecord, https_port, 280);
RECORD_OFFSET(PortRecord, pos_port, 284);
RECORD_MEMBERS(PortRecord, MEMBER_I32(PortRecord, enable_ssh, "enable_ssh"),
    MEMBER_I32(PortRecord, ssh_port, "ssh_port"), MEMBER_I32(PortRecord, http_port, "http_port"),
    MEMBER_I32(PortRecord, rtsp_port, "rtsp_port"), MEMBER_I32(PortRecord, service_port, "service_port"),
    MEMBER_TEXT(PortRecord, host_name, "host_name"), MEMBER_I32(PortRecord, enable_host_name, "enable_host_name"),
    MEMBER_I32(PortRecord, https_port, "https_port"), MEMBER_I32(PortRecord, pos_port, "pos_port"))

