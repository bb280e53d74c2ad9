// Face detection and capture on a channel: the camera's settings go to the
// camera through the core daemon, the event actions to the store.
#include <cstring>

#include "camera/camera.h"
#include "camera/camera_peoplecnt.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Store keys for the face HTTP notification schedule, the HTTP notification parameters and the
// white LED parameters. The schedule table and kFaceKind below take them by name.
constexpr char kFaceHttpSchedule[] = "face_http_notification_sche";
constexpr char kFaceHttpParams[] = "face_http_notification_params";
constexpr char kFaceWhiteLedParams[] = "face_whiteled_params";

// One row per action schedule of the face event. Five rows carry their own read, write and copy
// functions; the last row is the HTTP notification schedule under its store key. kFaceKind takes
// the row count from the array's size, so adding a row needs no separate count change.
const EventSchedule kFaceSchedules[] = {
    event_own_schedule("effective", read_face_effective_schedule, write_face_effective_schedule,
                       copy_face_effective_schedules),
    event_own_schedule("audible", read_face_audible_schedule, write_face_audible_schedule,
                       copy_face_audible_schedules),
    event_own_schedule("email", read_face_mail_schedule, write_face_mail_schedule, copy_face_mail_schedules),
    event_own_schedule("ptz", read_face_ptz_schedule, write_face_ptz_schedule, copy_face_ptz_schedules),
    event_own_schedule("white", read_face_whiteled_schedule, write_face_whiteled_schedule,
                       copy_face_whiteled_schedules),
    event_http_schedule(kFaceHttpSchedule),
};

// Bundles the schedules, the two parameter keys, FACE_PTZ_KIND and the face event read and write
// functions into the one description that cam_save_event_actions is given when the request carries
// an "action" object.
const CamEventKind kFaceKind = {kFaceSchedules, static_cast<int>(sizeof kFaceSchedules / sizeof kFaceSchedules[0]),
                                kFaceWhiteLedParams, kFaceHttpParams, FACE_PTZ_KIND, read_face_event,
                                write_face_event};

// The camera's face settings; a member the request lacks stays 0 / "".
const JsonField kFaceFields[] = {
    JF_ANY_INT(FaceConfigRecord, enable, "enable"),
    JF_ANY_INT(FaceConfigRecord, width, "width"),
    JF_ANY_INT(FaceConfigRecord, height, "height"),
    JF_ANY_INT(FaceConfigRecord, min_pixel, "minPixel"),
    JF_ANY_INT(FaceConfigRecord, capture_mode, "captureMode"),
    JF_ANY_INT(FaceConfigRecord, snapshot_type, "snapshotType"),
    JF_ANY_INT(FaceConfigRecord, snapshot_interval, "snapshotInterval"),
    JF_ANY_INT(FaceConfigRecord, snapshot_background, "snapshotBackground"),
    JF_ANY_INT(FaceConfigRecord, pose_yaw, "poseYaw"),
    JF_ANY_INT(FaceConfigRecord, pose_roll, "poseRoll"),
    JF_ANY_INT(FaceConfigRecord, pose_pitch, "posePitch"),
    JF_ANY_INT(FaceConfigRecord, blur_limit, "blurLimit"),
    JF_TEXT(FaceConfigRecord, detection_polygon_x, "detection_polygonX"),
    JF_TEXT(FaceConfigRecord, detection_polygon_y, "detection_polygonY"),
    JF_ANY_INT(FaceConfigRecord, upload_enable, "uploadEnable"),
    JF_ANY_INT(FaceConfigRecord, upload_file_type, "uploadFileType"),
    JF_ANY_INT(FaceConfigRecord, nas_enable, "nasEnable"),
    JF_ANY_INT(FaceConfigRecord, nas_file_type, "nasFileType"),
    JF_ANY_INT(FaceConfigRecord, email_enable, "emailEnable"),
    JF_ANY_INT(FaceConfigRecord, email_file_type, "emailFileType"),
    JF_ANY_INT(FaceConfigRecord, http_enable, "httpEnable"),
    JF_ANY_INT(FaceConfigRecord, http_notify_interval, "httpNotifyInterval"),
    JF_TEXT(FaceConfigRecord, http_url, "httpUrl"),
    JF_TEXT(FaceConfigRecord, http_user, "httpUser"),
    JF_TEXT(FaceConfigRecord, http_password, "httpPassword"),
    JF_ANY_INT(FaceConfigRecord, record_seconds, "recordSeconds"),
    JF_ANY_INT(FaceConfigRecord, prerecord_seconds, "prerecordSeconds"),
    JF_ANY_INT(FaceConfigRecord, post_enable, "postEnable"),
    JF_ANY_INT(FaceConfigRecord, post_type, "postType"),
    JF_ANY_INT(FaceConfigRecord, attribute_enable, "attributeEnable"),
    JF_ANY_INT(FaceConfigRecord, attribute_type, "attributeType"),
    JF_ANY_INT(FaceConfigRecord, mosaic_enable, "mosaicEnable"),
    JF_ANY_INT(FaceConfigRecord, mosaic_mode_status, "mosaicModeStatus"),
    JF_ANY_INT(FaceConfigRecord, mutually_exclusive, "mutuallyExclusive"),
};

