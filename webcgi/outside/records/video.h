// Video-loss records of the config store.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"

// Video-loss settings of a channel: one per channel.
struct VideoLostRecord {
    // Pages see chnid under the member name "id", not "chnid".
    int32_t chnid;
    int32_t enable;              // alarm on; the batch buzzer page's switch
    int32_t tri_alarms;          // recorder alarm outputs, bit mask
    int32_t interval;            // action interval; the batch buzzer page's interval
    int32_t email_enable;
    int32_t email_interval;
    // Two 65-byte strings back to back: row 0 starts at 24, row 1 at 89, and together they end at
    // 154.
    char tri_chn_alarms[2][65];  // camera alarm-output channel strings
    // Six bytes carry the layout from 154 to 160, the next multiple of 4; they have no member
    // entry.
    char pad0[6];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t audio_id;
    int32_t http_notification_interval;
};
// The five ints after the padding take 160 to 179, which gives the 180-byte total.
RECORD_SIZE(VideoLostRecord, 180);
RECORD_OFFSET(VideoLostRecord, enable, 4);
RECORD_OFFSET(VideoLostRecord, tri_alarms, 8);
RECORD_OFFSET(VideoLostRecord, interval, 12);
RECORD_OFFSET(VideoLostRecord, email_enable, 16);
RECORD_OFFSET(VideoLostRecord, email_interval, 20);
RECORD_OFFSET(VideoLostRecord, tri_chn_alarms, 24);
RECORD_OFFSET(VideoLostRecord, tri_chn_alarms[1], 89);
RECORD_OFFSET(VideoLostRecord, ptz_interval, 160);
RECORD_OFFSET(VideoLostRecord, alarmout_interval, 164);
RECORD_OFFSET(VideoLostRecord, white_interval, 168);
RECORD_OFFSET(VideoLostRecord, audio_id, 172);
RECORD_OFFSET(VideoLostRecord, http_notification_interval, 176);
// The two alarm-output strings are listed as one entry per row through MEMBER_TEXT_AT with indexes
// 0 and 1, not as a single text member.
RECORD_MEMBERS(VideoLostRecord, MEMBER_I32(VideoLostRecord, chnid, "id"),
    MEMBER_I32(VideoLostRecord, enable, "enable"), MEMBER_I32(VideoLostRecord, tri_alarms, "tri_alarms"),
    MEMBER_I32(VideoLostRecord, interval, "interval"), MEMBER_I32(VideoLostRecord, email_enable, "email_enable"),
    MEMBER_I32(VideoLostRecord, email_interval, "email_interval"), MEMBER_TEXT_AT(VideoLostRecord, tri_chn_alarms, 0),
    MEMBER_TEXT_AT(VideoLostRecord, tri_chn_alarms, 1), MEMBER_I32(VideoLostRecord, ptz_interval, "ptz_interval"),
    MEMBER_I32(VideoLostRecord, alarmout_interval, "alarmout_interval"),
    MEMBER_I32(VideoLostRecord, white_interval, "white_interval"), MEMBER_I32(VideoLostRecord, audio_id, "audio_id"),
    MEMBER_I32(VideoLostRecord, http_notification_interval, "http_notification_interval"))

