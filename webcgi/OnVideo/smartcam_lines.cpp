// Smart analytics settings kept in the cameras, the pages with coordinates:
// line crossing ("/6138", "/6139", "/6192", "/6193"), analysis settings
// ("/6146", "/6147", "/6194", "/6195"), people counting ("/6144", "/6145",
// "/6154") and analysis support ("/6157"), with their reply functions. The
// page draws on a 460 x 260 canvas; the cameras count in their own pixels.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OnVideo/smart_event.h"
#include "OnVideo/smartcam.h"
#include "OnVideo/video.h"
#include "web_utils/query_route.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Saturates a 64-bit value into int32 range, so a scaled coordinate or a parsed number past the
// limits becomes INT32_MAX or INT32_MIN instead of wrapping.
int32_t clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Zero and negative values both become 1, so a point sent to the camera or shown on the page never
// sits at 0 or below.
int32_t at_least_1(int32_t v)
{
    return v < 1 ? 1 : v;
}

// v starts at 0, and that 0 is what comes back when the getter does not set it, for example when
// the key is absent.
int int_of(json_object *obj, const char *key)
{
    int v = 0;
    on_cgi_get_int_from_json(obj, key, &v);
    return v;
}

// Gives null for a missing array, an index past its end or an item that is not an object, so
// callers can simply skip that slot.
json_object *object_at(json_object *array, size_t i)
{
    if (!array || i >= json_object_array_length(array))
        return nullptr;
    json_object *v = json_object_array_get_idx(array, i);
    return v && json_object_is_type(v, json_type_object) ? v : nullptr;
}

// Builds the page's "a;b;c;d" text, the same form that vca_parse_position reads back. 64 bytes
// hold four int32 values with their signs and separators.
std::string position_text(int32_t a, int32_t b, int32_t c, int32_t d)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%" PRId32 ";%" PRId32 ";%" PRId32 ";%" PRId32, a, b, c, d);
    return buf;
}

// A "position" member converted canvas to camera, at least 1.
void position_to_camera(json_object *obj, int32_t w, int32_t h, int32_t *sx, int32_t *sy, int32_t *ex, int32_t *ey)
{
    // text starts empty, so a missing "position" parses as four zeros, and each of those becomes 1
    // after the at_least_1 below.
    char text[128] = "";
    on_cgi_get_string_from_json(obj, "position", text, sizeof text);
    int32_t p[4];
    vca_parse_position(text, p);
    *sx = at_least_1(vca_canvas_to_camera(p[0], w, VCA_CANVAS_W));
    *sy = at_least_1(vca_canvas_to_camera(p[1], h, VCA_CANVAS_H));
    *ex = at_least_1(vca_canvas_to_camera(p[2], w, VCA_CANVAS_W));
    *ey = at_least_1(vca_canvas_to_camera(p[3], h, VCA_CANVAS_H));
}

// Converts the camera's two end points into canvas text. min1 lifts each result to at least 1;
// only the people-counting reply asks for it.
std::string position_to_canvas(int32_t sx, int32_t sy, int32_t ex, int32_t ey, int32_t w, int32_t h, bool min1)
{
    int32_t p[4] = {vca_camera_to_canvas(sx, w, VCA_CANVAS_W), vca_camera_to_canvas(sy, h, VCA_CANVAS_H),
                    vca_camera_to_canvas(ex, w, VCA_CANVAS_W), vca_camera_to_canvas(ey, h, VCA_CANVAS_H)};
    if (min1)
        for (int32_t &v : p)
            v = at_least_1(v);
    return position_text(p[0], p[1], p[2], p[3]);
}

void add_string(json_object *o, const char *key, const std::string &s)
{
    json_object_object_add(o, key, json_object_new_string(s.c_str()));
}

// Saves the dialog (event type 4, lines) when the page carries one.
bool save_line_dialog(json_object *obj, const char *copy_chn)
{
    // A page with no "dialog" object counts as success, so the caller goes on to send the record.
    json_object *dialog = cgi_json_member(obj, "dialog", json_type_object);
    if (!dialog)
        return true;
    // The dialog saver's copy mask comes from the same copyChn text that was stored in the record,
    // and any negative result fails the page.
    return save_vca_dialog_data(4, dialog, get_channel_mask(copy_chn)) >= 0;
}

