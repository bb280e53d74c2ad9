// PTZ tours (stored, fisheye, clearing, running and stopping) and pattern
// commands.
#include <climits>
#include <cstring>

#include "outside/qxdb.h"
#include "ptz/ptz.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

constexpr int32_t kMaxChannel = QXDB_MAX_CHANNELS - 1;

// One element of "path".
const JsonField kStopFields[] = {
    JF_ANY_INT(PtzTourEntry, preset, "preset"),
    JF_ANY_INT(PtzTourEntry, time, "time"),
    JF_ANY_INT(PtzTourEntry, speed, "speed"),
};

// A tour change of "/6055" and "/6056": the channel, the tour (1-8) and
// the stops to replace. `rows` is the number of stops the request really
// holds: "rowsize" bounded by the length of "path".
struct TourRequest {
    int32_t chn;
    int32_t tour;
    int32_t rows;
    json_object *path;
};

// False for anything that would not name a tour entry: a channel outside
// 0-63, a tour outside 1-8, a row count outside 0-48, a "path" that is not
// an array or holds an element that is not an object within the rows.
bool tour_request(json_object *obj, TourRequest *t)
{
    if (!obj || !ptz_json_channel(obj, "chn", 0, kMaxChannel, &t->chn) ||
        !ptz_json_channel(obj, "tourid", 1, PTZ_TOURS, &t->tour) ||
        !ptz_json_channel(obj, "rowsize", 0, PTZ_TOUR_ENTRIES, &t->rows))
        return false;
    t->path = cgi_json_member(obj, "path", json_type_array);
    if (!t->path)
        return false;
    // A page that sends fewer stops than it counts gets those it sent.
    t->rows = static_cast<int32_t>(codec::bounded_length(t->path, static_cast<size_t>(t->rows)));
    for (int32_t i = 0; i < t->rows; i++) {
        json_object *e = json_object_array_get_idx(t->path, static_cast<size_t>(i));
        if (!codec::is_object(e) || cgi_fields_check(e, kStopFields) != 0)
            return false;
    }
    return true;
}

// Applies stop i of the request to an entry (members it lacks keep theirs).
void apply_stop(const TourRequest &t, int32_t i, PtzTourEntry *e)
{
    cgi_fields_apply(json_object_array_get_idx(t.path, static_cast<size_t>(i)), kStopFields, e);
}

// The tour command record of "/6057", "/5002" and "/5003".
PtzTourCmdRecord tour_command(json_object *obj, int32_t chn, int32_t tour)
{
    PtzTourCmdRecord cmd;
    memset(&cmd, 0, sizeof cmd);
    cmd.chnid = chn;
    cmd.tour = tour;
    cmd.fisheye_type = ptz_json_int(obj, "fisheyeType");
    cmd.stream_id = ptz_json_int(obj, "streamId");
    return cmd;
}

// Run and stop: the tour number goes to the camera as given.
void send_tour_command(const char *req, int32_t code)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!j.obj || !ptz_json_channel(j.obj, "chn", 0, kMaxChannel, &chn))
        return;
    PtzTourCmdRecord cmd = tour_command(j.obj, chn, ptz_json_int(j.obj, "tourid"));
    cgi_notify(code, &cmd, sizeof cmd);
    cgi_writeback_webserver(CGI_TEXT, "OK");
    ptz_log(PTZ_LOG_MOVE, chn);
}

// Pattern actions of the page (0-4) and the camera's action codes.
int32_t pattern_action_code(int32_t action)
{
    static const int32_t codes[] = {26, 21, 25, 27, 40};
    return action >= 0 && action < 5 ? codes[action] : 0;
}

} // namespace

