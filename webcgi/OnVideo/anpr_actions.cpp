// Licence-plate recognition: the event actions of a list mode ("/6179",
// "/6180") and the dialog that carries them.
#include <cstring>

#include "OnVideo/anpr.h"
#include "OnVideo/video.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The own schedules of mode M, as the event-action model calls them.
#define MODE_SCHEDULE(name)                                                                   \
    static int32_t name##_read(const char *p, ScheduleRecord *s, int32_t c)                   \
    {                                                                                         \
        return read_anpr_##name##_schedule(p, s, c, M);                                       \
    }                                                                                         \
    static int32_t name##_write(const char *p, const ScheduleRecord *s, int32_t c)            \
    {                                                                                         \
        return write_anpr_##name##_schedule(p, s, c, M);                                      \
    }

// Each instantiation turns the mode M into plain functions with the three-argument signature that
// schedule callbacks take, because those callbacks carry no mode; kOwnSchedules picks the
// instantiation for a mode known only at run time.
template <int32_t M>
struct ModeTyped {
    MODE_SCHEDULE(effective)
    MODE_SCHEDULE(audible)
    MODE_SCHEDULE(mail)
    MODE_SCHEDULE(ptz)

    static void own(EventSchedule *s)
    {
        // Fills slots 0 to 3 in the order the ModeTables field comment lists: effective first (the
        // only one mode -1 answers), then audible, email and ptz; mode_tables fills slots 4 and 5.
        s[0] = event_own_schedule("effective", effective_read, effective_write, nullptr);
        s[1] = event_own_schedule("audible", audible_read, audible_write, nullptr);
        s[2] = event_own_schedule("email", mail_read, mail_write, nullptr);
        s[3] = event_own_schedule("ptz", ptz_read, ptz_write, nullptr);
    }
};

// By mode + 1 (modes -1 to 2).
void (*const kOwnSchedules[QXDB_ANPR_MODES])(EventSchedule *) = {
    ModeTyped<-1>::own, ModeTyped<0>::own, ModeTyped<1>::own, ModeTyped<2>::own,
};

// The shared tables of a mode: black list, white list, and the visitor's
// for every other mode.
struct ModeTableNames {
    const char *white_schedule;
    const char *white_params;
    const char *http_schedule;
    const char *http_params;
};
// Rows are black, white and visitor; mode_tables sends modes 0 and 1 to their own row and every
// other mode to row 2.
const ModeTableNames kModeTables[] = {
    {"lpr_black_whiteled_esche", "lpr_black_white_led_params", "lpr_black_mode_http_notification_sche",
     "lpr_black_mode_http_notification_params"},
    {"lpr_white_whiteled_esche", "lpr_white_white_led_params", "lpr_white_mode_http_notification_sche",
     "lpr_white_mode_http_notification_params"},
    {"lpr_vistor_whiteled_esche", "lpr_vistor_white_led_params", "lpr_visitor_mode_http_notification_sche",
     "lpr_visitor_mode_http_notification_params"},
};

// One mode's schedules and table names, gathered so that answer and apply calls get them as one
// EventActionTables value.
struct ModeTables {
    const ModeTableNames *names;
    EventSchedule schedules[SMART_SCHEDULES];   // effective, audible, email, ptz, white, httpSche
    // Built by mode_tables from this object's own names and schedules, so it is only meaningful
    // after mode_tables has run on the same object.
    EventActionTables all;
};

bool valid_mode(int32_t mode)
{
    return mode >= QXDB_ANPR_MODE_MIN && mode <= QXDB_ANPR_MODE_MAX;
}

// The tables of a mode -1 to 2, filled in place.
void mode_tables(int32_t mode, ModeTables *t)
{
    // For example, mode 1 uses the white row, and both mode -1 and mode 2 use the visitor row.
    t->names = &kModeTables[mode == 0 || mode == 1 ? mode : 2];
    // Subtracting the minimum mode gives the array index, so mode -1 uses kOwnSchedules[0] and
    // mode 2 uses kOwnSchedules[3]; an unchecked mode would index outside the four entries.
    kOwnSchedules[mode - QXDB_ANPR_MODE_MIN](t->schedules);
    t->schedules[4] = event_table_schedule("white", t->names->white_schedule, read_whiteled_effective_schedule,
                                           write_whiteled_effective_schedule, nullptr);
    t->schedules[5] = event_table_schedule("httpSche", t->names->http_schedule, read_http_notification_schedule,
                                           write_http_notification_schedule, nullptr);
    // The PTZ action list kind is 15 plus the mode, so mode 1 uses kind 16.
    t->all = EventActionTables{t->schedules, SMART_SCHEDULES, t->names->white_params, t->names->http_params,
                               ANPR_PTZ_KIND_BASE + mode};
}