// The page's "copyChn" text into `copy` (kept for the dialog saver) and into
// the record's field for the camera.
template <size_t N>
void take_copy_list(json_object *obj, char (&copy)[128], char (&field)[N])
{
    // copy is cleared first, so a request without "copyChn" leaves an empty list both in copy and
    // in the record field.
    copy[0] = '\0';
    on_cgi_get_string_from_json(obj, "copyChn", copy, sizeof copy);
    copy_text(field, copy);
}

// One line of a line page, its ends from the page's frame to the camera's.
void segment_from_json(json_object *l, int32_t w, int32_t h, VcaSegment *s)
{
    // Each end is scaled from the page's frame to the camera's w x h and raised to at least 1.
    position_to_camera(l, w, h, &s->start_x, &s->start_y, &s->end_x, &s->end_y);
    s->direction = int_of(l, "direction");
}

// The line pages' end: the dialog stored first (nothing is sent when the
// store fails), then the camera's record.
void send_line_page(json_object *obj, const char *copy, int32_t code, const void *rec, size_t size)
{
    // The dialog is stored before the camera request, so a failed store answers the text error and
    // the camera record is never sent.
    if (!save_line_dialog(obj, copy)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_query(on_video_ipc_callback, code, rec, size, CGI_TEXT);
}

// A line of "/6193" besides its ends, both ways.
const JsonField kLine2Entry[] = {
    JF_ANY_INT(VcaLine2, enable, "enable"),
    JF_ANY_INT(VcaLine2, objtype, "objtype"),
    JF_ANY_INT(VcaLine2, direction, "direction"),
};

// A line of "/6139": its two ends.
void take_line(json_object *l, int32_t w, int32_t h, size_t i, VcaLineRecord *r)
{
    // On this page a line carries only its segment, so the index i picks the record slot that the
    // page's array position maps to.
    segment_from_json(l, w, h, &r->lines[i].seg);
}

// A line of "/6193": its ends and members, and with line type 2 its
// sub-lines.
void take_line2(json_object *l, int32_t w, int32_t h, size_t i, VcaLine2Record *r)
{
    // The slot is written in place, and the page's i-th line object always lands in record line i.
    VcaLine2 &d = r->lines[i];
    position_to_camera(l, w, h, &d.start_x, &d.start_y, &d.end_x, &d.end_y);
    cgi_fields_apply(l, kLine2Entry, &d);
    json_object *subs = cgi_json_member(l, "line", json_type_array);
    // r->line_type has already been filled from "lineType" by the page fields, so the sub-lines
    // are read only when that value is 2 and the line has a "line" array.
    if (r->line_type != 2 || !subs)
        return;
    // Sub-line slots whose object is missing or not an object keep the zeros from the cleared
    // record.
    for (size_t k = 0; k < VCA_SUB_LINES; k++) {
        json_object *sub = object_at(subs, k);
        if (sub)
            segment_from_json(sub, w, h, &d.sub[k]);
    }
}

// Both line pages: the page's plain members over a cleared record, its
// copy list, each line object it sends ("line", converted from the page's
// frame "width" x "height"), then the dialog stored and the record sent.
template <typename R, int N>
void set_line_page(const char *req, const JsonField (&fields)[N], int32_t code,
                   void (*take)(json_object *l, int32_t w, int32_t h, size_t i, R *r))
{
    // A body that is not a JSON object gets the text error, and nothing is stored or sent.
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // The record is static, so the memset on every call is what keeps values from an earlier
    // request out of this one.
    static R r;
    memset(&r, 0, sizeof r);
    // The plain fields must be applied before the line loop, because take_line2 reads r.line_type,
    // which is filled here.
    cgi_fields_apply(j.obj, fields, &r);
    char copy[128];
    take_copy_list(j.obj, copy, r.copy_chn);
    // width and height are taken straight from the request, because in both field tables those
    // rows are marked for the answer only. They scale every line end on the page.
    int32_t w = int_of(j.obj, "width"), h = int_of(j.obj, "height");
    json_object *lines = cgi_json_member(j.obj, "line", json_type_array);
    // The loop runs over the record's VCA_LINES slots and ignores any extra items the page sends.
    // A missing item leaves its slot cleared.
    for (size_t i = 0; i < VCA_LINES; i++) {
        json_object *l = object_at(lines, i);
        if (l)
            take(l, w, h, i, &r);
    }
    send_line_page(j.obj, copy, code, &r, sizeof r);
}

// The even entries are x or width values and the odd ones y or height values, and the settings
// code relies on that order through k % 2 to choose which camera dimension and canvas side to
// scale by.
const char *kBoxKeys[8] = {"minStartX", "minStartY", "minWidth", "minHeight",
                           "maxStartX", "maxStartY", "maxWidth", "maxHeight"};

// The pages' plain members. A member the page leaves out stays 0 (every
// record starts cleared); values take json-c's conversion, unchecked.
const JsonField kLineFields[] = {
    jf_in(JF_ANY_INT(VcaLineRecord, chnid, "chnid")),
    JF_ANY_INT(VcaLineRecord, enable, "enable"),
    jf_out(JF_ANY_INT(VcaLineRecord, width, "width")),
    jf_out(JF_ANY_INT(VcaLineRecord, height, "height")),
    JF_ANY_INT(VcaLineRecord, objtype, "objtype"),
};
const JsonField kLine2Fields[] = {
    JF_ANY_INT(VcaLine2Record, chnid, "chnid"),
    jf_out(JF_ANY_INT(VcaLine2Record, width, "width")),
    jf_out(JF_ANY_INT(VcaLine2Record, height, "height")),
    JF_ANY_INT(VcaLine2Record, sensitivity, "sensitivity"),
    jf_in(JF_ANY_INT(VcaLine2Record, line_type, "lineType")),
    jf_in(JF_ANY_INT(VcaLine2Record, line_scene, "lineScene")),
};
// Both analysis pages: "chnid" comes in only; the first form also answers
// "vcaType", the second the rows before it.
const JsonField kAnalysisFields[] = {
    jf_in(JF_ANY_INT(VcaAnalysis, chnid, "chnid")),
    JF_ANY_INT(VcaAnalysis, fps, "fps"),
    JF_ANY_INT(VcaAnalysis, mode, "mode"),
    JF_ANY_INT(VcaAnalysis, installation, "installation"),
    JF_ANY_INT(VcaAnalysis, analysis, "analysis"),
    JF_ANY_INT(VcaAnalysis, width, "width"),
    JF_ANY_INT(VcaAnalysis, height, "height"),
    jf_out(JF_ANY_INT(VcaAnalysis, vca_type, "vcaType")),
};
// The first seven rows of kAnalysisFields, which stop before "vcaType".
constexpr int kAnalysis2Rows = 7;
// People counting: "osdType" (one byte) sits between the two halves.
const JsonField kPeopleHead[] = {
    JF_ANY_INT(VcaPeopleRecord, width, "width"),
    JF_ANY_INT(VcaPeopleRecord, height, "height"),
    JF_ANY_INT(VcaPeopleRecord, osd_enable, "osdEnable"),
    JF_ANY_INT(VcaPeopleRecord, osd_font_size, "osdFontSize"),
    JF_ANY_INT(VcaPeopleRecord, osd_text_pos, "osdTextPos"),
};
// Applied after "osdType", so together with kPeopleHead they fill the record's plain members.
const JsonField kPeopleTail[] = {
    JF_ANY_INT(VcaPeopleRecord, sensitivity, "sensitivity"),
    JF_ANY_INT(VcaPeopleRecord, line_num, "lineNum"),
};
const JsonField kClearFields[] = {
    JF_ANY_INT(VcaClearCountRecord, line, "line"),
    JF_ANY_INT(VcaClearCountRecord, resetdb, "resetdb"),
};
// Answer-only rows. The support reply reads them out of the camera's record.
const JsonField kSupportAnswer[] = {
    jf_out(JF_ANY_INT(VcaSupportRecord, support, "support")),
    jf_out(JF_ANY_INT(VcaSupportRecord, type, "type")),
};

} // namespace

