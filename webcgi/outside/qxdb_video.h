// Config store: video-loss records and their action schedules, and the
// stored privacy-mask list. Thin named calls over the generic store
// (outside/qxdb_store.h); same rules as outside/qxdb.h.
#pragma once

#include <cstdint>

#include "outside/qxdb_records.h"
#include "nvr_records.h"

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

// ---- Video loss (channels 0-63) ---------------------------------------------
int32_t read_video_lost(const char *path, VideoLostRecord *r, int32_t chn);
// The stored records in channel order, at most `capacity`.
int32_t read_video_losts(const char *path, VideoLostRecord *r, int32_t capacity, int32_t *count);
int32_t write_video_lost(const char *path, const VideoLostRecord *r);
// Writes each of the `count` records under its own channel, in one transaction.
int32_t write_video_losts(const char *path, const VideoLostRecord *r, int32_t count);
int32_t copy_video_losts(const char *path, const VideoLostRecord *r, uint64_t mask);
// Sets the alarm-output mask of every channel of `mask`, the rest of each
// record kept (a channel without a record gets one), in one transaction.
int32_t copy_video_lost_tri_alarms(const char *path, int32_t value, uint64_t mask);

// Video-loss action schedules, by channel.
int32_t read_videoloss_audible_schedule(const char *path, ScheduleRecord *s, int32_t chn);
int32_t write_videoloss_audible_schedule(const char *path, const ScheduleRecord *s, int32_t chn);
int32_t copy_videoloss_audible_schedules(const char *path, const ScheduleRecord *s, uint64_t mask);
int32_t read_videoloss_email_schedule(const char *path, ScheduleRecord *s, int32_t chn);
int32_t write_videoloss_email_schedule(const char *path, const ScheduleRecord *s, int32_t chn);
int32_t copy_videoloss_email_schedules(const char *path, const ScheduleRecord *s, uint64_t mask);
int32_t read_videoloss_ptz_schedule(const char *path, ScheduleRecord *s, int32_t chn);
int32_t write_videoloss_ptz_schedule(const char *path, const ScheduleRecord *s, int32_t chn);
int32_t copy_videoloss_ptz_schedules(const char *path, const ScheduleRecord *s, uint64_t mask);
// The schedule of the single-channel schedule page.
int32_t read_video_loss_schedule(const char *path, ScheduleRecord *s, int32_t chn);
int32_t write_video_loss_schedule(const char *path, const ScheduleRecord *s, int32_t chn);
