/*
 * Implements the shared event-action helpers: channel numbers read from JSON, weekly schedules
 * saved and copied through whichever store calls an EventSchedule carries, the white-LED,
 * HTTP-notification and PTZ tables, the answer object, and notices and log entries. Save helpers
 * return 1 when written, 0 when the page sent nothing, and -1 when the store failed;
 * event_count_step folds these into a change count, so event_save_action_tables stops at the first
 * failure. Copy helpers read the source channel once and then write every channel of a mask, and
 * event_copy_actions runs them all inside one qxdb::Batch. Schedule helpers keep their large
 * record in function-local statics rather than on the stack.
 */
#include "events/event_actions.h"

#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/codec_util.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/schedule_codec.h"

// ---- Channels ------------------------------------------------------------------

bool event_json_channel(json_object *obj, const char *key, int32_t *chn)
{
    // A number, or a text holding a whole number; json-c would read any
    // other value as 0 and so pick channel 0 by accident.
    int32_t n = 0;
    // cgi_json_whole_int must report exactly 1 (a whole number found); anything else, or a value
    // outside 0 to EVENT_MAX_CHANNEL, returns false and leaves *chn untouched.
    if (!chn || cgi_json_whole_int(obj, key, &n) != 1 || n < 0 || n > EVENT_MAX_CHANNEL)
        return false;
    *chn = n;
    return true;
}

int32_t event_mask_channels(uint64_t mask, int32_t *ids, int32_t cap)
{
    int32_t n = 0;
    // Bits at or above QXDB_MAX_CHANNELS are ignored, and the scan stops once cap ids are filled:
    // mask 0b1010 with cap 1 gives ids {1} and returns 1, dropping channel 3.
    for (int32_t chn = 0; chn < QXDB_MAX_CHANNELS && n < cap; chn++)
        if (mask & (1ull << chn))
            ids[n++] = chn;
    return n;
}

