// Config-store records of the system pages: the local display and audio
// outputs, UPnP port mapping and the IP access filter. Display and UPnP are
// single records (key 0); the access filter is a list of up to 100 entries
// under keys 0-99.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

constexpr int QXDB_MAX_ACCESS_FILTERS = 100;

// Local outputs: resolutions, audio and the second output.
struct DisplayRecord {
    int32_t main_resolution;
    int32_t reserved0[2];
    int32_t hdmi_audio;        // HDMI audio switch
    int32_t audio_output;      // audio output switch
    int32_t audio_volume;      // 0-100 in steps of 10
    int32_t audio_stereo;
    int32_t sub_enable;        // second-output switch
    int32_t sub_resolution;
    int32_t reserved1[8];
    int32_t cur_control;       // 0: the main output has control
    int32_t reserved2[7];
};
RECORD_SIZE(DisplayRecord, 100);
RECORD_OFFSET(DisplayRecord, hdmi_audio, 12);
RECORD_OFFSET(DisplayRecord, audio_output, 16);
RECORD_OFFSET(DisplayRecord, audio_volume, 20);
RECORD_OFFSET(DisplayRecord, audio_stereo, 24);
RECORD_OFFSET(DisplayRecord, sub_enable, 28);
RECORD_OFFSET(DisplayRecord, sub_resolution, 32);
RECORD_OFFSET(DisplayRecord, cur_control, 68);
RECORD_MEMBERS(DisplayRecord, MEMBER_I32(DisplayRecord, main_resolution, "main_resolution"),
    MEMBER_I32(DisplayRecord, hdmi_audio, "hdmi_audio"), MEMBER_I32(DisplayRecord, audio_output, "audio_output"),
    MEMBER_I32(DisplayRecord, audio_volume, "audio_volume"), MEMBER_I32(DisplayRecord, audio_stereo, "audio_stereo"),
    MEMBER_I32(DisplayRecord, sub_enable, "sub_enable"), MEMBER_I32(DisplayRecord, sub_resolution, "sub_resolution"),
    MEMBER_I32(DisplayRecord, cur_control, "cur_control"))

// UPnP port mapping; the core daemon fills the mapping states. The whole
// record is also the payload of its change notice.
struct UpnpRecord {
    int32_t enable;
    int32_t type;
    uint8_t reserved[128];
    int32_t external_http_port;
    int32_t http_status;
    int32_t external_rtsp_port;
    int32_t rtsp_status;
};
RECORD_SIZE(UpnpRecord, 152);
RECORD_OFFSET(UpnpRecord, type, 4);
RECORD_OFFSET(UpnpRecord, external_http_port, 136);
RECORD_OFFSET(UpnpRecord, http_status, 140);
RECORD_OFFSET(UpnpRecord, external_rtsp_port, 144);
RECORD_OFFSET(UpnpRecord, rtsp_status, 148);
RECORD_MEMBERS(UpnpRecord, MEMBER_I32(UpnpRecord, enable, "enable"), MEMBER_I32(UpnpRecord, type, "type"),
    MEMBER_I32(UpnpRecord, external_http_port, "external_http_port"),
    MEMBER_I32(UpnpRecord, http_status, "http_status"),
    MEMBER_I32(UpnpRecord, external_rtsp_port, "external_rtsp_port"),
    MEMBER_I32(UpnpRecord, rtsp_status, "rtsp_status"))

// One address (or range) of the access filter.
struct AccessFilterEntry {
    int32_t address_type;
    char address[32];
};
RECORD_SIZE(AccessFilterEntry, 36);
RECORD_OFFSET(AccessFilterEntry, address, 4);
RECORD_MEMBERS(AccessFilterEntry, MEMBER_I32(AccessFilterEntry, address_type, "address_type"),
    MEMBER_TEXT(AccessFilterEntry, address, "address"))

