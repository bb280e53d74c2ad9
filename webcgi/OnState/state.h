// Status pages and packet capture: handlers, reply functions and the
// records the status pages read from the core daemon. Private to the
// status module.
#pragma once

#include <cstdint>

#include "outside/qxsocket.h"
#include "nvr_records.h"

// Daemon requests of the status pages; each is answered by code + 5000.
enum {
    STATE_REQ_ONLINE_USERS = 1719,  // users logged in
    STATE_REQ_SUPPORT = 3263,       // per-channel support flags
    STATE_REQ_IPC = 3300,           // camera channel status
    STATE_REQ_NETIF = 3301,         // network interfaces
    STATE_REQ_NETSPEED = 3302,      // throughput per interface
    STATE_REQ_ALARM = 3305,         // alarm states
    STATE_REQ_MEMORY = 3306,        // memory use
};

enum { STATE_MAX_CHANNELS = 64 };

// One network interface (reply 8301, one record per interface).
struct NetifStatusRecord {
    char ifname[12];
    int32_t id;
    int32_t state;
    int32_t speed_mode;
    int32_t duplex;
    int32_t enable;
    int32_t dhcp_enable;
    char ip_addr[24];
    char mac[24];
    char primary_dns[24];
    char second_dns[24];
    char gateway[24];
    char netmask[24];
    int32_t mtu;
    uint8_t ip6mode;
    char ip6address[67];
    int32_t ip6prefix;
    char ip6gateway[64];
};
RECORD_SIZE(NetifStatusRecord, 320);
RECORD_OFFSET(NetifStatusRecord, id, 12);
RECORD_OFFSET(NetifStatusRecord, state, 16);
RECORD_OFFSET(NetifStatusRecord, speed_mode, 20);
RECORD_OFFSET(NetifStatusRecord, duplex, 24);
RECORD_OFFSET(NetifStatusRecord, enable, 28);
RECORD_OFFSET(NetifStatusRecord, dhcp_enable, 32);
RECORD_OFFSET(NetifStatusRecord, ip_addr, 36);
RECORD_OFFSET(NetifStatusRecord, mac, 60);
RECORD_OFFSET(NetifStatusRecord, primary_dns, 84);
RECORD_OFFSET(NetifStatusRecord, second_dns, 108);
RECORD_OFFSET(NetifStatusRecord, gateway, 132);
RECORD_OFFSET(NetifStatusRecord, netmask, 156);
RECORD_OFFSET(NetifStatusRecord, mtu, 180);
RECORD_OFFSET(NetifStatusRecord, ip6mode, 184);
RECORD_OFFSET(NetifStatusRecord, ip6address, 185);
RECORD_OFFSET(NetifStatusRecord, ip6prefix, 252);
RECORD_OFFSET(NetifStatusRecord, ip6gateway, 256);

// Throughput of one interface (reply 8302).
struct NetSpeedRecord {
    char ifname[12];
    int32_t rx_speed;
    int32_t tx_speed;
    int32_t id;
};
RECORD_SIZE(NetSpeedRecord, 24);
RECORD_OFFSET(NetSpeedRecord, rx_speed, 12);
RECORD_OFFSET(NetSpeedRecord, tx_speed, 16);
RECORD_OFFSET(NetSpeedRecord, id, 20);

// Memory use (reply 8306).
struct MemoryRecord {
    int32_t total;
    int32_t free;
    int32_t used;
};
RECORD_SIZE(MemoryRecord, 12);
RECORD_OFFSET(MemoryRecord, free, 4);
RECORD_OFFSET(MemoryRecord, used, 8);

// One stream of a camera channel.
struct StreamStatus {
    int32_t width;
    int32_t height;
    int32_t framerate;
    int32_t bitrate;
    int32_t connection;
    int32_t connect_state;
};
RECORD_SIZE(StreamStatus, 24);