const JsonField kEventBlockFields[9] = {
    JF_ANY_INT(EventBlockRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(EventBlockRecord, audio_id, "audioId"),
    JF_ANY_INT(EventBlockRecord, email_interval, "email_interval"),
    JF_ANY_INT(EventBlockRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(EventBlockRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(EventBlockRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(EventBlockRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(EventBlockRecord, white_interval, "white_interval"),
    JF_CHANNELS(EventBlockRecord, tri_channels, tri_channel_mask, "triChannels"),
};
const JsonField kEventBlockInterval[1] = {JF_ANY_INT(EventBlockRecord, interval, "interval")};
const JsonField kEventBlockHttpInterval[1] = {
    JF_ANY_INT(EventBlockRecord, http_notification_interval, "http_notification_interval")};

int event_apply_alarmouts(int32_t chn, json_object *req, const char *name, char (&first)[65], char (&second)[65])
{
    // Start from the stored texts: an item the page leaves out keeps its value.
    AlarmOutTrigger entries[2];
    // The entries are zeroed and seeded with the stored texts, so when the parse fails first and
    // second are left exactly as they were and 0 is returned.
    memset(entries, 0, sizeof entries);
    copy_text(entries[0].text, first);
    copy_text(entries[1].text, second);
    if (get_event_chn_alarmout_by_object(chn, req, name, entries) != 0)
        return 0;
    copy_text(first, entries[0].text);
    copy_text(second, entries[1].text);
    return 1;
}

// ---- Schedules -----------------------------------------------------------------

int event_read_schedule(const EventSchedule &s, int32_t chn, ScheduleRecord *rec)
{
    // A set table picks the table_* calls; a missing function pointer yields -1 instead of a call
    // through null.
    if (s.table)
        return s.table_read ? s.table_read(CONFIG_DB_PATH, s.table, rec, chn) : -1;
    return s.read ? s.read(CONFIG_DB_PATH, rec, chn) : -1;
}

int event_write_schedule(const EventSchedule &s, int32_t chn, const ScheduleRecord *rec)
{
    if (s.table)
        return s.table_write ? s.table_write(CONFIG_DB_PATH, s.table, rec, chn) : -1;
    return s.write ? s.write(CONFIG_DB_PATH, rec, chn) : -1;
}

json_object *event_schedule_json(const EventSchedule &s, int32_t chn)
{
    static ScheduleRecord rec;   // 26 KB: kept off the stack
    // The record is static and outlives the call, so a failed read zeroes it; otherwise the answer
    // would show the previous channel's schedule.
    if (event_read_schedule(s, chn, &rec) != 0)
        memset(&rec, 0, sizeof rec);
    return get_schedule_json_object(&rec);
}

int event_save_schedule(const EventSchedule &s, json_object *req, const char *member, int32_t chn)
{
    static ScheduleRecord rec;
    // A nonzero parse result means the member was missing or unusable, which counts as nothing to
    // write (0), not as a failure.
    if (get_schedule_by_json(req, member ? member : s.key, &rec) != 0)
        return 0;
    return event_write_schedule(s, chn, &rec) == 0 ? 1 : -1;
}

int event_save_schedules(const EventSchedule *list, int n, json_object *req, int32_t chn)
{
    int written = 0;
    // A null list writes nothing and returns 0. The loop stops at the first store failure, and
    // schedules already written stay stored; with three schedules where only the second is
    // missing, the result is 2.
    for (int i = 0; list && i < n; i++) {
        int rc = event_save_schedule(list[i], req, nullptr, chn);
        if (rc < 0)
            return -1;
        written += rc;
    }
    return written;
}

int event_copy_schedule(const EventSchedule &s, int32_t src, uint64_t mask)
{
    static ScheduleRecord rec;
    // A source that cannot be read aborts before any channel of the mask is touched.
    if (event_read_schedule(s, src, &rec) != 0)
        return -1;
    if (s.table)
        return s.table_copy ? s.table_copy(CONFIG_DB_PATH, s.table, &rec, mask) : -1;
    return s.copy ? s.copy(CONFIG_DB_PATH, &rec, mask) : -1;
}

int event_copy_schedules(const EventSchedule *list, int n, int32_t src, uint64_t mask)
{
    // Stops at the first failing copy; earlier copies stay unless the caller holds a batch, as
    // event_copy_actions does.
    for (int i = 0; list && i < n; i++)
        if (event_copy_schedule(list[i], src, mask) != 0)
            return -1;
    return 0;
}

// ---- White-LED, HTTP-notification and PTZ actions ------------------------------

int event_save_whiteled(int32_t chn, json_object *req, const char *member, const char *table)
{
    WhiteLedParams p;
    if (get_white_params_by_json(chn, &p, req, member) != 0)
        return 0;
    return write_whiteled_params_all(CONFIG_DB_PATH, table, chn, &p) == 0 ? 1 : -1;
}

int event_save_http(int32_t chn, json_object *req, const char *member, const char *table)
{
    HttpNotificationParams p;
    if (get_http_params_by_json(chn, &p, req, member) != 0)
        return 0;
    return write_http_notification_params(CONFIG_DB_PATH, table, &p) == 0 ? 1 : -1;
}

int event_save_ptz_actions(json_object *obj, int32_t event, int32_t kind)
{
    json_object *list = cgi_json_member(obj, "ptzParams", json_type_array);
    if (!list)
        return 0;
    int ev = event, k = kind;
    on_cgi_get_int_from_json(obj, "ptzChnId", &ev);
    on_cgi_get_int_from_json(obj, "ptzType", &k);
    // The result is set_ptz_params_by_json's own return value, passed through unchanged.
    return set_ptz_params_by_json(ev, k, list);
}

bool event_count_step(int rc, int *changes)
{
    // A result of 0 adds nothing but lets the sequence go on; only a negative result stops it.
    if (rc < 0)
        return false;
    *changes += rc;
    return true;
}

int event_save_action_tables(const EventActionTables &t, json_object *obj, int32_t chn)
{
    int changes = 0;
    // Order is schedules, then white-LED, then HTTP. Nothing here batches the writes, so a later
    // failure leaves the earlier tables stored.
    if (!event_count_step(event_save_schedules(t.schedules, t.schedule_count, obj, chn), &changes))
        return -1;
    if (t.whiteled_params && !event_count_step(event_save_whiteled(chn, obj, "whiteInfo", t.whiteled_params), &changes))
        return -1;
    if (t.http_params && !event_count_step(event_save_http(chn, obj, "httpParams", t.http_params), &changes))
        return -1;
    return changes;
}

int event_copy_whiteled(int32_t src, uint64_t mask, const char *table)
{
    WhiteLedParams p;
    int32_t count = 0;
    if (read_whiteled_params(CONFIG_DB_PATH, table, src, &p, &count) != 0)
        return -1;
    return copy_whiteled_params(CONFIG_DB_PATH, table, &p, mask);
}

int event_copy_http(int32_t src, uint64_t mask, const char *table)
{
    HttpNotificationParams p;
    if (read_http_notification_params(CONFIG_DB_PATH, table, &p, src) != 0)
        return -1;
    return copy_http_notification_params(CONFIG_DB_PATH, table, &p, mask);
}

int event_copy_ptz(int32_t kind, int32_t src, uint64_t mask)
{
    PtzActionRecord r;
    int32_t count = 0;
    if (read_ptz_params(CONFIG_DB_PATH, &r, kind, src, &count) != 0)
        return -1;
    return copy_ptz_params_all(CONFIG_DB_PATH, &r, kind, mask);
}

int event_copy_actions(const EventActionTables &t, int32_t src, uint64_t mask)
{
    // One transaction for the whole copy: a copy to 63 channels writes
    // megabytes, and one commit syncs the flash once instead of per table.
    // A part that fails leaves the batch uncommitted: all or nothing.
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!batch.ok() || event_copy_schedules(t.schedules, t.schedule_count, src, mask) != 0)
        return -1;
    if (t.whiteled_params && event_copy_whiteled(src, mask, t.whiteled_params) != 0)
        return -1;
    if (t.http_params && event_copy_http(src, mask, t.http_params) != 0)
        return -1;
    // A ptz_kind of -1 skips the PTZ copy. A failed commit also reports -1, just as a failed part
    // does.
    if (t.ptz_kind >= 0 && event_copy_ptz(t.ptz_kind, src, mask) != 0)
        return -1;
    return batch.commit() ? 0 : -1;
}

// ---- Answering an action object ----------------------------------------------------

namespace {

const EventSchedule *schedule_of(const EventActionTables &t, const char *key)
{
    // Linear search by key; the first schedule with a matching key wins, and nullptr means the
    // kind has none.
    for (int i = 0; i < t.schedule_count; i++)
        if (strcmp(t.schedules[i].key, key) == 0)
            return &t.schedules[i];
    return nullptr;
}

} // namespace

void event_answer_actions(json_object *o, const EventActionTables &t, int32_t chn, const EventActionShown &shown)
{
    const EventSchedule *white = schedule_of(t, "white");
    // The loop ends at the "white" schedule, so schedules listed after it are not answered here:
    // with {audible, white, email} only "audible" comes before "triChnAlarms". Without a "white"
    // schedule, every schedule is added.
    for (int i = 0; i < t.schedule_count && &t.schedules[i] != white; i++)
        json_object_object_add(o, t.schedules[i].key, event_schedule_json(t.schedules[i], chn));
    json_object_object_add(o, "triChnAlarms",
                           get_event_chn_alarmout_object(shown.tri_chn_alarms[0], shown.tri_chn_alarms[1]));
    if (white)
        json_object_object_add(o, "white", event_schedule_json(*white, chn));
    json_object_object_add(o, "whiteInfo", get_white_params_json_object(chn, t.whiteled_params));
    if (shown.white_interval)
        cgi_json_add_int(o, "white_interval", *shown.white_interval);
    // "httpSche" and "httpParams" appear only when the page asks for them and the kind's list
    // holds an "httpSche" schedule.
    const EventSchedule *http = shown.http ? schedule_of(t, "httpSche") : nullptr;
    if (http) {
        json_object_object_add(o, "httpSche", event_schedule_json(*http, chn));
        json_object_object_add(o, "httpParams", get_http_params_json_object(chn, t.http_params));
    }
    cgi_json_add_int(o, "audioId", shown.audio_id);
    json_object_object_add(o, "audioIdMask", json_object_new_int64(get_audio_file_id_mask()));
    json_object_object_add(o, "ptzParams", get_ptz_params_json_object(t.ptz_kind, chn));
}

// ---- Notices and operation log ---------------------------------------------------

void event_notify_channel(int32_t code, int32_t chn)
{
    // The notice carries the raw 4 bytes of the channel id.
    cgi_notify(code, &chn, sizeof chn);
}

void event_notify_mask(int32_t code, uint64_t mask)
{
    cgi_notify(code, &mask, sizeof mask);
}

void event_log_channel(int64_t sub_type, int32_t param, int32_t chn)
{
    // The record takes a one-based channel, so channel 0 is logged as 1.
    cgi_log_operation(OPLOG_MAIN_OPERATION, sub_type, param, chn + 1);
}

void event_log_mask(int64_t sub_type, int32_t param, uint64_t mask)
{
    OpLogMaskRecord rec;
    // Zeroing first leaves every field that cgi_init_log_info and the lines below do not set at 0
    // in the 680-byte record sent with the notice.
    memset(&rec, 0, sizeof rec);
    cgi_init_log_info(&rec.log);
    rec.log.sub_type = sub_type;
    rec.log.param = param;
    rec.mask = mask;
    cgi_notify(CGI_REQ_OPLOG_MASK, &rec, sizeof rec);
}
