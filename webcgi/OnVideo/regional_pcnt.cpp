// Regional people counting: the camera's regions and thresholds through the
// core daemon, and the recorder's actions on each region's event, kept per
// channel and region like the smart events' and copied to "copyChn".
#include <cstdio>
#include <cstring>

#include "OnVideo/event_pages.h"
#include "OnVideo/smart_event.h"
#include "OnVideo/video.h"
#include "outside/qxdb_store.h"
#include "web_utils/query_route.h"
#include "web_utils/common_replies.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Region i keeps its PTZ list under kind 22 + i, e.g. region 2 uses kind 24; each region has five
// schedule tables.
enum { REGIONAL_PTZ_KIND_BASE = 22, REGIONAL_SCHEDULES = 5 };

// Refusals and store failures answer in JSON; a successful set is answered from the camera's reply
// instead.
constexpr SetAnswers kRegionalAnswers = {CGI_JSON, CGI_JSON, nullptr, nullptr};

// "copyChn" must stay the last row: the reply answer drops it by counting one row fewer.
const JsonField kCameraFields[] = {
    JF_ANY_INT(RegionalRecord, chnid, "chnid"),
    JF_ANY_INT(RegionalRecord, sensitivity, "sensitivity"),
    JF_ANY_INT(RegionalRecord, obj[0], "minObjX"),
    JF_ANY_INT(RegionalRecord, obj[1], "minObjY"),
    JF_ANY_INT(RegionalRecord, obj[2], "minObjWidth"),
    JF_ANY_INT(RegionalRecord, obj[3], "minObjHeight"),
    JF_ANY_INT(RegionalRecord, obj[4], "maxObjX"),
    JF_ANY_INT(RegionalRecord, obj[5], "maxObjY"),
    JF_ANY_INT(RegionalRecord, obj[6], "maxObjWidth"),
    JF_ANY_INT(RegionalRecord, obj[7], "maxObjHeight"),
    JF_TEXT(RegionalRecord, copy_chn, "copyChn"),
};

// Used both to read each "regional" item of a set and to answer each region of the camera reply.
const JsonField kRegionFields[] = {
    JF_ANY_INT(RegionalEntry, enable, "enable"),
    JF_TEXT(RegionalEntry, polygon_x, "polygonX"),
    JF_TEXT(RegionalEntry, polygon_y, "polygonY"),
    JF_ANY_INT(RegionalEntry, max_stay_enable, "maxStayEnable"),
    JF_ANY_INT(RegionalEntry, max_stay_value, "maxStayValue"),
    JF_ANY_INT(RegionalEntry, min_stay_enable, "minStayEnable"),
    JF_ANY_INT(RegionalEntry, min_stay_value, "minStayValue"),
    JF_ANY_INT(RegionalEntry, max_stay_time_enable, "maxStayTimeEnable"),
    JF_ANY_INT(RegionalEntry, max_stay_time_value, "maxStayTimeValue"),
};

// The action tables of one region: schedules in tables of their own, the
// white-LED and HTTP tables the region's name gives, PTZ kind region + 22.
struct RegionTables {
    char names[REGIONAL_SCHEDULES][64];
    char white[64];
    char http[64];
    EventSchedule schedules[REGIONAL_SCHEDULES];
    EventActionTables all;
};

// The order is the index that region_actions passes to schedule_of (0 audible, 1 email, 2 ptz, 3
// white, 4 httpSche); each key is also the middle of its table name, e.g.
// "regional_pcnt1_email_schedule".
const char *const kScheduleKeys[REGIONAL_SCHEDULES] = {"audible", "email", "ptz", "white", "httpSche"};

// Tables of region 0 carry no number: "regional_pcnt_...", "regional_pcnt1_...".
void region_tables(int32_t region, RegionTables *t)
{
    // "regional_pcnt" plus the longest int32 text, "-2147483648", needs 24 bytes with the
    // terminator.
    char base[32];   // room for any int32 region number
    if (region == 0)
        snprintf(base, sizeof base, "regional_pcnt");
    else
        snprintf(base, sizeof base, "regional_pcnt%d", region);
    for (int i = 0; i < REGIONAL_SCHEDULES; i++) {
        snprintf(t->names[i], sizeof t->names[i], "%s_%s_schedule", base, kScheduleKeys[i]);
        // All five schedules use the same read, write and copy functions and differ only by table
        // name.
        t->schedules[i] = event_table_schedule(kScheduleKeys[i], t->names[i], read_http_notification_schedule,
                                               write_http_notification_schedule, copy_http_notification_schedules);
    }
    // Region 1, for example, gives "regional_pcnt1_whiteled_params" and
    // "regional_pcnt1_http_notification_params".
    snprintf(t->white, sizeof t->white, "%s_whiteled_params", base);
    snprintf(t->http, sizeof t->http, "%s_http_notification_params", base);
    t->all = EventActionTables{t->schedules, REGIONAL_SCHEDULES, t->white, t->http, REGIONAL_PTZ_KIND_BASE + region};
}

