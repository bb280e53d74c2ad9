#include "web_utils/schedule_codec.h"

#include <cstring>

#include "web_utils/codec_util.h"

namespace {

// A week in an answer is 8 days of 12 segment objects, and pages' weeks
// repeat themselves: most segments are empty, days alike, and a page
// answers several weeks. A repeated segment or day is the same json-c
// object referenced again (json-c counts references and prints an object
// wherever it stands), so an answer holds a few objects a week instead of
// about 400 to build and free. The answer's text is the same.

// How a form answers a stored segment.
enum class Form {
    plain,     // as it is
    ipc,       // camera-side: a day that is not valid answers "" "" 0
    camera,    // camera events: a segment without a start time answers "00:00" "00:00" 0
};

const ScheduleSegment kNoSegment{};
const ScheduleSegment kMidnight{"00:00", "00:00", 0};

const ScheduleSegment &shown(const ScheduleRecord &s, int d, int g, Form form)
{
    const ScheduleSegment &seg = s.day[d].seg[g];
    if (form == Form::ipc && s.day[d].valid == 0)
        return kNoSegment;
    if (form == Form::camera && seg.start_time[0] == '\0')
        return kMidnight;
    return seg;
}

// Whether two segments answer the same text.
bool same_segment(const ScheduleSegment &a, const ScheduleSegment &b)
{
    return a.action_type == b.action_type && strncmp(a.start_time, b.start_time, sizeof a.start_time) == 0 &&
           strncmp(a.end_time, b.end_time, sizeof a.end_time) == 0;
}

json_object *segment_json(const ScheduleSegment &seg)
{
    json_object *o = json_object_new_object();
    json_object_object_add(o, "startTime", codec::field_string(seg.start_time));
    json_object_object_add(o, "endTime", codec::field_string(seg.end_time));
    json_object_object_add(o, "actionType", json_object_new_int(seg.action_type));
    return o;
}

json_object *build(const ScheduleRecord *s, Form form)
{
    if (!s)
        return nullptr;
    // The distinct segments of this week so far, each with its object.
    constexpr int kKept = 16;
    struct Kept {
        const ScheduleSegment *seg;
        json_object *obj;
    } kept[kKept];
    int nkept = 0;
    json_object *day_obj[SCHEDULE_DAYS] = {};
    json_object *days = json_object_new_array_ext(SCHEDULE_DAYS);
    for (int d = 0; d < SCHEDULE_DAYS; d++) {
        for (int e = 0; e < d && !day_obj[d]; e++) {
            int g = 0;
            while (g < SCHEDULE_PAGE_SEGMENTS && same_segment(shown(*s, d, g, form), shown(*s, e, g, form)))
                g++;
            if (g == SCHEDULE_PAGE_SEGMENTS)
                day_obj[d] = json_object_get(day_obj[e]);
        }
        if (!day_obj[d]) {
            json_object *segs = json_object_new_array_ext(SCHEDULE_PAGE_SEGMENTS);
            for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
                const ScheduleSegment &seg = shown(*s, d, g, form);
                json_object *o = nullptr;
                for (int k = 0; k < nkept && !o; k++)
                    if (same_segment(seg, *kept[k].seg))
                        o = json_object_get(kept[k].obj);
                if (!o) {
                    o = segment_json(seg);
                    if (nkept < kKept)
                        kept[nkept++] = {&seg, o};
                }
                json_object_array_add(segs, o);
            }
            day_obj[d] = segs;
        }
        json_object_array_add(days, day_obj[d]);
    }
    return days;
}

int parse(json_object *req, const char *name, ScheduleRecord *s, bool ipc)
{
    if (!req || !name || !s)
        return -1;
    json_object *days = codec::member(req, name);
    // A member that is not an array is refused rather than read as an empty
    // week, which would wipe the stored schedule.
    if (!codec::is_array(days))
        return -1;
    memset(s, 0, sizeof *s);
    size_t ndays = codec::bounded_length(days, SCHEDULE_DAYS);
    for (size_t d = 0; d < ndays; d++) {
        json_object *day = json_object_array_get_idx(days, d);
        if (!codec::is_array(day))
            continue;
        size_t nsegs = codec::bounded_length(day, SCHEDULE_PAGE_SEGMENTS);
        for (size_t g = 0; g < nsegs; g++) {
            json_object *item = json_object_array_get_idx(day, g);
            if (!codec::is_array(item))
                continue;
            ScheduleSegment &seg = s->day[d].seg[g];
            size_t n = json_object_array_length(item);
            if (n > 0)
                copy_text(seg.start_time, json_object_get_string(json_object_array_get_idx(item, 0)));
            if (n > 1)
                copy_text(seg.end_time, json_object_get_string(json_object_array_get_idx(item, 1)));
            if (n > 2)
                seg.action_type = json_object_get_int(json_object_array_get_idx(item, 2));
        }
    }
    if (ipc)
        for (ScheduleDay &day : s->day)
            day.valid = 1;
    return 0;
}

} // namespace

json_object *get_schedule_json_object(const ScheduleRecord *s)
{
    return build(s, Form::plain);
}

json_object *get_schedule_json_object_ex(const ScheduleRecord *s)
{
    return build(s, Form::plain);
}

json_object *get_schedule_json_object_ipc(const ScheduleRecord *s)
{
    return build(s, Form::ipc);
}

json_object *get_schedule_json_object_camera(const ScheduleRecord *s)
{
    return build(s, Form::camera);
}

int get_schedule_by_json(json_object *req, const char *name, ScheduleRecord *s)
{
    return parse(req, name, s, false);
}

int get_schedule_by_json_ex(json_object *req, const char *name, ScheduleRecord *s)
{
    return parse(req, name, s, false);
}

int get_schedule_by_json_ipc(json_object *req, const char *name, ScheduleRecord *s)
{
    return parse(req, name, s, true);
}