// Rounds to the nearest camera pixel, halves up, and does the sum in 64 bits. For example, v 230
// with size 1920 and canvas 460 gives (441600 + 230) / 460 = 960. A zero size or a non-positive
// canvas gives 0.
int32_t vca_canvas_to_camera(int32_t v, int32_t size, int32_t canvas)
{
    if (size == 0 || canvas <= 0)
        return 0;
    return clamp32((int64_t{v} * size + canvas / 2) / canvas);
}

// The reverse scaling, also rounded to the nearest unit. For example, v 960 with size 1920 and
// canvas 460 gives (441600 + 960) / 1920 = 230. A size of 0 gives 0 rather than dividing by zero.
int32_t vca_camera_to_canvas(int32_t v, int32_t size, int32_t canvas)
{
    if (size == 0)
        return 0;
    return clamp32((int64_t{canvas} * v + size / 2) / size);
}

// Fills four values from ';'-separated text, and anything missing stays 0. "10;20;30;40" gives 10,
// 20, 30, 40. "5;;7" gives 5, 0, 7, 0, because the empty field parses as 0 and the text runs out
// before the fourth. Null or empty text gives all zeros.
void vca_parse_position(const char *text, int32_t out[4])
{
    for (int i = 0; i < 4; i++)
        out[i] = 0;
    const char *p = text ? text : "";
    for (int i = 0; i < 4 && *p; i++) {
        char *end = nullptr;
        // Text that does not start with a number reads as 0. Out-of-range numbers are clamped to
        // int32 on the next line.
        long long v = strtoll(p, &end, 10);
        out[i] = clamp32(v);
        // Moves on from the separator rather than from strtoll's end, so trailing junk inside a
        // field is skipped.
        p = strchr(p, ';');
        if (!p)
            break;
        p++;
    }
}

