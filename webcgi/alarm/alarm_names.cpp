// Names of every alarm input and output: the recorder's and each camera's.
#include "alarm/alarm.h"
#include "outside/qxdb.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

// Answers the two alarm name requests with JSON: the recorder's own output or input names as a
// flat array under "nvr", and under "camera" one array per channel holding that camera's names.
// Each handler reads the recorder records, turns them into the "nvr" array with name_list, and
// passes it to answer_names. From then on answer_names owns that array: it frees it when a camera
// read fails, or adds it to the reply.
template <typename R>
json_object *name_list(const R *recs, int32_t n)
{
    json_object *arr = json_object_new_array();
    for (int32_t i = 0; i < n; i++)
        json_object_array_add(arr, codec::field_string(recs[i].name));
    return arr;
}

// {"nvr": [recorder names], "camera": 64 arrays of the names of each channel}.
// The camera names of index i are read for all channels at once.
template <typename NameRec, int N>
void answer_names(json_object *nvr, int32_t (*read_all)(const char *, int32_t, NameRec (&)[QXDB_MAX_CHANNELS]))
{
    // Static, so this N by QXDB_MAX_CHANNELS table is kept off the stack; each call refills row i
    // before reading it.
    static NameRec names[N][QXDB_MAX_CHANNELS];
    for (int32_t i = 0; i < N; i++) {
        if (read_all(CONFIG_DB_PATH, i, names[i]) != 0) {
            json_object_put(nvr);
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
    }
    json_object *camera = json_object_new_array();
    // Turns rows into columns: with N = 2, channel 5 gets [names[0][5].name, names[1][5].name].
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++) {
        json_object *arr = json_object_new_array();
        for (int32_t i = 0; i < N; i++)
            json_object_array_add(arr, codec::field_string(names[i][c].name));
        json_object_array_add(camera, arr);
    }
    json_object *o = json_object_new_object();
    json_object_object_add(o, "nvr", nvr);
    json_object_object_add(o, "camera", camera);
    cgi_writeback_json(o);
}

} // namespace

void on_get_alarm_out_names(const char *)
{
    AlarmOutRecord outs[QXDB_MAX_ALARM_OUTS];
    int32_t count = 0;
    if (read_alarm_outs(CONFIG_DB_PATH, outs, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    answer_names<AlarmChnOutNameRecord, QXDB_CAM_ALARM_OUTS>(name_list(outs, count), read_alarm_chnOut_event_names);
}

void on_get_alarm_in_names(const char *)
{
    static AlarmInRecord ins[QXDB_MAX_ALARM_INS];
    int32_t count = 0;
    if (read_alarm_ins(CONFIG_DB_PATH, ins, QXDB_MAX_ALARM_INS, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    answer_names<AlarmChnInNameRecord, QXDB_CAM_ALARM_INS>(name_list(ins, count), read_alarm_chnIn_event_names);
}
