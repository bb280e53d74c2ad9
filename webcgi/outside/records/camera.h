// Cameras of the config store: channels, OSD names, privacy masks, protocols and models.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"

// Sizes of the protocol and model id ranges: the store keeps one IpcProtocolRecord per protocol id
// and one IpcModelRecord per model id.
constexpr int QXDB_MAX_IPC_PROTOCOLS = 64;   // protocol ids 0-63
constexpr int QXDB_MAX_IPC_MODELS = 1024;    // camera model ids 0-1023

// Camera bound to a channel: one per channel.
struct CameraRecord {
    int32_t id;
    int32_t cleared;             // 1 once the channel has been cleared
    int32_t enable;
    // These sixteen unnamed bytes fill 12-27, after id, cleared and enable, so user_name starts at
    // 28. They have no member name, so the column copies and the dump tool cannot find them by
    // name.
    uint8_t reserved12[16];
    char user_name[64];
    char password[64];
    char ip_addr[64];
    int32_t main_rtsp_port;
    char main_source_path[256];
    int32_t enable_sub_stream;
    int32_t sub_rtsp_port;
    char sub_source_path[256];
    int32_t manage_port;
    int32_t model;               // camera model id; 0 ONVIF, 1 RTSP, 2 QXSF double as protocols
    int32_t transmit_protocol;   // 0 UDP, otherwise TCP
    // This unnamed word sits at 756, between transmit_protocol at 752 and record_stream at 760.
    // Removing it would move every later offset down by four.
    int32_t reserved756;
    int32_t record_stream;       // record stream type
    int32_t sync_time;
    int32_t reserved768;
    char main_rtsp_url[256];
    char sub_rtsp_url[256];
    int32_t poechannel;
    char mac_addr[32];
    int32_t physicalport;
    int32_t anr;
    // These 64 unnamed bytes fill 1328-1391, so minorid sits at 1392 and the 64-byte ddns ends
    // exactly at the record size of 1460.
    uint8_t reserved1328[64];
    int32_t minorid;
    char ddns[64];
};
// The size and offsets below fix the byte layout of this record. A new field has to take reserved
// bytes, so that 1460 and every listed offset still hold.
RECORD_SIZE(CameraRecord, 1460);
RECORD_OFFSET(CameraRecord, cleared, 4);
RECORD_OFFSET(CameraRecord, enable, 8);
RECORD_OFFSET(CameraRecord, user_name, 28);
RECORD_OFFSET(CameraRecord, password, 92);
RECORD_OFFSET(CameraRecord, ip_addr, 156);
RECORD_OFFSET(CameraRecord, main_rtsp_port, 220);
RECORD_OFFSET(CameraRecord, main_source_path, 224);
RECORD_OFFSET(CameraRecord, enable_sub_stream, 480);
RECORD_OFFSET(CameraRecord, sub_rtsp_port, 484);
RECORD_OFFSET(CameraRecord, sub_source_path, 488);
RECORD_OFFSET(CameraRecord, manage_port, 744);
RECORD_OFFSET(CameraRecord, model, 748);
RECORD_OFFSET(CameraRecord, transmit_protocol, 752);
RECORD_OFFSET(CameraRecord, record_stream, 760);
RECORD_OFFSET(CameraRecord, sync_time, 764);
RECORD_OFFSET(CameraRecord, main_rtsp_url, 772);
RECORD_OFFSET(CameraRecord, sub_rtsp_url, 1028);
RECORD_OFFSET(CameraRecord, poechannel, 1284);
RECORD_OFFSET(CameraRecord, mac_addr, 1288);
RECORD_OFFSET(CameraRecord, physicalport, 1320);
RECORD_OFFSET(CameraRecord, anr, 1324);
RECORD_OFFSET(CameraRecord, minorid, 1392);
RECORD_OFFSET(CameraRecord, ddns, 1396);
// These strings are the names the store's tools look up, and they are not always the field names:
// ip_addr is "ip", user_name is "username" and enable_sub_stream is "sub_enable". The reserved
// blocks are not listed.
RECORD_MEMBERS(CameraRecord, MEMBER_I32(CameraRecord, id, "id"), MEMBER_I32(CameraRecord, cleared, "cleared"),
    MEMBER_I32(CameraRecord, enable, "enable"), MEMBER_TEXT(CameraRecord, user_name, "username"),
    MEMBER_TEXT(CameraRecord, password, "password"), MEMBER_TEXT(CameraRecord, ip_addr, "ip"),
    MEMBER_I32(CameraRecord, main_rtsp_port, "main_rtsp_port"),
    MEMBER_TEXT(CameraRecord, main_source_path, "main_source_path"),
    MEMBER_I32(CameraRecord, enable_sub_stream, "sub_enable"),
    MEMBER_I32(CameraRecord, sub_rtsp_port, "sub_rtsp_port"),
    MEMBER_TEXT(CameraRecord, sub_source_path, "sub_source_path"),
    MEMBER_I32(CameraRecord, manage_port, "manage_port"), MEMBER_I32(CameraRecord, model, "model"),
    MEMBER_I32(CameraRecord, transmit_protocol, "transmit_protocol"),
    MEMBER_I32(CameraRecord, record_stream, "record_stream"), MEMBER_I32(CameraRecord, sync_time, "sync_time"),
    MEMBER_TEXT(CameraRecord, main_rtsp_url, "main_rtsp_url"),
    MEMBER_TEXT(CameraRecord, sub_rtsp_url, "sub_rtsp_url"), MEMBER_I32(CameraRecord, poechannel, "poechannel"),
    MEMBER_TEXT(CameraRecord, mac_addr, "mac_addr"), MEMBER_I32(CameraRecord, physicalport, "physicalport"),
    MEMBER_I32(CameraRecord, anr, "anr"), MEMBER_I32(CameraRecord, minorid, "minorid"),
    MEMBER_TEXT(CameraRecord, ddns, "ddns"))