// ---- Line crossing ------------------------------------------------------------

void on_get_vca_line(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_LINE_GET);
}

void on_set_vca_line(const char *req)
{
    // The older line page: every line carries only its ends and a direction, and the channel comes
    // in only.
    set_line_page(req, kLineFields, REQ_VCA_LINE_SET, take_line);
}

void on_get_ipc_vca_line2(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, {"chnid", REQ_VCA_LINE2_GET, CGI_JSON, CGI_JSON});
}

void on_set_ipc_vca_line2(const char *req)
{
    // The second line page: lines also carry enable, objtype and direction, and sub-lines are read
    // when "lineType" is 2.
    set_line_page(req, kLine2Fields, REQ_VCA_LINE2_SET, take_line2);
}

void on_vca_line_cb(int count, const void *payload)
{
    // With no record from the camera the callback writes nothing back.
    if (count < 1 || !payload)
        return;
    static VcaLineRecord r;
    // The camera's bytes are copied into a static record before they are read.
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    json_object *lines = json_object_new_array();
    // Every line slot of the record is answered, whether it is in use or not. Its ends are
    // converted back to canvas text, where 0 stays allowed.
    for (const VcaLine &l : r.lines) {
        json_object *e = json_object_new_object();
        cgi_json_add_int(e, "direction", l.seg.direction);
        add_string(e, "position",
                   position_to_canvas(l.seg.start_x, l.seg.start_y, l.seg.end_x, l.seg.end_y, r.width, r.height, false));
        json_object_array_add(lines, e);
    }
    json_object_object_add(o, "line", lines);
    // The plain fields are added after the "line" array. Rows marked for the request only, such as
    // chnid, are not answered.
    cgi_fields_answer(o, kLineFields, &r);
    cgi_writeback_json(o);
}

