// Video loss: action tables and helpers shared by the video-loss handler
// files.
#include <cstring>

#include "OnVideo/videoloss.h"
#include "outside/qxdb.h"
#include "web_utils/event_codecs.h"
#include "web_utils/json_getters.h"

const char *const kVideolossWhiteLedParams = "video_loss_white_led_params";
const char *const kVideolossHttpParams = "videoloss_http_notification_params";

const EventSchedule kVideolossAudible = EVENT_OWN_SCHEDULE("audible", videoloss_audible);
const EventSchedule kVideolossEmail = EVENT_OWN_SCHEDULE("email", videoloss_email);
const EventSchedule kVideolossPtz = EVENT_OWN_SCHEDULE("ptz", videoloss_ptz);
const EventSchedule kVideolossWhite = event_whiteled_schedule("videoloss_whiteled_esche");
const EventSchedule kVideolossHttp = event_http_schedule("videoloss_http_notification_sche");
const EventSchedule kVideolossPlain =
    event_own_schedule("schedule", read_video_loss_schedule, write_video_loss_schedule, nullptr);

bool videoloss_read(int32_t chn, VideoLostRecord *rec)
{
    memset(rec, 0, sizeof *rec);
    return read_video_lost(CONFIG_DB_PATH, rec, chn) == 0;
}

bool videoloss_batch_channels(json_object *req, uint64_t *mask)
{
    if (!json_object_object_get_ex(req, "cnt", nullptr) || !cgi_json_member(req, "chnid", json_type_array))
        return false;
    // The first "cnt" items that are channels; the list ends at the array's end.
    *mask = get_copy_flag_by_json(req, "chnid", "cnt");
    return true;
}