// The recorder's own on-screen display of a channel: one per channel.
struct OsdRecord {
    int32_t chnid;
    char name[64];
    int32_t show_name;
    int32_t show_date;
    int32_t show_week;
    int32_t date_format;
    int32_t time_format;
    // date_pos_x starts at 88, right after time_format at 84. The four doubles fill 88-119, which
    // leaves alpha at 120 and reserved124 to close the 128 bytes.
    double date_pos_x;
    double date_pos_y;
    double name_pos_x;
    double name_pos_y;
    int32_t alpha;
    int32_t reserved124;
};
RECORD_SIZE(OsdRecord, 128);
RECORD_OFFSET(OsdRecord, name, 4);
RECORD_OFFSET(OsdRecord, show_name, 68);
RECORD_OFFSET(OsdRecord, time_format, 84);
RECORD_OFFSET(OsdRecord, date_pos_x, 88);
RECORD_OFFSET(OsdRecord, name_pos_y, 112);
RECORD_OFFSET(OsdRecord, alpha, 120);
// Only integer and text members are listed. FieldType has no floating type, so the four position
// doubles are reached only through the struct, and reserved124 is left out. chnid goes by "id".
RECORD_MEMBERS(OsdRecord, MEMBER_I32(OsdRecord, chnid, "id"), MEMBER_TEXT(OsdRecord, name, "name"),
    MEMBER_I32(OsdRecord, show_name, "show_name"), MEMBER_I32(OsdRecord, show_date, "show_date"),
    MEMBER_I32(OsdRecord, show_week, "show_week"), MEMBER_I32(OsdRecord, date_format, "date_format"),
    MEMBER_I32(OsdRecord, time_format, "time_format"), MEMBER_I32(OsdRecord, alpha, "alpha"))

// Privacy-mask areas of a channel: one record per channel, 24 areas.
constexpr int PRIVACY_MASK_AREAS = 24;

// Thirteen int32 words make 52 bytes: the rectangle fills 8-23, pic_width and pic_height sit at 24
// and 28, color at 32, and reserved fills 36-51.
struct PrivacyMaskArea {
    int32_t area_id;
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t width;
    int32_t height;
    int32_t pic_width;
    int32_t pic_height;
    int32_t color;
    int32_t reserved[4];
};
RECORD_SIZE(PrivacyMaskArea, 52);
RECORD_OFFSET(PrivacyMaskArea, pic_width, 24);
RECORD_OFFSET(PrivacyMaskArea, color, 32);

