// Network service records of the config store: push messages, P2P, HTTPS
// certificate details, SNMP and multicast.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

// Push type of one channel's messages, one row per channel (0-63).
struct PushMsgEvent {
    // The row's channel number. push_type follows directly at byte 4, so each row is exactly two
    // 32-bit values with no padding.
    int32_t channel;
    int32_t push_type;
};
RECORD_SIZE(PushMsgEvent, 8);
RECORD_OFFSET(PushMsgEvent, push_type, 4);
RECORD_MEMBERS(PushMsgEvent, MEMBER_I32(PushMsgEvent, channel, "channel"),
    MEMBER_I32(PushMsgEvent, push_type, "push_type"))

// The recorder's own push event, one row.
struct PushNvrEvent {
    // A lone char array, so the record has no alignment padding and is exactly 65 bytes; at most
    // 64 characters fit if a terminator is kept inside the array.
    char text[65];
};
RECORD_SIZE(PushNvrEvent, 65);
RECORD_MEMBERS(PushNvrEvent, MEMBER_TEXT(PushNvrEvent, text, "text"))

// P2P remote access; the link test passes the four texts on to the P2P
// server as they are.
struct P2pRecord {
    int32_t enable;
    // These 32 bytes after the 4-byte enable flag are why link_info starts at 36. They are not
    // listed among the members.
    uint8_t reserved[32];
    // Three 128-byte texts at 36, 164 and 292, each listed by its index. link_id follows at 36 + 3
    // × 128 = 420 and ends the record at 484.
    char link_info[3][128];
    char link_id[64];
};
RECORD_SIZE(P2pRecord, 484);
RECORD_OFFSET(P2pRecord, link_info, 36);
RECORD_OFFSET(P2pRecord, link_info[1], 164);
RECORD_OFFSET(P2pRecord, link_info[2], 292);
RECORD_OFFSET(P2pRecord, link_id, 420);
RECORD_MEMBERS(P2pRecord, MEMBER_I32(P2pRecord, enable, "enable"), MEMBER_TEXT_AT(P2pRecord, link_info, 0),
    MEMBER_TEXT_AT(P2pRecord, link_info, 1), MEMBER_TEXT_AT(P2pRecord, link_info, 2),
    MEMBER_TEXT(P2pRecord, link_id, "link_id"))

// Details of a certificate as the certificate pages show them: index 0 the
// installed certificate, index 2 the pending request. Laid out like the
// creation request up to the e-mail address.
enum { SSL_PARAMS_CERT = 0, SSL_PARAMS_REQUEST = 2 };

struct SslParamsRecord {
    int32_t install_type;
    // country at 4 takes 3 bytes, so common_name starts at the unaligned offset 7 and ends at 71.
    // pad0 then adds the one byte that brings validity to the 4-byte boundary at 72.
    char country[3];
    char common_name[64];
    uint8_t pad0[1];
    int32_t validity;
    // From validity's end at 76 the texts run in order: password 76, province 92, region 156,
    // organization 220, company 284 and email 348. Each is 64 bytes except password's 16.
    char password[16];
    char province[64];
    char region[64];
    char organization[64];
    char company[64];
    char email[64];
    // Not among the members. It spans 412 to 668, which places dates at 668 and makes the total
    // 668 + 128 = 796.
    uint8_t reserved[256];
    char dates[128];
};
RECORD_SIZE(SslParamsRecord, 796);
RECORD_OFFSET(SslParamsRecord, country, 4);
RECORD_OFFSET(SslParamsRecord, common_name, 7);
RECORD_OFFSET(SslParamsRecord, validity, 72);
RECORD_OFFSET(SslParamsRecord, email, 348);
RECORD_OFFSET(SslParamsRecord, dates, 668);
RECORD_MEMBERS(SslParamsRecord, MEMBER_I32(SslParamsRecord, install_type, "install_type"),
    MEMBER_TEXT(SslParamsRecord, country, "country"), MEMBER_TEXT(SslParamsRecord, common_name, "common_name"),
    MEMBER_I32(SslParamsRecord, validity, "validity"), MEMBER_TEXT(SslParamsRecord, password, "password"),
    MEMBER_TEXT(SslParamsRecord, province, "province"), MEMBER_TEXT(SslParamsRecord, region, "region"),
    MEMBER_TEXT(SslParamsRecord, organization, "organization"), MEMBER_TEXT(SslParamsRecord, company, "company"),
    MEMBER_TEXT(SslParamsRecord, email, "email"), MEMBER_TEXT(SslParamsRecord, dates, "dates"))

