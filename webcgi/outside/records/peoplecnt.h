// People counting groups, point-of-sale connections, face capture actions
// and the automatic backup of counting reports.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/event_actions.h"
#include "outside/records/members.h"

// Each count fixes how many rows of its kind exist; the trailing comments give the row numbers
// that are valid.
constexpr int QXDB_PEOPLECNT_GROUPS = 4;   // groups 0-3
constexpr int QXDB_POS_CONNECTIONS = 4;    // connections 0-3
constexpr int QXDB_REPORT_BACKUPS = 4;     // backup entries 0-3
constexpr int QXDB_POS_SCHEDULE_KINDS = 8; // action schedules per connection (0 effective ... 6 HTTP)

// One people counting group: channels whose counts are summed, with the
// live-view tips and the automatic reset.
struct PeoplecntGroupRecord {
    // Six int32_t values fill bytes 0-24, so name starts at 24 and auto_day_time at 88.
    int32_t groupid;
    int32_t enable;
    int32_t stays;
    int32_t liveview_auto_reset;
    int32_t auto_day;
    int32_t liveview_font_size;
    char name[64];
    char auto_day_time[64];
    // This 65-byte text leaves the offset odd: the two tip texts start at the unaligned 217 and
    // 345 and end at 473.
    char tri_channels[65];
    char liveview_green_tips[128];
    char liveview_red_tips[128];
    // Seven bytes from 473 bring the size to 480, a multiple of 4. They are not among the members.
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
// Lists every field except reserved, in struct order: 11 members.
RECORD_MEMBERS(PeoplecntGroupRecord, MEMBER_I32(PeoplecntGroupRecord, groupid, "groupid"),
    MEMBER_I32(PeoplecntGroupRecord, enable, "enable"), MEMBER_I32(PeoplecntGroupRecord, stays, "stays"),
    MEMBER_I32(PeoplecntGroupRecord, liveview_auto_reset, "liveview_auto_reset"),
    MEMBER_I32(PeoplecntGroupRecord, auto_day, "auto_day"),
    MEMBER_I32(PeoplecntGroupRecord, liveview_font_size, "liveview_font_size"),
    MEMBER_TEXT(PeoplecntGroupRecord, name, "name"),
    MEMBER_TEXT(PeoplecntGroupRecord, auto_day_time, "auto_day_time"),
    MEMBER_TEXT(PeoplecntGroupRecord, tri_channels, "tri_channels"),
    MEMBER_TEXT(PeoplecntGroupRecord, liveview_green_tips, "liveview_green_tips"),
    MEMBER_TEXT(PeoplecntGroupRecord, liveview_red_tips, "liveview_red_tips"))

// The event actions of one people counting group.
struct PeoplecntEventRecord {
    int32_t groupid;
    int32_t tri_alarms;
    // Two 65-byte texts at 8 and 73, listed by index. They end at 138, and pad0 adds 2 bytes so
    // interval falls on 140.
    char tri_chn_alarms[2][65];   // camera alarm outputs
    char pad0[2];
    // Six int32_t values occupy bytes 140-164: interval, the four other intervals and
    // email_pic_enable.
    int32_t interval;
    int32_t email_interval;
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    // 65 bytes at 164 end at 229. pad1 adds 3 bytes so audio_id sits aligned at 232, and
    // http_notification_interval ends the 240-byte record at 236.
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
// pad0 and pad1 are left out. Every other field appears once, in struct order.
RECORD_MEMBERS(PeoplecntEventRecord, MEMBER_I32(PeoplecntEventRecord, groupid, "groupid"),
    MEMBER_I32(PeoplecntEventRecord, tri_alarms, "tri_alarms"),
    MEMBER_TEXT_AT(PeoplecntEventRecord, tri_chn_alarms, 0), MEMBER_TEXT_AT(PeoplecntEventRecord, tri_chn_alarms, 1),
    MEMBER_I32(PeoplecntEventRecord, interval, "interval"),
    MEMBER_I32(PeoplecntEventRecord, email_interval, "email_interval"),
    MEMBER_I32(PeoplecntEventRecord, ptz_interval, "ptz_interval"),
    MEMBER_I32(PeoplecntEventRecord, alarmout_interval, "alarmout_interval"),
    MEMBER_I32(PeoplecntEventRecord, white_interval, "white_interval"),
    MEMBER_I32(PeoplecntEventRecord, email_pic_enable, "email_pic_enable"),
    MEMBER_TEXT(PeoplecntEventRecord, tri_channels_pic, "tri_channels_pic"),
    MEMBER_I32(PeoplecntEventRecord, audio_id, "audio_id"),
    MEMBER_I32(PeoplecntEventRecord, http_notification_interval, "http_notification_interval"))

// The event actions of a POS connection or of a face capture channel.
struct EventActionRecord {
    int32_t id;
    // Not among the listed members. The list holds id followed by whatever
    // EVENT_ACTION_MEMBER_LIST expands to.
    int32_t reserved4;
    EVENT_ACTION_MEMBERS;
};
EVENT_ACTION_LAYOUT(EventActionRecord);
RECORD_MEMBERS(EventActionRecord, MEMBER_I32(EventActionRecord, id, "id"),
    EVENT_ACTION_MEMBER_LIST(EventActionRecord))

// One point-of-sale connection and the overlay of its receipts.
constexpr int POS_NAME_MAX = 32;   // characters of a connection name

struct PosSettingRecord {
    int32_t id;
    int32_t enable;
    // 36 bytes leave room for POS_NAME_MAX characters, a terminator and three spare bytes.
    // protocol follows at 8 + 36 = 44.
    char name[36];
    int32_t protocol;
    int32_t connection_mode;
    // 64 bytes at 52 end at 116. From there twelve int32_t values run from liveview_display to
    // timeout and end at 164.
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
    // Three 64-byte texts at 164, 228 and 292. port then takes the last 4 bytes, 356-360.
    char privacy1[64];
    char privacy2[64];
    char privacy3[64];
    int32_t port;
};
// No padding appears because every text length (36 and 64) is a multiple of 4. All 22 fields are
// listed below in struct order.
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
RECORD_MEMBERS(PosSettingRecord, MEMBER_I32(PosSettingRecord, id, "id"),
    MEMBER_I32(PosSettingRecord, enable, "enable"), MEMBER_TEXT(PosSettingRecord, name, "name"),
    MEMBER_I32(PosSettingRecord, protocol, "protocol"),
    MEMBER_I32(PosSettingRecord, connection_mode, "connection_mode"), MEMBER_TEXT(PosSettingRecord, ip, "ip"),
    MEMBER_I32(PosSettingRecord, liveview_display, "liveview_display"),
    MEMBER_I32(PosSettingRecord, display_channel, "display_channel"),
    MEMBER_I32(PosSettingRecord, start_x, "start_x"), MEMBER_I32(PosSettingRecord, start_y, "start_y"),
    MEMBER_I32(PosSettingRecord, area_width, "area_width"), MEMBER_I32(PosSettingRecord, area_height, "area_height"),
    MEMBER_I32(PosSettingRecord, character_encoding, "character_encoding"),
    MEMBER_I32(PosSettingRecord, font_size, "font_size"), MEMBER_I32(PosSettingRecord, font_color, "font_color"),
    MEMBER_I32(PosSettingRecord, overlay_mode, "overlay_mode"),
    MEMBER_I32(PosSettingRecord, display_time, "display_time"), MEMBER_I32(PosSettingRecord, timeout, "timeout"),
    MEMBER_TEXT(PosSettingRecord, privacy1, "privacy1"), MEMBER_TEXT(PosSettingRecord, privacy2, "privacy2"),
    MEMBER_TEXT(PosSettingRecord, privacy3, "privacy3"), MEMBER_I32(PosSettingRecord, port, "port"))

// One entry of the automatic backup of counting reports. The group list
// holds at most 16 characters.
struct ReportBackupRecord {
    int32_t report_type;
    int32_t enable;
    // 65 bytes at 8 put tri_groups at the odd offset 73. Its 17 bytes end at 90, and pad0 lifts
    // stay_length_type to 92.
    char tri_channels[65];
    char tri_groups[17];
    char pad0[2];
    int32_t stay_length_type;
    int32_t stay_length_value;
    int32_t backup_day;
    // 32 bytes at 104 end at 136, where the last four int32_t values run to the record's 152
    // bytes.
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
// pad0 is left out. The other 12 fields each appear once, in struct order.
RECORD_MEMBERS(ReportBackupRecord, MEMBER_I32(ReportBackupRecord, report_type, "report_type"),
    MEMBER_I32(ReportBackupRecord, enable, "enable"), MEMBER_TEXT(ReportBackupRecord, tri_channels, "tri_channels"),
    MEMBER_TEXT(ReportBackupRecord, tri_groups, "tri_groups"),
    MEMBER_I32(ReportBackupRecord, stay_length_type, "stay_length_type"),
    MEMBER_I32(ReportBackupRecord, stay_length_value, "stay_length_value"),
    MEMBER_I32(ReportBackupRecord, backup_day, "backup_day"),
    MEMBER_TEXT(ReportBackupRecord, backup_time, "backup_time"),
    MEMBER_I32(ReportBackupRecord, file_format, "file_format"),
    MEMBER_I32(ReportBackupRecord, time_range, "time_range"), MEMBER_I32(ReportBackupRecord, backup_to, "backup_to"),
    MEMBER_I32(ReportBackupRecord, line_mask, "line_mask"))