void on_vca_line2_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    static VcaLine2Record r;
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kLine2Fields, &r);
    json_object *lines = json_object_new_array();
    // Only the main segment of each line is answered; the sub-lines stored for line type 2 do not
    // appear in the reply.
    for (const VcaLine2 &l : r.lines) {
        json_object *e = json_object_new_object();
        cgi_fields_answer(e, kLine2Entry, &l);
        add_string(e, "position", position_to_canvas(l.start_x, l.start_y, l.end_x, l.end_y, r.width, r.height, false));
        json_object_array_add(lines, e);
    }
    json_object_object_add(o, "line", lines);
    cgi_writeback_json(o);
}

// ---- Analysis settings ----------------------------------------------------------

void on_get_vca_settings(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_SETTINGS_GET);
}

void on_get_ipc_vca_settings2(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_SETTINGS2_GET);
}

void on_set_vca_settings(const char *req)
{
    // A body that is not a JSON object returns with no reply written.
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    VcaSettingsRecord r;
    memset(&r, 0, sizeof r);
    // The analysis fields come first, because r.a.width and r.a.height from this same request
    // scale the box below.
    cgi_fields_apply(j.obj, kAnalysisFields, &r.a);
    // Only the first item of "position" is used, as one min box and one max box.
    json_object *pos = object_at(cgi_json_member(j.obj, "position", json_type_array), 0);
    if (pos) {
        int32_t *dst[8] = {&r.min.x, &r.min.y, &r.min.w, &r.min.h, &r.max.x, &r.max.y, &r.max.w, &r.max.h};
        // Even k values scale by the camera width against the canvas width, and odd ones by the
        // height. Each result is at least 1, and a key the item leaves out gives 0, which is
        // stored as 1.
        for (int k = 0; k < 8; k++) {
            bool x_like = k % 2 == 0;
            *dst[k] = at_least_1(vca_canvas_to_camera(int_of(pos, kBoxKeys[k]), x_like ? r.a.width : r.a.height,
                                                      x_like ? VCA_CANVAS_W : VCA_CANVAS_H));
        }
    }
    cgi_query(on_video_ipc_callback, REQ_VCA_SETTINGS_SET, &r, sizeof r, CGI_JSON);
}

void on_set_ipc_vca_settings2(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    static VcaSettings2Record r;
    memset(&r, 0, sizeof r);
    // Only the first seven analysis rows are applied, so "vcaType" is never taken from the page.
    cgi_fields_apply(j.obj, kAnalysisFields, kAnalysis2Rows, &r.a, sizeof r.a);
    char copy[128];
    take_copy_list(j.obj, copy, r.copy_chn);
    json_object *list = cgi_json_member(j.obj, "position", json_type_array);
    // arrays[k] follows kBoxKeys[k], so box i's "minStartX" lands in r.min_x[i], and so on.
    int32_t *arrays[8] = {r.min_x, r.min_y, r.min_w, r.min_h, r.max_x, r.max_y, r.max_w, r.max_h};
    // The boxes on this page are stored as the page sends them, with no scaling. Missing or
    // non-object items leave their slot at 0.
    for (size_t i = 0; i < VCA_BOXES; i++) {
        json_object *pos = object_at(list, i);
        if (!pos)
            continue;
        for (int k = 0; k < 8; k++)
            arrays[k][i] = int_of(pos, kBoxKeys[k]);
    }
    cgi_query(on_video_ipc_callback, REQ_VCA_SETTINGS2_SET, &r, sizeof r, CGI_JSON);
}

void on_vca_settings_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    VcaSettingsRecord r;
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    // The answer scales the single stored box back to the canvas, with a minimum of 1, by the
    // width and height the same record reports.
    cgi_fields_answer(o, kAnalysisFields, &r.a);
    const int32_t src[8] = {r.min.x, r.min.y, r.min.w, r.min.h, r.max.x, r.max.y, r.max.w, r.max.h};
    json_object *box = json_object_new_object();
    for (int k = 0; k < 8; k++) {
        bool x_like = k % 2 == 0;
        cgi_json_add_int(box, kBoxKeys[k],
                         at_least_1(vca_camera_to_canvas(src[k], x_like ? r.a.width : r.a.height,
                                                         x_like ? VCA_CANVAS_W : VCA_CANVAS_H)));
    }
    // The box is wrapped in a one-item array, which is the form on_set_vca_settings reads at index
    // 0.
    json_object *list = json_object_new_array();
    json_object_array_add(list, box);
    json_object_object_add(o, "position", list);
    cgi_writeback_json(o);
}