// SNMP agent: versions 1 and 2c (communities) and 3 (users).
struct SnmpRecord {
    int32_t v1_enable;
    int32_t v2c_enable;
    char write_community[64];
    char read_community[64];
    int32_t v3_enable;
    // The read and write v3 blocks have the same 204-byte shape: name 64, level 4, auth algorithm
    // 4, auth password 64, pri algorithm 4, pri password 64. Read spans 140-344 and write 344-548,
    // and port takes the last 4 bytes, 548-552.
    char read_security_name[64];
    int32_t read_level_security;
    int32_t read_auth_algorithm;
    char read_auth_password[64];
    int32_t read_pri_algorithm;
    char read_pri_password[64];
    char write_security_name[64];
    int32_t write_level_security;
    int32_t write_auth_algorithm;
    char write_auth_password[64];
    int32_t write_pri_algorithm;
    char write_pri_password[64];
    int32_t port;
};
RECORD_SIZE(SnmpRecord, 552);
RECORD_OFFSET(SnmpRecord, write_community, 8);
RECORD_OFFSET(SnmpRecord, read_community, 72);
RECORD_OFFSET(SnmpRecord, v3_enable, 136);
RECORD_OFFSET(SnmpRecord, read_security_name, 140);
RECORD_OFFSET(SnmpRecord, read_level_security, 204);
RECORD_OFFSET(SnmpRecord, read_auth_algorithm, 208);
RECORD_OFFSET(SnmpRecord, read_auth_password, 212);
RECORD_OFFSET(SnmpRecord, read_pri_algorithm, 276);
RECORD_OFFSET(SnmpRecord, read_pri_password, 280);
RECORD_OFFSET(SnmpRecord, write_security_name, 344);
RECORD_OFFSET(SnmpRecord, write_level_security, 408);
RECORD_OFFSET(SnmpRecord, write_auth_algorithm, 412);
RECORD_OFFSET(SnmpRecord, write_auth_password, 416);
RECORD_OFFSET(SnmpRecord, write_pri_algorithm, 480);
RECORD_OFFSET(SnmpRecord, write_pri_password, 484);
RECORD_OFFSET(SnmpRecord, port, 548);
RECORD_MEMBERS(SnmpRecord, MEMBER_I32(SnmpRecord, v1_enable, "v1_enable"),
    MEMBER_I32(SnmpRecord, v2c_enable, "v2c_enable"), MEMBER_TEXT(SnmpRecord, write_community, "write_community"),
    MEMBER_TEXT(SnmpRecord, read_community, "read_community"), MEMBER_I32(SnmpRecord, v3_enable, "v3_enable"),
    MEMBER_TEXT(SnmpRecord, read_security_name, "read_security_name"),
    MEMBER_I32(SnmpRecord, read_level_security, "read_level_security"),
    MEMBER_I32(SnmpRecord, read_auth_algorithm, "read_auth_algorithm"),
    MEMBER_TEXT(SnmpRecord, read_auth_password, "read_auth_password"),
    MEMBER_I32(SnmpRecord, read_pri_algorithm, "read_pri_algorithm"),
    MEMBER_TEXT(SnmpRecord, read_pri_password, "read_pri_password"),
    MEMBER_TEXT(SnmpRecord, write_security_name, "write_security_name"),
    MEMBER_I32(SnmpRecord, write_level_security, "write_level_security"),
    MEMBER_I32(SnmpRecord, write_auth_algorithm, "write_auth_algorithm"),
    MEMBER_TEXT(SnmpRecord, write_auth_password, "write_auth_password"),
    MEMBER_I32(SnmpRecord, write_pri_algorithm, "write_pri_algorithm"),
    MEMBER_TEXT(SnmpRecord, write_pri_password, "write_pri_password"), MEMBER_I32(SnmpRecord, port, "port"))

// Multicast address of the streams; also the payload of request 1729.
struct MulticastRecord {
    int32_t enable;
    // 65 bytes at 4 end at 69. pad0 adds 3 bytes so the size is 72, a multiple of int32_t
    // alignment; pad0 is not a listed member.
    char ip[65];
    uint8_t pad0[3];
};
RECORD_SIZE(MulticastRecord, 72);
RECORD_OFFSET(MulticastRecord, ip, 4);
RECORD_MEMBERS(MulticastRecord, MEMBER_I32(MulticastRecord, enable, "enable"), MEMBER_TEXT(MulticastRecord, ip, "ip"))

