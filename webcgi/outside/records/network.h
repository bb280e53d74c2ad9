// Network records of the config store: interfaces, clock, PPPoE, DDNS,
// e-mail and the service ports, each kept as one row (key 0).
#pragma once

#include <cstdint>

#include "nvr_records.h"

// IPv4 settings of one interface: the bonded interface, port 1 or port 2.
struct NetIpv4Settings {
    int32_t enable;
    int32_t type;            // address type (fixed, DHCP, ...)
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
    char addr[64];
    char prefix[16];
    char gateway[64];
};
RECORD_SIZE(NetIpv6Settings, 144);
RECORD_OFFSET(NetIpv6Settings, prefix, 64);
RECORD_OFFSET(NetIpv6Settings, gateway, 80);

// Network mode 0 runs the two ports as independent interfaces; modes 1 and
// 2 bond them into one (mode 2 with a primary port). Both sets are kept.
struct NetworkRecord {
    int32_t mode;
    char host_name[132];
    int32_t primary_net;
    NetIpv4Settings bond;
    NetIpv4Settings port1;
    NetIpv4Settings port2;
    uint8_t reserved0[36];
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

// Clock settings; the core daemon sets the clock from them.
struct TimeRecord {
    int32_t ntp_enable;
    int32_t dst_enable;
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

struct PppoeRecord {
    int32_t enable;
    int32_t auto_connect;
    char user_name[64];
    char password[64];
};
RECORD_SIZE(PppoeRecord, 136);
RECORD_OFFSET(PppoeRecord, auto_connect, 4);
RECORD_OFFSET(PppoeRecord, user_name, 8);
RECORD_OFFSET(PppoeRecord, password, 72);

struct DdnsRecord {
    int32_t enable;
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

enum { EMAIL_RECEIVERS = 3 };

struct EmailReceiver {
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
    char user_name[64];
    char password[64];
    char smtp_server[64];
    int32_t smtp_port;
    char sender_addr[128];
    char sender_name[64];
    int32_t tls;             // 0, 1 or 2
    int32_t attach;          // attach pictures, 0 or 1
    int32_t capture_interval;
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

// Service ports of the recorder, with the device host name shown beside
// the e-mail settings.
struct PortRecord {
    int32_t enable_ssh;
    int32_t ssh_port;
    int32_t http_port;
    int32_t rtsp_port;
    int32_t service_port;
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