void on_vca_settings2_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    static VcaSettings2Record r;
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kAnalysisFields, kAnalysis2Rows, &r.a, sizeof r.a);
    const int32_t *arrays[8] = {r.min_x, r.min_y, r.min_w, r.min_h, r.max_x, r.max_y, r.max_w, r.max_h};
    json_object *list = json_object_new_array();
    // Every one of the VCA_BOXES slots is answered, unscaled, and each item also repeats the
    // analysis width and height.
    for (size_t i = 0; i < VCA_BOXES; i++) {
        json_object *box = json_object_new_object();
        for (int k = 0; k < 8; k++)
            cgi_json_add_int(box, kBoxKeys[k], arrays[k][i]);
        cgi_json_add_int(box, "width", r.a.width);
        cgi_json_add_int(box, "height", r.a.height);
        json_object_array_add(list, box);
    }
    json_object_object_add(o, "position", list);
    cgi_writeback_json(o);
}

// ---- People counting and support -------------------------------------------------

void on_get_vca_people(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_PEOPLE_GET);
}

namespace {

// Reads item i of a request array, such as "lineEnable"[i]. A missing array or an index past its
// end gives 0.
int item_int(json_object *obj, const char *key, size_t i)
{
    json_object *list = cgi_json_member(obj, key, json_type_array);
    if (!list || i >= json_object_array_length(list))
        return 0;
    return json_object_get_int(json_object_array_get_idx(list, i));
}

} // namespace

