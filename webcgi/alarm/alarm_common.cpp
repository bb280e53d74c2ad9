// Alarm inputs and outputs: the action tables of each kind of input and
// output, and helpers shared by the handler files.
#include "alarm/alarm.h"
#include "outside/qxdb.h"
#include "web_utils/event_codecs.h"
#include "web_utils/json_getters.h"

// ---- Recorder alarm inputs -------------------------------------------------------

const char *const kAlarmInWhiteLedParams = "alarm_in_white_led_params";
const char *const kAlarmInHttpParams = "alarmin_http_notification_params";

const EventSchedule kAlarmInEffective = EVENT_OWN_SCHEDULE("effective", alarmin_effective);
const EventSchedule kAlarmInAudible = EVENT_OWN_SCHEDULE("audible", alarmin_audible);
const EventSchedule kAlarmInEmail = EVENT_OWN_SCHEDULE("email", alarmin_email);
const EventSchedule kAlarmInPtz = EVENT_OWN_SCHEDULE("ptz", alarmin_ptz);
// The white-light and HTTP schedules are built by event_table_schedule from a named table and the
// channel schedule read, write and copy functions; the other four come from EVENT_OWN_SCHEDULE.
const EventSchedule kAlarmInWhite = event_table_schedule("white", "alarmin_whiteled_esche", read_alarm_chn_schedule,
                                                         write_alarm_chn_schedule, copy_alarm_chn_schedules);
const EventSchedule kAlarmInHttp = event_table_schedule("httpSche", "alarmin_http_notification_sche",
                                                        read_alarm_chn_schedule, write_alarm_chn_schedule,
                                                        copy_alarm_chn_schedules);

namespace {
// All six schedules of a recorder input, in the same order as a camera input's row below. Through
// kAlarmInCopyTables, the full page saves these and copies them to the inputs of its copy mask.
const EventSchedule kAlarmInCopySchedules[] = {kAlarmInEffective, kAlarmInAudible, kAlarmInEmail,
                                               kAlarmInPtz,       kAlarmInWhite,   kAlarmInHttp};
} // namespace

// The count is taken from the array's size, so a schedule added to the list is counted without
// another edit. The members are the schedules, their count, the white-light and HTTP parameter
// names, and the PTZ kind; event_save_ptz_actions gets that kind for this input.
const EventActionTables kAlarmInCopyTables = {
    kAlarmInCopySchedules, static_cast<int>(sizeof kAlarmInCopySchedules / sizeof kAlarmInCopySchedules[0]),
    kAlarmInWhiteLedParams, kAlarmInHttpParams, ALARM_IN_PTZ_KIND};

// ---- Recorder alarm outputs ------------------------------------------------------

const EventSchedule kAlarmOutEffective = EVENT_OWN_SCHEDULE("effective", alarm_out);

// ---- Camera alarm inputs and outputs ---------------------------------------------

namespace {

// Every camera schedule uses the same channel read, write and copy functions; only the JSON key
// and the table name differ.
constexpr EventSchedule chn_schedule(const char *key, const char *table)
{
    return event_table_schedule(key, table, read_alarm_chn_schedule, write_alarm_chn_schedule,
                                copy_alarm_chn_schedules);
}

// The index is turned into text inside each table name. For example, CAM_ALARM_IN(2) yields
// "alarm_chnIn2_effective_sche" through "alarm_chnIn2_http_notification_params", so each camera
// input has tables of its own.
#define CAM_ALARM_IN(i)                                                                                   \
    CamAlarmInTables                                                                                      \
    {                                                                                                     \
        chn_schedule("effective", "alarm_chnIn" #i "_effective_sche"),                                    \
            chn_schedule("audible", "alarm_chnIn" #i "_audible_sche"),                                    \
            chn_schedule("email", "alarm_chnIn" #i "_email_sche"),                                        \
            chn_schedule("ptz", "alarm_chnIn" #i "_ptz_sche"),                                            \
            chn_schedule("white", "alarm_chnIn" #i "_whiteled_esche"),                                    \
            chn_schedule("httpSche", "alarm_chnIn" #i "_http_notification_sche"),                         \
            "alarm_chnIn" #i "_white_led_params", "alarm_chnIn" #i "_http_notification_params"            \
    }

} // namespace

// Indexed by the input's alarmId. The camera input answer reads each schedule and both parameter
// names from this array.
const CamAlarmInTables kCamAlarmIn[QXDB_CAM_ALARM_INS] = {CAM_ALARM_IN(0), CAM_ALARM_IN(1), CAM_ALARM_IN(2),
                                                         CAM_ALARM_IN(3)};

namespace {

#define CAM_ALARM_IN_COPY(i)                                                                              \
    {                                                                                                     \
        kCamAlarmIn[i].effective, kCamAlarmIn[i].audible, kCamAlarmIn[i].email, kCamAlarmIn[i].ptz,       \
            kCamAlarmIn[i].white, kCamAlarmIn[i].http                                                     \
    }

// The second index is 6, the same count CAM_ALARM_IN_TABLES passes. The order copies each input's
// own row: effective, audible, email, ptz, white, http.
const EventSchedule kCamAlarmInCopySchedules[QXDB_CAM_ALARM_INS][6] = {
    CAM_ALARM_IN_COPY(0), CAM_ALARM_IN_COPY(1), CAM_ALARM_IN_COPY(2), CAM_ALARM_IN_COPY(3)};

// The PTZ kind comes from converse_chn_alarmid_to_event_in(i). The camera input answer uses the
// same call for its "ptzParams", so the stored and the answered PTZ actions share one kind.
#define CAM_ALARM_IN_TABLES(i)                                                                            \
    EventActionTables                                                                                     \
    {                                                                                                     \
        kCamAlarmInCopySchedules[i], 6, kCamAlarmIn[i].whiteled_params, kCamAlarmIn[i].http_params,       \
            converse_chn_alarmid_to_event_in(i)                                                           \
    }

} // namespace

// store_input_dialog picks an entry by the dialog's "alarmId", which is checked to lie between 0
// and the input count minus one.
const EventActionTables kCamAlarmInCopyTables[QXDB_CAM_ALARM_INS] = {
    CAM_ALARM_IN_TABLES(0), CAM_ALARM_IN_TABLES(1), CAM_ALARM_IN_TABLES(2), CAM_ALARM_IN_TABLES(3)};

// Both outputs use the key "effective" and differ only in the table name. The output answer and
// store_output_dialog index this array by output number.
const EventSchedule kCamAlarmOutEffective[QXDB_CAM_ALARM_OUTS] = {
    chn_schedule("effective", "alarm_chnOut0_effective_sche"),
    chn_schedule("effective", "alarm_chnOut1_effective_sche"),
};

// ---- Helpers ---------------------------------------------------------------------