void on_set_ptz_tour_set(const char *req)
{
    CgiJsonRequest j(req);
    TourRequest t;
    if (!tour_request(j.obj, &t))
        return;
    static PtzTourTable table;
    if (!cgi_store_ok(read_ptz_tour(CONFIG_DB_PATH, &table, t.chn), kSetAnswersText))
        return;
    PtzTourSetRecord set;
    memset(&set, 0, sizeof set);
    set.chnid = t.chn;
    set.tour = t.tour;
    set.rows = t.rows;
    PtzTourEntry *tour = table.tour[t.tour - 1];
    for (int32_t i = 0; i < t.rows; i++) {
        apply_stop(t, i, &tour[i]);
        set.entry[i] = tour[i];
    }
    if (!cgi_store_ok(write_ptz_tour(CONFIG_DB_PATH, &table, t.chn), kSetAnswersText))
        return;
    cgi_notify(PTZ_REQ_TOUR_SET, &set, sizeof set);
    cgi_set_done(kSetAnswersText);
    ptz_log(PTZ_LOG_SET, t.chn);
}

void on_set_fish_ptz_tour_set(const char *req)
{
    CgiJsonRequest j(req);
    TourRequest t;
    if (!tour_request(j.obj, &t))
        return;
    static PtzFishTourRecord fish;
    memset(&fish, 0, sizeof fish);
    fish.chnid = t.chn;
    fish.stream_id = ptz_json_int(j.obj, "streamId");
    fish.tour_index = t.tour - 1;
    // The cameras keep a tour as three lists: ids, times, speeds.
    PtzPlanarTour &tour = fish.tour[fish.tour_index];
    for (int32_t i = 0; i < t.rows; i++) {
        PtzTourEntry e = {0, 0, 0};
        apply_stop(t, i, &e);
        tour.preset[i] = e.preset;
        tour.time[i] = e.time;
        tour.speed[i] = e.speed;
    }
    cgi_notify(PTZ_REQ_FISH_TOUR, &fish, sizeof fish);
    cgi_writeback_webserver(CGI_TEXT, "OK");
    ptz_log(PTZ_LOG_SET, t.chn);
}

void on_set_ptz_tour_clear(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0, tour = 0;
    if (!j.obj || !ptz_json_channel(j.obj, "chn", 0, kMaxChannel, &chn) ||
        !ptz_json_channel(j.obj, "tourid", 1, PTZ_TOURS, &tour))
        return;
    static PtzTourTable table;
    if (!cgi_store_ok(read_ptz_tour(CONFIG_DB_PATH, &table, chn), kSetAnswersText))
        return;
    // Only the presets go; times and speeds stay for the next tour set.
    for (PtzTourEntry &e : table.tour[tour - 1])
        e.preset = 0;
    if (!cgi_store_ok(write_ptz_tour(CONFIG_DB_PATH, &table, chn), kSetAnswersText))
        return;
    PtzTourCmdRecord cmd = tour_command(j.obj, chn, tour);
    cgi_notify(PTZ_REQ_TOUR_CLEAR, &cmd, sizeof cmd);
    cgi_set_done(kSetAnswersText);
    ptz_log(PTZ_LOG_SET, chn);
}

void on_set_ptz_tour_run(const char *req)
{
    send_tour_command(req, PTZ_REQ_TOUR_RUN);
}

void on_set_ptz_tour_stop(const char *req)
{
    send_tour_command(req, PTZ_REQ_TOUR_STOP);
}

void on_set_ptz_pattern(const char *req)
{
    CgiJsonRequest j(req);
    PtzCmdRecord cmd;
    memset(&cmd, 0, sizeof cmd);
    if (!j.obj || !ptz_json_channel(j.obj, "chn", 0, kMaxChannel, &cmd.chnid))
        return;
    cmd.action = pattern_action_code(ptz_json_int(j.obj, "action"));
    cmd.preset_id = ptz_json_int(j.obj, "tourid");
    cgi_notify(PTZ_REQ_PATTERN, &cmd, sizeof cmd);
    cgi_writeback_webserver(CGI_TEXT, "OK");
    ptz_log(PTZ_LOG_SET, cmd.chnid);
}