// Applied to each object in the "shield" array. A shield the request omits keeps the zeros left by
// fill_face_config's memset.
const JsonField kShieldFields[] = {
    JF_ANY_INT(FaceShield, enable, "enable"),
    JF_TEXT(FaceShield, polygon_x, "polygonX"),
    JF_TEXT(FaceShield, polygon_y, "polygonY"),
};

// Item i of an array member as an object, or nullptr; items past `cap` are
// not looked at.
json_object *object_item(json_object *list, size_t i, size_t cap)
{
    // Bounds are checked before json_object_array_get_idx, so an index at or past the shorter of
    // the array length and cap yields nullptr instead of reading past the end. A missing list,
    // i.e. a nullptr from cgi_json_member, also yields nullptr.
    if (!list || i >= cap || i >= json_object_array_length(list))
        return nullptr;
    json_object *item = json_object_array_get_idx(list, i);
    // An item that is not an object, for example a bare number in the array, is treated like a
    // missing one.
    return item && json_object_is_type(item, json_type_object) ? item : nullptr;
}

// Builds the record sent to the core daemon. It is zeroed first, so every member the request lacks
// goes as 0 or empty text. Then come the channel and the flat fields, followed by up to
// FACE_CAPTURE_MODES capture modes and FACE_SHIELDS shields, each taken by its position in its
// array.
void fill_face_config(json_object *obj, int32_t chn, FaceConfigRecord *rec)
{
    memset(rec, 0, sizeof *rec);
    rec->chnid = chn;
    cgi_fields_apply(obj, kFaceFields, rec);
    // Item i of captureModeArray fills slot i of capture_quality and capture_snapshot. A missing
    // or non-object item leaves that slot as the memset left it, and items past FACE_CAPTURE_MODES
    // are never looked at.
    json_object *modes = cgi_json_member(obj, "captureModeArray", json_type_array);
    for (size_t i = 0; i < static_cast<size_t>(FACE_CAPTURE_MODES); i++) {
        json_object *item = object_item(modes, i, FACE_CAPTURE_MODES);
        if (!item)
            continue;
        on_cgi_get_int_from_json(item, "captureQuality", &rec->capture_quality[i]);
        on_cgi_get_int_from_json(item, "snapshot", &rec->capture_snapshot[i]);
    }
    json_object *shields = cgi_json_member(obj, "shield", json_type_array);
    for (size_t i = 0; i < static_cast<size_t>(FACE_SHIELDS); i++) {
        json_object *item = object_item(shields, i, FACE_SHIELDS);
        if (item)
            cgi_fields_apply(item, kShieldFields, &rec->shield[i]);
    }
}

} // namespace

// The steps run in a fixed order: check the channel, fill the record, store the actions in one
// batch, and only after a successful commit notify the daemon of actions and send the config
// query.
void on_cgi_set_face_config(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    // chnId must lie in 0 to FACE_MAX_CHANNEL inclusive. A missing, non-integer or out-of-range
    // value gets the JSON error and nothing is sent.
    if (!j.obj || !cgi_json_key(j.obj, "chnId", 0, FACE_MAX_CHANNEL, &chn)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Being static, the record lives outside the stack frame. fill_face_config's memset rewrites
    // it whole on every call, so no values carry over between requests.
    static FaceConfigRecord face;
    fill_face_config(j.obj, chn, &face);

    // The channel's actions are stored whole or not at all; a store that
    // cannot take them stops the request before anything is sent.
    json_object *action = cgi_json_member(j.obj, "action", json_type_object);
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        EventActionRecord ev;
        // The && chain short-circuits, so the first failing step skips the rest. read_face_event
        // must succeed even when no "action" is present, which makes an unreadable store refuse
        // the request. With an action, cam_save_event_actions writes inside the batch and the
        // commit makes it final.
        bool stored = batch.ok() && read_face_event(CONFIG_DB_PATH, &ev, chn) == 0 &&
                      (!action || cam_save_event_actions(kFaceKind, chn, action) == 0) && batch.commit();
        // Nothing has been sent to the daemon at this point, so a failure here leaves the camera
        // untouched.
        if (!stored) {
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
    }
    // The daemon is told about new actions only when the request carried them, with the channel
    // number as the whole payload.
    if (action)
        cgi_notify(FACE_REQ_ACTION, &chn, sizeof chn);
    // The config is queried whether or not actions were present. The whole static record is the
    // payload, and the answer to the page depends on the reply handled through
    // on_camera_ipc_callback.
    cgi_query(on_camera_ipc_callback, FACE_REQ_CONFIG, &face, sizeof face, CGI_JSON);
}
