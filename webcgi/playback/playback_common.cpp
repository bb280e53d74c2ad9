// Helpers shared by the playback and live view handlers.
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include <json-c/json.h>

#include "playback/playback.h"
#include "web_utils/codec_util.h"
#include "web_utils/response.h"

namespace {

// The current session and play time: written by the handler or by a reply
// function (on the socket library's context), read by the handler after
// the reply was handled.
std::mutex g_session_mu;
int32_t g_session_id = 0;
char g_play_time[PB_TIME_TEXT] = "";

} // namespace

void playback_channel_text(char (&text)[PB_CHANNEL_TEXT], int32_t chn)
{
    memset(text, '0', sizeof text);
    if (chn >= 0 && chn < PB_CHANNEL_TEXT)
        text[chn] = '1';
}

int playback_json_ints(json_object *obj, const char *key, int32_t *out, int cap)
{
    json_object *arr = codec::member(obj, key);
    if (!codec::is_array(arr) || cap <= 0)
        return 0;
    size_t n = codec::bounded_length(arr, static_cast<size_t>(cap));
    for (size_t i = 0; i < n; i++)
        out[i] = json_object_get_int(json_object_array_get_idx(arr, i));
    return static_cast<int>(n);
}

int playback_clamp(int64_t n, int cap)
{
    return n < 0 ? 0 : n > cap ? cap : static_cast<int>(n);
}

bool playback_parse_time(const char *text, struct tm *tm)
{
    if (!text || !tm)
        return false;
    memset(tm, 0, sizeof *tm);
    return strptime(text, "%Y-%m-%d %H:%M:%S", tm) != nullptr;
}

int32_t playback_session()
{
    std::lock_guard<std::mutex> lk(g_session_mu);
    return g_session_id;
}

void playback_set_session(int32_t sid, const char *play_time, size_t len)
{
    std::lock_guard<std::mutex> lk(g_session_mu);
    g_session_id = sid;
    // Read within the given length (a reply's field may be full) and cut
    // to the text's own room.
    size_t cap = len < sizeof g_play_time - 1 ? len : sizeof g_play_time - 1;
    size_t n = play_time ? strnlen(play_time, cap) : 0;
    memcpy(g_play_time, play_time ? play_time : "", n);
    g_play_time[n] = '\0';
}

void playback_play_time(char (&out)[PB_TIME_TEXT])
{
    std::lock_guard<std::mutex> lk(g_session_mu);
    memcpy(out, g_play_time, sizeof out);
}
