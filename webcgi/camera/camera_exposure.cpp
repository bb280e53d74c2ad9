// A channel's list of exposure time / gain level pairs, kept in the config
// store for the camera image pages.
#include <cstring>

#include "camera/camera.h"
#include "outside/qxdb.h"
#include "web_utils/codec_util.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Set answers: nothing for a text that does not parse, "CGI ERROR" when the
// store fails, "OK".
constexpr SetAnswers kExposureAnswers = kSetAnswersText;

} // namespace

void on_set_exposure_list(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    int32_t chn;
    json_object *items = cgi_json_member(rq.obj, "exposure", json_type_array);
    // Without a list there is nothing to store: an empty one would wipe
    // the channel's pairs.
    if (!cgi_json_key(rq.obj, "channel", 0, QXDB_MAX_CHANNELS - 1, &chn) || !items) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    ExposurePair pairs[QXDB_MAX_EXPOSURE_PAIRS];
    memset(pairs, 0, sizeof pairs);
    int32_t n = 0;
    size_t len = codec::bounded_length(items, QXDB_MAX_EXPOSURE_PAIRS);
    for (size_t i = 0; i < len; i++) {
        json_object *item = json_object_array_get_idx(items, i);
        if (!codec::is_object(item))
            continue;
        pairs[n].exposure_time = codec::member_int(item, "exposureTime");
        pairs[n].gain_level = codec::member_int(item, "gainLevel");
        n++;
    }
    if (!cgi_store_ok(write_exposure(CONFIG_DB_PATH, pairs, chn, n), kExposureAnswers))
        return;
    cgi_set_done(kExposureAnswers);
}

void on_get_exposure_list(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    int32_t chn, count = 0;
    ExposurePair pairs[QXDB_MAX_EXPOSURE_PAIRS];
    if (!cgi_json_key(rq.obj, "channel", 0, QXDB_MAX_CHANNELS - 1, &chn) ||
        read_exposure(CONFIG_DB_PATH, pairs, chn, &count) != 0 || count <= 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < count; i++) {
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "exposureTime", pairs[i].exposure_time);
        cgi_json_add_int(o, "gainLevel", pairs[i].gain_level);
        json_object_array_add(list, o);
    }
    cgi_writeback_member("exposure", list);
}