// The 4 bytes of chnid plus 24 areas of 52 bytes give 1252. The record has no member list, so it
// is dumped as bytes.
struct PrivacyMaskRecord {
    int32_t chnid;
    PrivacyMaskArea area[PRIVACY_MASK_AREAS];
};
RECORD_SIZE(PrivacyMaskRecord, 1252);
RECORD_OFFSET(PrivacyMaskRecord, area, 4);

// Camera protocol the recorder speaks: one per protocol id.
struct IpcProtocolRecord {
    // name takes 24 bytes at 4-27, so the three int32 words sit at 28, 32 and 36, for 40 bytes in
    // all.
    int32_t id;
    char name[24];
    int32_t function;
    int32_t enable;
    int32_t display_model;
};
RECORD_SIZE(IpcProtocolRecord, 40);
RECORD_OFFSET(IpcProtocolRecord, name, 4);
RECORD_OFFSET(IpcProtocolRecord, function, 28);
RECORD_OFFSET(IpcProtocolRecord, enable, 32);
RECORD_OFFSET(IpcProtocolRecord, display_model, 36);
RECORD_MEMBERS(IpcProtocolRecord, MEMBER_I32(IpcProtocolRecord, id, "id"),
    MEMBER_TEXT(IpcProtocolRecord, name, "name"), MEMBER_I32(IpcProtocolRecord, function, "function"),
    MEMBER_I32(IpcProtocolRecord, enable, "enable"), MEMBER_I32(IpcProtocolRecord, display_model, "display_model"))

// Camera model: one per model id, tied to its protocol.
struct IpcModelRecord {
    // name spans 8-39 after the two int32 ids, and alarm_type and default_model follow at 40 and
    // 44.
    int32_t id;
    int32_t protocol;
    char name[32];
    int32_t alarm_type;
    int32_t default_model;
};
RECORD_SIZE(IpcModelRecord, 48);
RECORD_OFFSET(IpcModelRecord, protocol, 4);
RECORD_OFFSET(IpcModelRecord, name, 8);
RECORD_OFFSET(IpcModelRecord, alarm_type, 40);
RECORD_OFFSET(IpcModelRecord, default_model, 44);
RECORD_MEMBERS(IpcModelRecord, MEMBER_I32(IpcModelRecord, id, "id"), MEMBER_I32(IpcModelRecord, protocol, "protocol"),
    MEMBER_TEXT(IpcModelRecord, name, "name"), MEMBER_I32(IpcModelRecord, alarm_type, "alarm_type"),
    MEMBER_I32(IpcModelRecord, default_model, "default_model"))

// A channel's list of exposure time / gain level pairs (the camera image
// pages keep it in the recorder).
constexpr int QXDB_MAX_EXPOSURE_PAIRS = 140;
struct ExposurePair {
    int32_t exposure_time;
    int32_t gain_level;
};
RECORD_SIZE(ExposurePair, 8);
// count at 0 plus 140 pairs of 8 bytes from offset 4 gives 4 + 1120 = 1124 bytes.
struct ExposureListRecord {
    int32_t count;               // pairs in use, 0-140
    // Pair i sits at 4 + 8*i, so pair 139 is at 1116. Only pairs[0] is named in the member list;
    // the other 139 pairs are reached only through the struct.
    ExposurePair pairs[QXDB_MAX_EXPOSURE_PAIRS];
};
RECORD_SIZE(ExposureListRecord, 1124);
RECORD_OFFSET(ExposureListRecord, pairs, 4);
// Members: the pair count and the first pair.
RECORD_MEMBERS(ExposureListRecord, MEMBER_I32(ExposureListRecord, count, "count"),
    MEMBER_I32(ExposureListRecord, pairs[0].exposure_time, "exposure_time0"),
    MEMBER_I32(ExposureListRecord, pairs[0].gain_level, "gain_level0"))