json_object *schedule_of(const RegionTables &t, int i, int32_t chn)
{
    return event_schedule_json(t.schedules[i], chn);
}

// The stored actions of one region of a channel, in the pages' key order.
json_object *region_actions(int32_t chn, int32_t region)
{
    // A bad channel or a failed read returns an empty object, so the answer still holds one entry
    // per region.
    json_object *o = json_object_new_object();
    SmartEventRecord rec;
    RegionTables t;
    region_tables(region, &t);
    // The channel comes from the camera's reply, so it is range-checked here before it keys the
    // store.
    if (chn < 0 || chn > EVENT_MAX_CHANNEL || read_regional_pcnt_event(CONFIG_DB_PATH, &rec, chn, region) != 0)
        return o;
    json_object_object_add(o, "audible", schedule_of(t, 0, chn));
    cgi_json_add_int(o, "interval", rec.interval);
    cgi_json_add_int(o, "audioId", rec.audio_id);
    json_object_object_add(o, "email", schedule_of(t, 1, chn));
    cgi_json_add_int(o, "email_interval", rec.email_interval);
    cgi_json_add_int(o, "email_pic_enable", rec.email_pic_enable);
    cgi_json_add_text(o, "tri_channels_pic", rec.tri_channels_pic);
    json_object_object_add(o, "ptz", schedule_of(t, 2, chn));
    cgi_json_add_int(o, "ptz_interval", rec.ptz_interval);
    // The PTZ list is read under the region's own kind, 22 + region.
    json_object_object_add(o, "ptzParams", get_ptz_params_json_object(REGIONAL_PTZ_KIND_BASE + region, chn));
    json_object_object_add(o, "white", schedule_of(t, 3, chn));
    json_object_object_add(o, "whiteInfo", get_white_params_json_object(chn, t.white));
    cgi_json_add_int(o, "white_interval", rec.white_interval);
    json_object_object_add(o, "httpSche", schedule_of(t, 4, chn));
    json_object_object_add(o, "httpParams", get_http_params_json_object(chn, t.http));
    cgi_json_add_int(o, "http_notification_interval", rec.http_notification_interval);
    cgi_json_add_int(o, "alarmout_interval", rec.alarmout_interval);
    cgi_json_add_int(o, "triAlarms", rec.tri_alarms);
    cgi_json_add_text(o, "triChannels", rec.tri_channels);
    json_object_object_add(o, "triChnAlarms",
                           get_event_chn_alarmout_object(rec.tri_chn_alarms[0], rec.tri_chn_alarms[1]));
    return o;
}

// Stores one region's action object for the channel and copies all of it
// to the mask. False when the store failed.
bool save_region(int32_t chn, int32_t region, json_object *action, uint64_t mask)
{
    RegionTables t;
    region_tables(region, &t);
    SmartEventRecord rec;
    // The stored record is read first, so members the action object leaves out keep their stored
    // values.
    if (read_regional_pcnt_event(CONFIG_DB_PATH, &rec, chn, region) != 0)
        return false;
    if (smart_apply_actions(t.all, chn, action, &rec, SMART_TAKE_HTTP_INTERVAL) < 0)
        return false;
    // The channel is set after the actions are applied, so the record is written under chn
    // whatever it held before.
    rec.chnid = chn;
    if (write_regional_pcnt_event(CONFIG_DB_PATH, &rec, region) != 0)
        return false;
    // The channel itself is taken out of the copy mask: channel 2 with copyChn "1110" gives mask
    // 0x7 and copies to channels 0 and 1 only; with nothing else marked, no copy is made.
    uint64_t others = mask & ~(1ULL << chn);
    return others == 0 ||
           (copy_regional_pcnt_event(CONFIG_DB_PATH, &rec, region, others) == 0 &&
            event_copy_actions(t.all, chn, others) == 0);
}

} // namespace

