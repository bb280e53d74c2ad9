// Video loss: the event's action tables and helpers shared by the video
// loss handler files. Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "events/event_actions.h"
#include "outside/qxdb.h"

enum {
    REQ_VIDEOLOSS_CHANGED = 1402,     // 4 bytes: channel id
    REQ_VIDEOLOSS_CHANNELS = 1414,    // 8 bytes: mask of the channels changed

    VIDEOLOSS_PTZ_KIND = 2,           // PTZ action lists of video-loss events
    VIDEOLOSS_LOG_SUB = 204,
    VIDEOLOSS_LOG_PARAM = 908,        // one channel's settings
    VIDEOLOSS_LOG_BATCH_PARAM = 909,  // alarm outputs of several channels
    VIDEOLOSS_DIALOG_ENABLE = 2,      // stored by the settings dialog in both switches
};

extern const char *const kVideolossWhiteLedParams;    // "video_loss_white_led_params"
extern const char *const kVideolossHttpParams;        // "videoloss_http_notification_params"

extern const EventSchedule kVideolossAudible;         // "audible": buzzer
extern const EventSchedule kVideolossEmail;           // "email"
extern const EventSchedule kVideolossPtz;             // "ptz"
extern const EventSchedule kVideolossWhite;           // "white"
extern const EventSchedule kVideolossHttp;            // "httpSche"
extern const EventSchedule kVideolossPlain;           // the schedule of "/6017"

// Reads the channel's record; false when the store could not read it.
bool videoloss_read(int32_t chn, VideoLostRecord *rec);

// Batch pages name their channels as "cnt" and an array "chnid": the mask
// of the first "cnt" items that are channels 0 to 63. False when either
// member is missing or "chnid" is no array.
bool videoloss_batch_channels(json_object *req, uint64_t *mask);
