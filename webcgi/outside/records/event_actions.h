// The action block three event records share: what an event triggers and
// how often, from byte 8 of a 328-byte record to its end. Each record names
// its own first two words (channel or id, then a mode or enable word).
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

// Expands to the block's declarations with no trailing semicolon, so a record writes
// EVENT_ACTION_MEMBERS; after its own two int32 words. With those words at 0 and 4,
// tri_channel_mask lands at 8 and tri_channels runs 12-76. pad0 brings tri_alarms to 80, the two
// 65-byte tri_chn_alarms run 92-221, and pad1 brings ptz_interval to 228. tri_channels_pic ends at
// 308, pad2 brings audio_id to 312, and reserved closes the record at 328. Each pad keeps the next
// int32 on a four-byte boundary, as EVENT_ACTION_LAYOUT expects.
#define EVENT_ACTION_MEMBERS                                                                                       \
    uint32_t tri_channel_mask; /* channels 0-31 of tri_channels */                                               \
    char tri_channels[65];                                                                                         \
    char pad0[3];                                                                                                  \
    int32_t tri_alarms;                                                                                            \
    int32_t interval;                                                                                              \
    int32_t email_interval;                                                                                        \
    char tri_chn_alarms[2][65]; /* camera alarm outputs */                                                       \
    char pad1[6];                                                                                                  \
    int32_t ptz_interval;                                                                                          \
    int32_t alarmout_interval;                                                                                     \
    int32_t white_interval;                                                                                        \
    int32_t email_pic_enable;                                                                                      \
    char tri_channels_pic[65];                                                                                     \
    char pad2[3];                                                                                                  \
    int32_t audio_id;                                                                                              \
    int32_t http_notification_interval;                                                                            \
    int32_t reserved[2]

// The layout of a record built on the block.
#define EVENT_ACTION_LAYOUT(R)                                                                                     \
    RECORD_SIZE(R, 328);                                                                                           \
    RECORD_OFFSET(R, tri_channel_mask, 8);                                                                         \
    RECORD_OFFSET(R, tri_channels, 12);                                                                            \
    RECORD_OFFSET(R, tri_alarms, 80);                                                                              \
    RECORD_OFFSET(R, interval, 84);                                                                                \
    RECORD_OFFSET(R, email_interval, 88);                                                                          \
    RECORD_OFFSET(R, tri_chn_alarms, 92);                                                                          \
    RECORD_OFFSET(R, tri_chn_alarms[1], 157);                                                                      \
    RECORD_OFFSET(R, ptz_interval, 228);                                                                           \
    RECORD_OFFSET(R, alarmout_interval, 232);                                                                      \
    RECORD_OFFSET(R, white_interval, 236);                                                                         \
    RECORD_OFFSET(R, email_pic_enable, 240);                                                                       \
    RECORD_OFFSET(R, tri_channels_pic, 244);                                                                       \
    RECORD_OFFSET(R, audio_id, 312);                                                                               \
    RECORD_OFFSET(R, http_notification_interval, 316)

// The block's named members, for the member list of a record built on it.
#define EVENT_ACTION_MEMBER_LIST(R)                                                                               \
    MEMBER_U32(R, tri_channel_mask, "tri_channel_mask"), MEMBER_TEXT(R, tri_channels, "tri_channels"),            \
        MEMBER_I32(R, tri_alarms, "tri_alarms"), MEMBER_I32(R, interval, "interval"),                             \
        MEMBER_I32(R, email_interval, "email_interval"), MEMBER_TEXT_AT(R, tri_chn_alarms, 0),                    \
        MEMBER_TEXT_AT(R, tri_chn_alarms, 1), MEMBER_I32(R, ptz_interval, "ptz_interval"),                        \
        MEMBER_I32(R, alarmout_interval, "alarmout_interval"), MEMBER_I32(R, white_interval, "white_interval"),   \
        MEMBER_I32(R, email_pic_enable, "email_pic_enable"), MEMBER_TEXT(R, tri_channels_pic, "tri_channels_pic"), \
        MEMBER_I32(R, audio_id, "audio_id"), MEMBER_I32(R, http_notification_interval, "http_notification_interval")
