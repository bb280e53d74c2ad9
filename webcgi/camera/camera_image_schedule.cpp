// Weekly schedules kept by the cameras: the image schedule, the exposure
// schedule and the second image schedule. The pages exchange days 0-6.
#include <cstring>

#include "camera/camera.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Slots the camera reports per day: 10 in the image schedule, 12 in the others.
constexpr int kImageReported = 10;
constexpr int kOtherReported = 12;

json_object *slot_object(const char (&start)[32], const char (&end)[32], int32_t action)
{
    json_object *o = json_object_new_object();
    cgi_json_add_text(o, "startTime", start);
    cgi_json_add_text(o, "endTime", end);
    cgi_json_add_int(o, "actionType", action);
    return o;
}

// Answers {"schedule": days 0-6, each an array of `slots` objects made by
// slot(day, slot)}.
template <typename Slot>
void answer_week(int slots, Slot slot)
{
    json_object *days = json_object_new_array();
    for (int d = 0; d < CAM_SCHEDULE_DAYS; d++) {
        json_object *day = json_object_new_array();
        for (int s = 0; s < slots; s++)
            json_object_array_add(day, slot(d, s));
        json_object_array_add(days, day);
    }
    cgi_writeback_member("schedule", days);
}

void answer_image_schedule(const void *payload, int slots)
{
    ImageScheduleReply r;
    memcpy(&r, payload, sizeof r);
    answer_week(slots, [&r](int d, int s) {
        const ScheduleSegment &seg = r.day[d].seg[s];
        return slot_object(seg.start_time, seg.end_time, seg.action_type);
    });
}

// Calls fill(day, slot, item) for the first 10 slot arrays of days 0-6 of
// "schedule"; items that are not arrays are left zero. False when the
// request holds no schedule: sending an empty week would wipe the
// camera's schedule.
template <typename Fill>
bool read_schedule(json_object *req, Fill fill)
{
    json_object *days = cgi_json_member(req, "schedule", json_type_array);
    if (!days)
        return false;
    size_t ndays = codec::bounded_length(days, CAM_SCHEDULE_DAYS);
    for (size_t d = 0; d < ndays; d++) {
        json_object *day = json_object_array_get_idx(days, d);
        if (!codec::is_array(day))
            continue;
        size_t nslots = codec::bounded_length(day, CAM_SCHEDULE_SET_SLOTS);
        for (size_t s = 0; s < nslots; s++) {
            json_object *item = json_object_array_get_idx(day, s);
            if (codec::is_array(item))
                fill(d, s, item);
        }
    }
    return true;
}

// Item i of a slot array: its text cut to the field, or its integer.
template <size_t N>
void item_text(json_object *item, size_t i, char (&field)[N])
{
    if (i < json_object_array_length(item))
        copy_text(field, json_object_get_string(json_object_array_get_idx(item, i)));
}
int32_t item_int(json_object *item, size_t i)
{
    return i < json_object_array_length(item) ? json_object_get_int(json_object_array_get_idx(item, i)) : 0;
}

// The first three items of a slot array: start, end and action.
template <typename Slot>
void read_slot(json_object *item, Slot &slot)
{
    item_text(item, 0, slot.start_time);
    item_text(item, 1, slot.end_time);
    slot.action_type = item_int(item, 2);
}

// A schedule sent to the cameras: the week read into a cleared record by
// fill(rec, day, slot, item), the channels, then the notice and "OK".
template <typename Set, typename Fill>
void set_schedule(const char *req, int32_t code, int32_t size, Fill fill)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    Set rec;
    memset(&rec, 0, sizeof rec);
    if (!read_schedule(rq.obj, [&](size_t d, size_t s, json_object *item) { fill(rec, d, s, item); })) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    camera_channel_list(rq.obj, "channel", rec.channels);
    cgi_notify(code, &rec, size);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void set_image_schedule(const char *req, int32_t code)
{
    set_schedule<ImageScheduleSet>(req, code, CAM_IMAGE_SCHEDULE_SET_SIZE,
                                   [](ImageScheduleSet &rec, size_t d, size_t s, json_object *item) {
                                       read_slot(item, rec.day[d].seg[s]);
                                   });
}

void get_schedule(const char *req, int32_t code)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    int32_t id;
    if (!cgi_json_key(rq.obj, "id", 0, QXDB_MAX_CHANNELS - 1, &id)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_query(on_camera_ipc_callback, code, &id, sizeof id, CGI_JSON);
}

} // namespace

void on_get_image_schedule(const char *req)
{
    get_schedule(req, CAM_REQ_IMAGE_SCHED_GET);
}

void on_get_image_schedule_cb(int count, const void *payload)
{
    if (count >= 1 && payload)
        answer_image_schedule(payload, kImageReported);
}

void on_get_image_schedule2(const char *req)
{
    get_schedule(req, CAM_REQ_IMAGE_SCHED2_GET);
}

void on_get_image_schedule2_cb(int count, const void *payload)
{
    if (count >= 1 && payload)
        answer_image_schedule(payload, kOtherReported);
}

void on_get_exposure_schedule(const char *req)
{
    get_schedule(req, CAM_REQ_EXPOSE_SCHED_GET);
}

void on_get_exposure_schedule_cb(int count, const void *payload)
{
    ExposureScheduleReply r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    answer_week(kOtherReported, [&r](int d, int s) {
        const ExposureSlot &slot = r.day[d].slot[s];
        json_object *o = slot_object(slot.start_time, slot.end_time, slot.action_type);
        cgi_json_add_int(o, "exposureTime", slot.exposure_time);
        cgi_json_add_int(o, "gainLevel", slot.gain_level);
        return o;
    });
}

void on_set_image_schedule(const char *req)
{
    set_image_schedule(req, CAM_REQ_IMAGE_SCHED_SET);
}

void on_set_image_schedule2(const char *req)
{
    set_image_schedule(req, CAM_REQ_IMAGE_SCHED2_SET);
}

void on_set_exposure_schedule(const char *req)
{
    set_schedule<ExposureScheduleSet>(req, CAM_REQ_EXPOSE_SCHED_SET, CAM_EXPOSURE_SCHEDULE_SET_SIZE,
                                      [](ExposureScheduleSet &rec, size_t d, size_t s, json_object *item) {
                                          ExposureSlot &slot = rec.day[d].slot[s];
                                          read_slot(item, slot);
                                          slot.exposure_time = item_int(item, 3);
                                          slot.gain_level = item_int(item, 4);
                                      });
}
