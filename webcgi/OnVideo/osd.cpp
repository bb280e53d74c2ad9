// On-screen display: the recorder's OSD of a channel (config store) and
// the camera's own OSD (through the core daemon).
#include <cmath>
#include <cstring>

#include "OnVideo/osd.h"
#include "OnVideo/video.h"
#include "events/event_actions.h"
#include "outside/qxdb.h"
#include "web_utils/query_route.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// ---- Recorder OSD ----------------------------------------------------------------

// "/6001" takes every member (check_osd_info); "/6000" answers them in this
// order, the positions (floating point) between "timeFormat" and "alpha".
const JsonField kOsdFields[] = {
    jf_out(JF_ANY_INT(OsdRecord, chnid, "camId")),
    jf_required(JF_TEXT(OsdRecord, name, "camName")),
    jf_required(JF_INT(OsdRecord, show_name, "showName", 0, 1)),
    jf_required(JF_INT(OsdRecord, show_date, "showDate", 0, 1)),
    jf_required(JF_INT(OsdRecord, show_week, "showWeek", 0, 1)),
    jf_required(JF_INT(OsdRecord, date_format, "dateFormat", 0, 3)),
    jf_required(JF_INT(OsdRecord, time_format, "timeFormat", 0, 1)),
};
// Alpha has its own table so "/6000" can answer it after the positions, and so "/6001" applies it
// only after all four positions were accepted.
const JsonField kOsdAlpha[] = {jf_required(JF_INT(OsdRecord, alpha, "alpha", 0, INT32_MAX))};

struct OsdPosition {
    const char *key;
    // A pointer to a double member lets one loop read or write all four positions.
    double OsdRecord::*field;
};
const OsdPosition kOsdPositions[] = {
    {"datePosX", &OsdRecord::date_pos_x},
    {"datePosY", &OsdRecord::date_pos_y},
    {"namePosX", &OsdRecord::name_pos_x},
    {"namePosY", &OsdRecord::name_pos_y},
};

// A position: a number (or a text json-c reads as one) that is not negative.
bool osd_position(json_object *req, const char *key, double *out)
{
    json_object *v = nullptr;
    // A key that is present but JSON null is refused like a missing one.
    if (!json_object_object_get_ex(req, key, &v) || !v)
        return false;
    double d = json_object_get_double(v);
    // NaN, infinity and negatives are refused; for example, -1.5 fails while 0 passes.
    if (!std::isfinite(d) || d < 0)
        return false;
    *out = d;
    return true;
}

// The positions, all or none.
bool apply_osd_positions(json_object *req, int32_t, OsdRecord *rec)
{
    // The four values are checked into a local array first, so if the second position is -2, the
    // record keeps all of its old positions.
    double pos[4];
    for (size_t i = 0; i < 4; i++)
        if (!osd_position(req, kOsdPositions[i].key, &pos[i]))
            return false;
    for (size_t i = 0; i < 4; i++)
        rec->*kOsdPositions[i].field = pos[i];
    // This succeeds only when the alpha table reports exactly one applied field, so a missing or
    // out-of-range alpha fails the whole set.
    return cgi_fields_apply(req, kOsdAlpha, rec) == 1;
}

void tell_osd(json_object *, int32_t chn, const OsdRecord &)
{
    OsdChangeRecord n = {chn, 1, 0};
    cgi_notify(REQ_OSD_CHANGED, &n, sizeof n);
}

// The required fields of kOsdFields are applied first, then apply_osd_positions adds the positions
// and alpha, and tell_osd sends the change record.
const RecordRoute<OsdRecord> kSetOsd = {"camId",         0, EVENT_MAX_CHANNEL,   read_osd, write_osd,
                                        JF_ROWS(kOsdFields), kSetAnswersText, apply_osd_positions, tell_osd};

// "/6002": the name alone, kept to 31 characters.
bool apply_osd_name(json_object *req, int32_t, OsdRecord *rec)
{
    json_object *v = nullptr;
    // Without "camName" nothing is changed.
    if (!json_object_object_get_ex(req, "camName", &v))
        return false;
    char name[OSD_RENAME_LEN + 1];
    // Copying through a buffer of OSD_RENAME_LEN + 1 cuts the name at that length before it
    // reaches rec->name.
    copy_text(name, json_object_get_string(v));
    copy_text(rec->name, name);
    return true;
}

// With no field table, apply_osd_name does all the work, and this route sends no change notice.
const RecordRoute<OsdRecord> kSetOsdName = {"camId", 0, EVENT_MAX_CHANNEL, read_osd, write_osd, nullptr, 0,
                                            kSetAnswersText, apply_osd_name, nullptr};