void on_set_vca_people(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // A static record, cleared on every call. Its chnid is needed before anything else, to read
    // that channel's smart event.
    static VcaPeopleRecord r;
    memset(&r, 0, sizeof r);
    r.chnid = int_of(j.obj, "chnid");
    static SmartEventRecord ev;
    // The smart event with type 7 for this channel is read first. If the read fails, the text
    // error is sent and nothing is stored or sent to the camera.
    if (read_smart_event(CONFIG_DB_PATH, &ev, r.chnid, 7) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_fields_apply(j.obj, kPeopleHead, &r);
    // "osdType" is a single byte set by hand between the two field tables, and any value beyond
    // one byte is truncated.
    r.osd_type = static_cast<uint8_t>(int_of(j.obj, "osdType"));
    cgi_fields_apply(j.obj, kPeopleTail, &r);
    char copy[128];
    take_copy_list(j.obj, copy, r.copy_chn);
    json_object *positions = cgi_json_member(j.obj, "position", json_type_array);
    bool any = false;
    // Each count line takes its i-th value from each per-line array, and a short array leaves the
    // later lines at 0.
    for (size_t i = 0; i < VCA_COUNT_LINES; i++) {
        VcaCountLine &l = r.lines[i];
        l.line_enable = static_cast<uint8_t>(item_int(j.obj, "lineEnable", i));
        // any records whether at least one line is enabled, and it decides the stored event's
        // enable flag below.
        any = any || l.line_enable != 0;
        l.auto_reset_enable = static_cast<uint8_t>(item_int(j.obj, "autoResetEnable", i));
        l.direction = static_cast<uint8_t>(item_int(j.obj, "direction", i));
        l.show_cnt_enable = static_cast<uint8_t>(item_int(j.obj, "showCntEnable", i));
        l.auto_reset_weekday = item_int(j.obj, "autoResetWeekday", i);
        l.auto_reset_hour = item_int(j.obj, "autoResetHour", i);
        l.auto_reset_min = item_int(j.obj, "autoResetMin", i);
        l.auto_reset_sec = item_int(j.obj, "autoResetSec", i);
        // The position text is split as the page sends it. Without an i-th position string, the
        // line's coordinates stay 0.
        if (positions && i < json_object_array_length(positions)) {
            int32_t p[4];
            vca_parse_position(json_object_get_string(json_object_array_get_idx(positions, i)), p);
            l.start_x = p[0];
            l.start_y = p[1];
            l.stop_x = p[2];
            l.stop_y = p[3];
        }
    }
    ev.enable = any ? 1 : 0;
    // The event is stored before the camera request. A failed write answers the text error and the
    // record is not sent.
    if (write_smart_event(CONFIG_DB_PATH, &ev, 7) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_query(on_video_ipc_callback, REQ_VCA_PEOPLE_SET, &r, sizeof r, CGI_TEXT);
}

void on_vca_clear_people_count(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    VcaClearCountRecord r;
    memset(&r, 0, sizeof r);
    // The channel must come from "channel" and pass event_json_channel; otherwise the JSON error
    // is answered.
    if (!event_json_channel(j.obj, "channel", &r.chnid)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // "line" and "resetdb" are applied as sent, and a member that is missing stays 0.
    cgi_fields_apply(j.obj, kClearFields, &r);
    cgi_query(on_video_ipc_callback, REQ_VCA_PEOPLE_CLEAR, &r, sizeof r, CGI_JSON);
}

// Checked like the other camera read pages: only a channel 0-63 is asked.
void on_get_vca_support(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_SUPPORT);
}

void on_vca_people_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    static VcaPeopleRecord r;
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    // The answer follows the setter's order: head fields, then "osdType", then tail fields.
    cgi_fields_answer(o, kPeopleHead, &r);
    cgi_json_add_int(o, "osdType", r.osd_type);
    cgi_fields_answer(o, kPeopleTail, &r);
    // Each column becomes one array with one entry per count line, in line order, matching the
    // per-line arrays that on_set_vca_people reads by index.
    struct Col {
        const char *key;
        int32_t (*get)(const VcaCountLine &);
    } cols[] = {
        {"lineEnable", [](const VcaCountLine &l) { return int32_t{l.line_enable}; }},
        {"autoResetEnable", [](const VcaCountLine &l) { return int32_t{l.auto_reset_enable}; }},
        {"direction", [](const VcaCountLine &l) { return int32_t{l.direction}; }},
        {"showCntEnable", [](const VcaCountLine &l) { return int32_t{l.show_cnt_enable}; }},
        {"startX", [](const VcaCountLine &l) { return l.start_x; }},
        {"startY", [](const VcaCountLine &l) { return l.start_y; }},
        {"stopX", [](const VcaCountLine &l) { return l.stop_x; }},
        {"stopY", [](const VcaCountLine &l) { return l.stop_y; }},
        {"autoResetWeekday", [](const VcaCountLine &l) { return l.auto_reset_weekday; }},
        {"autoResetHour", [](const VcaCountLine &l) { return l.auto_reset_hour; }},
        {"autoResetMin", [](const VcaCountLine &l) { return l.auto_reset_min; }},
        {"autoResetSec", [](const VcaCountLine &l) { return l.auto_reset_sec; }},
    };
    for (const Col &c : cols) {
        json_object *a = json_object_new_array();
        for (const VcaCountLine &l : r.lines)
            json_object_array_add(a, json_object_new_int(c.get(l)));
        json_object_object_add(o, c.key, a);
    }
    // Positions go back as canvas text with a minimum of 1, one string per count line.
    json_object *pos = json_object_new_array();
    for (const VcaCountLine &l : r.lines)
        json_object_array_add(
            pos, json_object_new_string(
                     position_to_canvas(l.start_x, l.start_y, l.stop_x, l.stop_y, r.width, r.height, true).c_str()));
    json_object_object_add(o, "position", pos);
    cgi_writeback_json(o);
}

void on_vca_support_cb(int count, const void *payload)
{
    // The camera's support record is answered through the kSupportAnswer rows.
    cgi_fields_reply(count, payload, JF_ROWS(kSupportAnswer), sizeof(VcaSupportRecord), CGI_NO_ANSWER);
}
