// Motion detection: action tables, camera records and helpers shared by the
// motion handler files.
#include <cstring>

#include "OnVideo/motion.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"

// Both parameter-table names are shared: the per-channel action table in motion_actions.cpp uses
// the white LED one, and the copy tables below use both.
const char *const kMotionWhiteLedParams = "motion_white_led_params";
const char *const kMotionHttpParams = "motion_http_notification_params";

const EventSchedule kMotionEffective = EVENT_OWN_SCHEDULE("effective", motion_effective);
const EventSchedule kMotionAudible = EVENT_OWN_SCHEDULE("audible", motion_audible);
const EventSchedule kMotionEmail = EVENT_OWN_SCHEDULE("email", motion_email);
const EventSchedule kMotionPtz = EVENT_OWN_SCHEDULE("ptz", motion_ptz);
const EventSchedule kMotionWhite = event_whiteled_schedule("motion_whiteled_esche");
const EventSchedule kMotionHttp = event_http_schedule("motion_http_notification_sche");
const EventSchedule kMotionPlain = event_own_schedule("schedule", read_motion_schedule, write_motion_schedule, nullptr);

namespace {
// The copy takes kMotionHttp along with the five action schedules; the per-channel action table
// adds that schedule only for the dialog.
const EventSchedule kMotionCopySchedules[] = {kMotionEffective, kMotionAudible, kMotionEmail,
                                              kMotionPtz,       kMotionWhite,   kMotionHttp};
} // namespace

// Used both to answer "/6010" and to copy a source channel's actions to the channels of a copy
// mask, so the schedules, both parameter tables and the PTZ lists all travel together.
const EventActionTables kMotionCopyTables = {
    kMotionCopySchedules, static_cast<int>(sizeof kMotionCopySchedules / sizeof kMotionCopySchedules[0]),
    kMotionWhiteLedParams, kMotionHttpParams, MOTION_PTZ_KIND};

void cam_motion_full_day(CamMotionScheduleRecord *rec, int32_t chnid)
{
    // Zeroing leaves every start at 0:00, so slots 0-3 of days 0-6 run 0:00-24:00 and slots 4-7
    // stay empty for the batch form's channel list.
    memset(rec, 0, sizeof *rec);
    rec->chnid = chnid;
    for (int32_t d = 0; d < CAM_MOTION_DAYS; d++) {
        CamMotionDay &day = rec->day[d];
        day.day = d;
        day.enable = 1;
        for (int s = 0; s < CAM_MOTION_FULL_DAY_SLOTS; s++) {
            day.slot[s].end_hour = 24;
            day.slot[s].end_minute = 0;
        }
    }
}

// Count is clamped to 0..QXDB_MAX_CHANNELS; for example, count 3 copies three ids, zeroes the
// other entries and writes 3 at the count offset.
void cam_motion_lay_channels(CamMotionScheduleRecord *rec, const int32_t *ids, int32_t count)
{
    if (count < 0)
        count = 0;
    if (count > QXDB_MAX_CHANNELS)
        count = QXDB_MAX_CHANNELS;
    // Raw byte offsets are used because the list runs across day 6's empty slots and the tail, not
    // along any one member.
    char *base = reinterpret_cast<char *>(rec);
    int32_t list[QXDB_MAX_CHANNELS];
    memset(list, 0, sizeof list);
    if (count > 0)
        memcpy(list, ids, sizeof(int32_t) * static_cast<size_t>(count));
    // This must follow cam_motion_full_day, whose memset would otherwise erase the list.
    memcpy(base + CAM_SCHEDULE_IDS_OFFSET, list, sizeof list);
    memcpy(base + CAM_SCHEDULE_COUNT_OFFSET, &count, sizeof count);
}

void motion_send_camera_mode(int32_t chn, int32_t enable_qx)
{
    CamMotionModeRecord mode;
    memset(&mode, 0, sizeof mode);
    mode.chnid = chn;
    // Only enable_qx exactly 1 selects camera-side detection; 2 gives mode 0 and sends no
    // schedule.
    mode.mode = enable_qx == 1 ? 1 : 0;
    cgi_notify(REQ_CAM_MOTION_MODE, &mode, sizeof mode);
    if (enable_qx == 1) {
        CamMotionScheduleRecord sched;
        cam_motion_full_day(&sched, chn);
        cgi_notify(REQ_CAM_MOTION_SCHEDULE, &sched, sizeof sched);
    }
}

bool motion_read(int32_t chn, MotionRecord *rec)
{
    // A failed read leaves a zeroed record rather than stack contents.
    memset(rec, 0, sizeof *rec);
    return read_motion(CONFIG_DB_PATH, rec, chn) == 0;
}

void motion_log(int32_t chn)
{
    event_log_channel(MOTION_LOG_SUB, MOTION_LOG_PARAM, chn);
}