// "/6179": the record's members before the schedules, in answer order.
const JsonField kModeAnswer[] = {
    JF_ANY_INT(AnprEventRecord, enable, "enable"),
    JF_ANY_INT(AnprEventRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(AnprEventRecord, interval, "interval"),
    JF_ANY_INT(AnprEventRecord, email_interval, "email_interval"),
    JF_ANY_INT(AnprEventRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(AnprEventRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(AnprEventRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(AnprEventRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(AnprEventRecord, white_interval, "white_interval"),
    JF_ANY_INT(AnprEventRecord, http_notification_interval, "http_notification_interval"),
    JF_TEXT(AnprEventRecord, tri_channels, "triChannels"),
};

// The only field the set page takes straight from the request; every other action field reaches
// the record through the dialog.
const JsonField kModeEnable[] = {JF_ANY_INT(AnprEventRecord, enable, "enable")};

// Every failure of the mode pages is the JSON error document.
constexpr SetAnswers kModeAnswers = {CGI_JSON, CGI_JSON, nullptr, "OK"};

// The channel and mode of a mode page's request.
bool channel_and_mode(json_object *obj, int32_t *chn, int32_t *mode)
{
    // A null object fails here, so callers need no separate check of the parse result.
    return obj && event_json_channel(obj, "chnid", chn) &&
           cgi_json_key(obj, "mode", QXDB_ANPR_MODE_MIN, QXDB_ANPR_MODE_MAX, mode);
}

} // namespace

int save_anpr_dialog_data(json_object *dialog, AnprEventRecord *rec, int32_t mode, int32_t chn)
{
    // A missing or non-object dialog is not an error: it reports zero changes, and the caller
    // still applies "enable".
    if (!dialog || !json_object_is_type(dialog, json_type_object))
        return 0;
    // These checks run only after a dialog was found, so bad arguments without a dialog still
    // return 0.
    if (!rec || !valid_mode(mode) || chn < 0 || chn > EVENT_MAX_CHANNEL)
        return -1;
    ModeTables t;
    mode_tables(mode, &t);
    // Passes on the apply's change count, or its failure, unchanged.
    return smart_apply_actions(t.all, chn, dialog, rec, SMART_TAKE_HTTP_INTERVAL);
}

void on_get_anpr_mode_params(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0, mode = 0;
    AnprEventRecord rec;
    // An unparsable request, a bad channel or mode, and a failed read all give the same JSON error
    // document.
    if (!channel_and_mode(j.obj, &chn, &mode) || read_anpr_event(CONFIG_DB_PATH, &rec, chn, mode) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    ModeTables t;
    mode_tables(mode, &t);
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "chnid", rec.chnid);
    cgi_json_add_int(o, "mode", mode);
    // Mode -1 answers only chnid, mode and effective; the record's action fields are left out.
    if (mode == QXDB_ANPR_MODE_MIN) {
        // The recognition as a whole has only its arming schedule.
        json_object_object_add(o, "effective", event_schedule_json(t.schedules[0], chn));
        cgi_writeback_json(o);
        return;
    }
    cgi_fields_answer(o, kModeAnswer, &rec);
    // "white_interval" is one of the record's members above.
    event_answer_actions(o, t.all, chn, {rec.tri_chn_alarms, rec.audio_id, nullptr, true});
    cgi_writeback_json(o);
}

void on_set_anpr_mode_params(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0, mode = 0;
    if (!channel_and_mode(j.obj, &chn, &mode)) {
        cgi_set_refused(kModeAnswers);
        return;
    }
    // The dialog's tables and the record are stored together or not at all.
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        AnprEventRecord rec;
        int changes = -1;
        // changes stays -1 unless the dialog step ran; short-circuiting means a failed batch or
        // read never touches the dialog's tables.
        bool stored = batch.ok() && read_anpr_event(CONFIG_DB_PATH, &rec, chn, mode) == 0 &&
                      (changes = save_anpr_dialog_data(cgi_json_member(j.obj, "dialog", json_type_object), &rec,
                                                       mode, chn)) >= 0;
        if (stored) {
            // A positive return, meaning "enable" was taken, counts as one more change.
            if (cgi_fields_apply(j.obj, kModeEnable, &rec) > 0)
                changes++;
            // With zero changes the record is not rewritten, yet the batch is still committed and
            // the notice still goes out.
            stored = (changes == 0 || write_anpr_event(CONFIG_DB_PATH, &rec, mode) == 0) && batch.commit();
        }
        // The enclosing block ends the batch's lifetime before the daemon is told, so the notice
        // follows the finished transaction.
        if (!cgi_stored(stored, kModeAnswers))
            return;
    }
    // Request 1416 tells the daemon which channel and mode had their actions changed.
    AnprModeNotice notice = {chn, mode};
    cgi_notify(REQ_ANPR_MODE_CHANGED, &notice, sizeof notice);
    cgi_set_done(kModeAnswers);
}