// One camera channel (reply 8300, records in ascending channel order).
struct IpcStatusRecord {
    StreamStatus main;
    StreamStatus sub;
    int32_t record_on;
    int32_t alarm_on;
    int32_t channel;
    int32_t reserved;
};
RECORD_SIZE(IpcStatusRecord, 64);
RECORD_OFFSET(IpcStatusRecord, main.connect_state, 20);
RECORD_OFFSET(IpcStatusRecord, sub, 24);
RECORD_OFFSET(IpcStatusRecord, sub.connect_state, 44);
RECORD_OFFSET(IpcStatusRecord, record_on, 48);
RECORD_OFFSET(IpcStatusRecord, alarm_on, 52);
RECORD_OFFSET(IpcStatusRecord, channel, 56);

// Smart-event masks of the alarm states, in record order.
enum { STATE_SMART_EVENTS = 8, STATE_CAM_ALARM_INS = 4, STATE_CAM_ALARM_OUTS = 2 };

struct PeopleCount {
    int32_t in;
    int32_t out;
};

// Alarm states (reply 8305). Channel masks: bit n = channel n.
struct AlarmStatusRecord {
    uint64_t videoloss;
    uint64_t motion;
    uint32_t out_states;         // recorder alarm outputs, bit per output
    uint32_t in_states;          // recorder alarm inputs, bit per input
    uint64_t smart[STATE_SMART_EVENTS];
    PeopleCount count[STATE_MAX_CHANNELS];
    uint64_t cam_in_state[STATE_CAM_ALARM_INS];
    uint64_t cam_out_state[STATE_CAM_ALARM_OUTS];
    uint64_t cam_in_type[STATE_CAM_ALARM_INS];
    uint64_t cam_out_type[STATE_CAM_ALARM_OUTS];
};
RECORD_SIZE(AlarmStatusRecord, 696);
RECORD_OFFSET(AlarmStatusRecord, motion, 8);
RECORD_OFFSET(AlarmStatusRecord, out_states, 16);
RECORD_OFFSET(AlarmStatusRecord, in_states, 20);
RECORD_OFFSET(AlarmStatusRecord, smart, 24);
RECORD_OFFSET(AlarmStatusRecord, count, 88);
RECORD_OFFSET(AlarmStatusRecord, cam_in_state, 600);
RECORD_OFFSET(AlarmStatusRecord, cam_out_state, 632);
RECORD_OFFSET(AlarmStatusRecord, cam_in_type, 648);
RECORD_OFFSET(AlarmStatusRecord, cam_out_type, 680);

// Support flags of one channel (reply 8263: one entry per channel).
struct SupportEntry {
    int32_t channel;
    int32_t support;             // 1 = supported
    int32_t type;                // 1 or 2, else none
    int32_t reserved[8];
};
RECORD_SIZE(SupportEntry, 44);
RECORD_OFFSET(SupportEntry, support, 4);
RECORD_OFFSET(SupportEntry, type, 8);

// A logged-in user (reply 6719). The login time is a 19-character
// "YYYY-MM-DD hh:mm:ss" text, so an entry is 152 bytes.
struct OnlineUserRecord {
    char user_name[64];
    int32_t user_level;
    char ipaddr[64];
    char login_time[20];
};
RECORD_SIZE(OnlineUserRecord, 152);
RECORD_OFFSET(OnlineUserRecord, user_level, 64);
RECORD_OFFSET(OnlineUserRecord, ipaddr, 68);
RECORD_OFFSET(OnlineUserRecord, login_time, 132);

// The module's reply callback.
void on_status_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// Status pages.
void on_get_netif_status(const char *text);
void on_get_netif_speed(const char *text);
void on_get_ipc_status(const char *text);
void on_get_alarm_status(const char *text);
void on_get_nothing(const char *text);
void on_get_memory_info(const char *text);
void on_get_support_info(const char *text);
void on_get_disk_group_status(const char *text);
void on_get_online_users(const char *text);

void on_netif_status_cb(int count, const void *payload);
void on_netif_speed_cb(int count, const void *payload);
void on_ipc_status_cb(int count, const void *payload);
void on_alarm_status_cb(int count, const void *payload);
void on_memory_info_cb(int count, const void *payload);
void on_support_info_cb(int count, const void *payload);
void on_online_users_cb(int count, const void *payload);

// Packet capture.
void on_set_capture_start(const char *text);
void on_set_capture_stop(const char *text);
void on_get_capture_file(const char *text);
