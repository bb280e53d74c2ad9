// Smart analytics events: the action tables of each event type, applying
// an action object, the dialog of the smart analytics pages and its copy to
// other channels.
#include "OnVideo/smart_event.h"

#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/json_getters.h"

namespace {

// The own schedules of event type T, as the event-action model calls them
// (by channel alone).
#define TYPED_SCHEDULE(name)                                                                  \
    static int32_t name##_read(const char *p, ScheduleRecord *s, int32_t c)                   \
    {                                                                                         \
        return read_smart_event_##name##_schedule(p, s, c, T);                                \
    }                                                                                         \
    static int32_t name##_write(const char *p, const ScheduleRecord *s, int32_t c)            \
    {                                                                                         \
        return write_smart_event_##name##_schedule(p, s, c, T);                               \
    }                                                                                         \
    static int32_t name##_copy(const char *p, const ScheduleRecord *s, uint64_t m)            \
    {                                                                                         \
        return copy_smart_event_##name##_schedules(p, s, m, T);                               \
    }

template <int32_t T>
struct SmartTyped {
    TYPED_SCHEDULE(effective)
    TYPED_SCHEDULE(audible)
    TYPED_SCHEDULE(mail)
    TYPED_SCHEDULE(ptz)

    static void own(EventSchedule *s)
    {
        s[0] = event_own_schedule("effective", effective_read, effective_write, effective_copy);
        s[1] = event_own_schedule("audible", audible_read, audible_write, audible_copy);
        s[2] = event_own_schedule("email", mail_read, mail_write, mail_copy);
        s[3] = event_own_schedule("ptz", ptz_read, ptz_write, ptz_copy);
    }
};

void (*const kOwnSchedules[SMART_EVENT_TYPES])(EventSchedule *) = {
    SmartTyped<0>::own, SmartTyped<1>::own, SmartTyped<2>::own, SmartTyped<3>::own, SmartTyped<4>::own,
    SmartTyped<5>::own, SmartTyped<6>::own, SmartTyped<7>::own, SmartTyped<8>::own,
};

const JsonField kEnableField[] = {JF_ANY_INT(SmartEventRecord, enable, "enable")};

} // namespace

bool smart_event_tables(int32_t type, SmartEventTables *t)
{
    if (!t || type < 0 || type >= SMART_EVENT_TYPES)
        return false;
    if (get_vca_white_table_name(0, type, t->white_schedule, sizeof t->white_schedule) != 0 ||
        get_vca_white_table_name(1, type, t->white_params, sizeof t->white_params) != 0 ||
        get_vca_http_table_name(0, type, t->http_schedule, sizeof t->http_schedule) != 0 ||
        get_vca_http_table_name(1, type, t->http_params, sizeof t->http_params) != 0)
        return false;
    kOwnSchedules[type](t->schedules);
    t->schedules[4] = event_whiteled_schedule(t->white_schedule);
    t->schedules[5] = event_http_schedule(t->http_schedule);
    t->all = EventActionTables{t->schedules, SMART_SCHEDULES, t->white_params, t->http_params,
                               SMART_PTZ_KIND_BASE + type};
    return true;
}

int smart_apply_actions(const EventActionTables &t, int32_t chn, json_object *obj, SmartEventRecord *rec,
                        unsigned take)
{
    if (!rec)
        return -1;
    int changes = event_save_action_tables(t, obj, chn);
    if (changes < 0)
        return -1;

    int fields = event_apply_alarmouts(chn, obj, "triChnAlarms", rec->tri_chn_alarms[0], rec->tri_chn_alarms[1]);
    // Every action object may change the block's members and the interval.
    fields += cgi_fields_apply(obj, JF_ROWS(kEventBlockFields), rec, sizeof *rec);
    fields += cgi_fields_apply(obj, JF_ROWS(kEventBlockInterval), rec, sizeof *rec);
    if (take & SMART_TAKE_HTTP_INTERVAL)
        fields += cgi_fields_apply(obj, JF_ROWS(kEventBlockHttpInterval), rec, sizeof *rec);
    if (take & SMART_TAKE_ENABLE)
        fields += cgi_fields_apply(obj, kEnableField, rec);
    if (fields > 0)
        changes++;

    // An object that names no PTZ event means this channel and the table's kind.
    if (t.ptz_kind >= 0 && !event_count_step(event_save_ptz_actions(obj, chn, t.ptz_kind), &changes))
        return -1;
    return changes;
}

int save_vca_dialog_data(int32_t type, json_object *dialog, uint64_t mask)
{
    SmartEventTables t;
    if (!dialog || !json_object_is_type(dialog, json_type_object) || !smart_event_tables(type, &t))
        return 0;
    int32_t chn = 0;   // a dialog without "chnid" is for channel 0
    if (json_object_object_get_ex(dialog, "chnid", nullptr) && !event_json_channel(dialog, "chnid", &chn))
        return 0;

    // The dialog and its copy are one commit (one set of flash syncs); the
    // dialog's own channel is stored whole or not at all.
    qxdb::Batch whole(CONFIG_DB_PATH);
    if (!whole.ok())
        return -1;
    int changes = 0;
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        SmartEventRecord rec;
        if (!batch.ok() || read_smart_event(CONFIG_DB_PATH, &rec, chn, type) != 0)
            return -1;
        changes = smart_apply_actions(t.all, chn, dialog, &rec, SMART_TAKE_HTTP_INTERVAL);
        if (changes < 0 || (changes > 0 && write_smart_event(CONFIG_DB_PATH, &rec, type) != 0) || !batch.commit())
            return -1;
    }

    // The copy stands on its own: when it fails the dialog's channel is
    // still saved, and only that channel is announced.
    uint64_t notify = copy_smart_event_action(type, chn, mask, 0) == 0 ? mask : 0;
    if (!whole.commit())
        return -1;
    notify |= 1ull << chn;
    event_notify_mask(REQ_SMART_EVENT_CHANGED, notify);
    return changes;
}

int copy_smart_event_action(int32_t type, int32_t chn, uint64_t mask, int32_t)
{
    SmartEventTables t;
    if (!smart_event_tables(type, &t) || chn < 0 || chn > EVENT_MAX_CHANNEL)
        return -1;
    if (mask == 0)
        return 0;
    qxdb::Batch batch(CONFIG_DB_PATH);
    SmartEventRecord rec;
    if (!batch.ok() || read_smart_event(CONFIG_DB_PATH, &rec, chn, type) != 0 ||
        copy_smart_events(CONFIG_DB_PATH, &rec, mask, type) != 0 || event_copy_actions(t.all, chn, mask) != 0)
        return -1;
    return batch.commit() ? 0 : -1;
}
