// People counting groups, point-of-sale connections, face capture actions
// and the automatic backup of counting reports.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/event_actions.h"

constexpr int QXDB_PEOPLECNT_GROUPS = 4;   // groups 0-3
constexpr int QXDB_POS_CONNECTIONS = 4;    // connections 0-3
constexpr int QXDB_REPORT_BACKUPS = 4;     // backup entries 0-3
constexpr int QXDB_POS_SCHEDULE_KINDS = 8; // action schedules per connection (0 effective ... 6 HTTP)

// One people counting group: channels whose counts are summed, with the
// live-view tips and the automatic reset.
struct PeoplecntGroupRecord {
    int32_t groupid;
    int32_t enable;
    int32_t stays;
    int32_t liveview_auto_reset;
    int32_t auto_day;
    int32_t liveview_font_size;
    char name[64];
    char auto_day_time[64];
    char tri_channels[65];
    char liveview_green_tips[128];
    char liveview_red_tips[128];
    char reserved[7];
};
RECORD_SIZE(PeoplecntGroupRecord, 480);
RECORD_OFFSET(PeoplecntGroupRecord, enable, 4);
RECORD_OFFSET(PeoplecntGroupRecord, stays, 8);
RECORD_OFFSET(PeoplecntGroupRecord, liveview_auto_reset, 12);
RECORD_OFFSET(PeoplecntGroupRecord, auto_day, 16);
RECORD_OFFSET(PeoplecntGroupRecord, liveview_font_size, 20);
RECORD_OFFSET(PeoplecntGroupRecord, name, 24);
RECORD_OFFSET(PeoplecntGroupRecord, auto_day_time, 88);
RECORD_OFFSET(PeoplecntGroupRecord, tri_channels, 152);
RECORD_OFFSET(PeoplecntGroupRecord, liveview_green_tips, 217);
RECORD_OFFSET(PeoplecntGroupRecord, liveview_red_tips, 345);
RECORD_OFFSET(PeoplecntGroupRecord, reserved, 473);

// The event actions of one people counting group.
struct PeoplecntEventRecord {
    int32_t groupid;
    int32_t tri_alarms;
    char tri_chn_alarms[2][65];   // camera alarm outputs
    char pad0[2];
    int32_t interval;
    int32_t email_interval;
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char pad1[3];
    int32_t audio_id;
    int32_t http_notification_interval;
};
RECORD_SIZE(PeoplecntEventRecord, 240);
RECORD_OFFSET(PeoplecntEventRecord, tri_alarms, 4);
RECORD_OFFSET(PeoplecntEventRecord, tri_chn_alarms, 8);
RECORD_OFFSET(PeoplecntEventRecord, tri_chn_alarms[1], 73);
RECORD_OFFSET(PeoplecntEventRecord, interval, 140);
RECORD_OFFSET(PeoplecntEventRecord, email_interval, 144);
RECORD_OFFSET(PeoplecntEventRecord, ptz_interval, 148);
RECORD_OFFSET(PeoplecntEventRecord, alarmout_interval, 152);
RECORD_OFFSET(PeoplecntEventRecord, white_interval, 156);
RECORD_OFFSET(PeoplecntEventRecord, email_pic_enable, 160);
RECORD_OFFSET(PeoplecntEventRecord, tri_channels_pic, 164);
RECORD_OFFSET(PeoplecntEventRecord, audio_id, 232);
RECORD_OFFSET(PeoplecntEventRecord, http_notification_interval, 236);

// The event actions of a POS connection or of a face capture channel.
struct EventActionRecord {
    int32_t id;
    int32_t reserved4;
    EVENT_ACTION_MEMBERS;
};
EVENT_ACTION_LAYOUT(EventActionRecord);

// One point-of-sale connection and the overlay of its receipts.
constexpr int POS_NAME_MAX = 32;   // characters of a connection name

struct PosSettingRecord {
    int32_t id;
    int32_t enable;
    char name[36];
    int32_t protocol;
    int32_t connection_mode;
    char ip[64];
    int32_t liveview_display;
    int32_t display_channel;
    int32_t start_x;
    int32_t start_y;
    int32_t area_width;
    int32_t area_height;
    int32_t character_encoding;
    int32_t font_size;
    int32_t font_color;
    int32_t overlay_mode;
    int32_t display_time;
    int32_t timeout;
    char privacy1[64];
    char privacy2[64];
    char privacy3[64];
    int32_t port;
};
RECORD_SIZE(PosSettingRecord, 360);
RECORD_OFFSET(PosSettingRecord, enable, 4);
RECORD_OFFSET(PosSettingRecord, name, 8);
RECORD_OFFSET(PosSettingRecord, protocol, 44);
RECORD_OFFSET(PosSettingRecord, connection_mode, 48);
RECORD_OFFSET(PosSettingRecord, ip, 52);
RECORD_OFFSET(PosSettingRecord, liveview_display, 116);
RECORD_OFFSET(PosSettingRecord, display_channel, 120);
RECORD_OFFSET(PosSettingRecord, start_x, 124);
RECORD_OFFSET(PosSettingRecord, start_y, 128);
RECORD_OFFSET(PosSettingRecord, area_width, 132);
RECORD_OFFSET(PosSettingRecord, area_height, 136);
RECORD_OFFSET(PosSettingRecord, character_encoding, 140);
RECORD_OFFSET(PosSettingRecord, font_size, 144);
RECORD_OFFSET(PosSettingRecord, font_color, 148);
RECORD_OFFSET(PosSettingRecord, overlay_mode, 152);
RECORD_OFFSET(PosSettingRecord, display_time, 156);
RECORD_OFFSET(PosSettingRecord, timeout, 160);
RECORD_OFFSET(PosSettingRecord, privacy1, 164);
RECORD_OFFSET(PosSettingRecord, privacy2, 228);
RECORD_OFFSET(PosSettingRecord, privacy3, 292);
RECORD_OFFSET(PosSettingRecord, port, 356);

// One entry of the automatic backup of counting reports. The group list
// holds at most 16 characters.
struct ReportBackupRecord {
    int32_t report_type;
    int32_t enable;
    char tri_channels[65];
    char tri_groups[17];
    char pad0[2];
    int32_t stay_length_type;
    int32_t stay_length_value;
    int32_t backup_day;
    char backup_time[32];
    int32_t file_format;
    int32_t time_range;
    int32_t backup_to;
    int32_t line_mask;
};
RECORD_SIZE(ReportBackupRecord, 152);
RECORD_OFFSET(ReportBackupRecord, enable, 4);
RECORD_OFFSET(ReportBackupRecord, tri_channels, 8);
RECORD_OFFSET(ReportBackupRecord, tri_groups, 73);
RECORD_OFFSET(ReportBackupRecord, stay_length_type, 92);
RECORD_OFFSET(ReportBackupRecord, stay_length_value, 96);
RECORD_OFFSET(ReportBackupRecord, backup_day, 100);
RECORD_OFFSET(ReportBackupRecord, backup_time, 104);
RECORD_OFFSET(ReportBackupRecord, file_format, 136);
RECORD_OFFSET(ReportBackupRecord, time_range, 140);
RECORD_OFFSET(ReportBackupRecord, backup_to, 144);
RECORD_OFFSET(ReportBackupRecord, line_mask, 148);