void on_cgi_get_ipc_regional_info(const char *req)
{
    // The channel names the camera: only 0-63.
    cgi_ask_channel(req, on_video_ipc_callback, {"chnid", REQ_REGIONAL_GET, CGI_NO_ANSWER, CGI_JSON});
}

// Camera settings and regions are read first; the actions of each region are then stored in one
// batch, and only after the commit is the camera record sent, whose reply answers the page.
void on_cgi_set_ipc_regional_info(const char *req)
{
    CgiJsonRequest j(req);
    RegionalRecord cam;
    memset(&cam, 0, sizeof cam);
    // The channel keys the stored actions: only 0-63.
    if (!j.obj || cgi_fields_apply(j.obj, kCameraFields, &cam) < 0 ||
        !cgi_json_key(j.obj, "chnid", 0, EVENT_MAX_CHANNEL, &cam.chnid)) {
        cgi_set_refused(kRegionalAnswers);
        return;
    }
    json_object *regions = cgi_json_member(j.obj, "regional", json_type_array);
    size_t nreg = regions ? json_object_array_length(regions) : 0;
    // Regions beyond REGIONAL_REGIONS are ignored, and an item that is no object leaves its region
    // zeroed from the memset.
    for (size_t i = 0; i < nreg && i < REGIONAL_REGIONS; i++) {
        json_object *item = json_object_array_get_idx(regions, i);
        if (item && json_object_is_type(item, json_type_object) &&
            cgi_fields_apply(item, kRegionFields, &cam.region[i]) < 0) {
            cgi_set_refused(kRegionalAnswers);
            return;
        }
    }
    // The copy covers all 64 channels of the string.
    uint64_t mask = 0;
    // The scan stops at the first NUL or after 64 characters, and only '1' marks a channel: "0110"
    // gives 0x6.
    for (int c = 0; c < QXDB_MAX_CHANNELS && cam.copy_chn[c]; c++)
        if (cam.copy_chn[c] == '1')
            mask |= 1ULL << c;

    json_object *actions = cgi_json_member(j.obj, "action", json_type_array);
    size_t nact = actions ? json_object_array_length(actions) : 0;
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok();
    // The array index is the region number; the loop ends at the first failed region, leaving
    // stored false.
    for (size_t i = 0; stored && i < nact && i < REGIONAL_REGIONS; i++) {
        json_object *a = json_object_array_get_idx(actions, i);
        // A non-object item ends the loop without failing, so regions saved before it are still
        // committed.
        if (!a || !json_object_is_type(a, json_type_object))
            break;
        stored = save_region(cam.chnid, static_cast<int32_t>(i), a, mask);
    }
    // The batch is committed only when every region was stored; otherwise the failure is answered
    // and the camera is not asked.
    if (!cgi_stored(stored && batch.commit(), kRegionalAnswers))
        return;
    cgi_query(on_video_ipc_callback, REQ_REGIONAL_SET, &cam, sizeof cam, CGI_JSON);
}

void on_get_ipc_regional_info_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    // The payload is read as a single RegionalRecord.
    const auto *rec = static_cast<const RegionalRecord *>(payload);
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "result", rec->result);
    // One row fewer than the table leaves out "copyChn", the last row.
    cgi_fields_answer(o, JF_ROWS(kCameraFields) - 1, rec, sizeof *rec);   // all but "copyChn"
    json_object *regions = json_object_new_array();
    // Every region entry of the record is answered, enabled or not.
    for (const RegionalEntry &e : rec->region) {
        json_object *r = json_object_new_object();
        cgi_fields_answer(r, kRegionFields, &e);
        json_object_array_add(regions, r);
    }
    json_object_object_add(o, "regional", regions);
    json_object *actions = json_object_new_array();
    // The stored actions of all regions are added for the channel the camera reported.
    for (int32_t i = 0; i < REGIONAL_REGIONS; i++)
        json_object_array_add(actions, region_actions(rec->chnid, i));
    json_object_object_add(o, "action", actions);
    cgi_writeback_json(o);
}

void on_set_ipc_regional_info_cb(int count, const void *payload)
{
    // The camera's reply to the set answers the page through the common result answer.
    on_cgi_common_res_cb(count, payload);
}