// ---- Camera OSD ----------------------------------------------------------------------

// "/6996" members (the first ones required by check_osdconfig_info), and
// the answer of "/6997" in row order; font sizes are only sent.
const JsonField kCamOsdFields[] = {
    jf_required(JF_ANY_INT(CamOsdRecord, enable_text, "enable_text")),
    jf_required(JF_TEXT(CamOsdRecord, text_name, "text_name")),
    jf_required(JF_ANY_INT(CamOsdRecord, textpos, "textpos")),
    jf_required(JF_ANY_INT(CamOsdRecord, enable_date, "enable_date")),
    jf_required(JF_ANY_INT(CamOsdRecord, datepos, "datepos")),
    jf_required(JF_ANY_INT(CamOsdRecord, dateformat, "dateformat")),
    jf_in(jf_required(JF_ANY_INT(CamOsdRecord, font_size, "fontSize"))),
    JF_ANY_INT(CamOsdRecord, enable_text_sub, "enable_text_sub"),
    JF_TEXT(CamOsdRecord, text_name_sub, "text_name_sub"),
    JF_ANY_INT(CamOsdRecord, textpos_sub, "textpos_sub"),
    JF_ANY_INT(CamOsdRecord, enable_date_sub, "enable_date_sub"),
    JF_ANY_INT(CamOsdRecord, datepos_sub, "datepos_sub"),
    JF_ANY_INT(CamOsdRecord, dateformat_sub, "dateformat_sub"),
    jf_in(JF_ANY_INT(CamOsdRecord, font_size_sub, "fontSizeSub")),
};

} // namespace

void on_get_osd_info(const char *req)
{
    int32_t chn = 0;
    // The channel comes as decimal text; text that is not a channel gets no answer at all, while a
    // failed read gets the JSON error.
    if (!req || !cgi_text_to_int_in(req, 0, EVENT_MAX_CHANNEL, &chn))
        return;
    OsdRecord osd;
    if (read_osd(CONFIG_DB_PATH, &osd, chn) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    // The answer order is table fields, then the four positions, then alpha.
    cgi_fields_answer(o, kOsdFields, &osd);
    for (const OsdPosition &p : kOsdPositions)
        json_object_object_add(o, p.key, json_object_new_double(osd.*p.field));
    cgi_fields_answer(o, kOsdAlpha, &osd);
    cgi_writeback_json(o);
}

void on_set_osd_info(const char *req)
{
    cgi_set_record(req, kSetOsd);
}

void OnSetOSDName(const char *req)
{
    cgi_set_record(req, kSetOsdName);
}

void on_get_osdconfig(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, {"id", REQ_CAM_OSD_GET, CGI_NO_ANSWER, CGI_TEXT});
}

void on_get_osdconfig_cb(int count, const void *payload)
{
    // Less than a whole record is no answer: the wait ends with the error text.
    if (count < 1 || !payload)
        return;
    CamOsdRecord r;
    // The callback copies one whole record from the payload.
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    // A negative channel marks a camera that is not connected, so only "disconnect": 0 is
    // answered.
    if (r.ch < 0) {
        cgi_json_add_int(o, "disconnect", 0);
    } else {
        cgi_fields_answer(o, kCamOsdFields, &r);
        cgi_json_add_int(o, "disconnect", 1);
    }
    cgi_writeback_json(o);
}

void on_set_osdconfig(const char *req)
{
    CgiJsonRequest j(req);
    CamOsdRecord r;
    memset(&r, 0, sizeof r);
    // A missing or invalid "ch", or a refused required field, returns without any answer; the
    // camera's reply is answered in on_set_osdconfig_cb.
    if (!j.obj || !event_json_channel(j.obj, "ch", &r.ch) || cgi_fields_apply(j.obj, kCamOsdFields, &r) < 0)
        return;
    cgi_query(on_video_ipc_callback, REQ_CAM_OSD_SET, &r, sizeof r, CGI_TEXT);
}

void on_set_osdconfig_cb(int count, const void *payload)
{
    int32_t status = 0;
    // A reply without a readable status gets no answer here.
    if (!cgi_reply_status(count, payload, &status))
        return;
    // Status 0 is answered "OK", CAM_OSD_NO_SUPPORT is answered "NO_SUPPORT", and every other
    // value is answered "ERROR".
    const char *text = status == 0 ? "OK" : status == CAM_OSD_NO_SUPPORT ? "NO_SUPPORT" : "ERROR";
    cgi_writeback_webserver(CGI_TEXT, text);
}
