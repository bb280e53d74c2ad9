// Video-loss records of the config store.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"

// Video-loss settings of a channel: one per channel.
struct VideoLostRecord {
    int32_t chnid;
    int32_t enable;              // alarm on; the batch buzzer page's switch
    int32_t tri_alarms;          // recorder alarm outputs, bit mask
    int32_t interval;            // action interval; the batch buzzer page's interval
    int32_t email_enable;
    int32_t email_interval;
    char tri_chn_alarms[2][65];  // camera alarm-output channel strings
    char pad0[6];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t audio_id;
    int32_t http_notification_interval;
};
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
