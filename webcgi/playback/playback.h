// Playback and live view: route handlers, reply functions and the records
// they exchange with the core daemon. Private to webcgi/playback, except
// the calendar search, whose route sits among the camera routes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nvr_records.h"
#include "outside/qxsocket.h"

// Daemon requests of playback and live view.
enum {
    PB_REQ_SEARCH = 1159,          // recording search, answered by 6159
    PB_REQ_CLOSE = 1160,           // close sessions (no wait)
    PB_REQ_SEARCH_PAGE = 1161,     // next page of a search, 6161
    PB_REQ_START = 1162,           // open playback, 6162
    PB_REQ_PLAY_TIME = 1153,       // current play time, 6153
    PB_REQ_STOP = 1164,            // stop sessions (no wait)
    PB_REQ_PAUSE = 1165,           // pause sessions (no wait)
    PB_REQ_RESUME = 1166,          // resume one session (no wait)
    PB_REQ_SET_SPEED = 1167,       // set the speed (no wait)
    PB_REQ_STEP = 1170,            // step forward (no wait)
    PB_REQ_JUMP = 1171,            // jump to a time, 6171
    PB_REQ_FAST = 1112,            // fast forward (no wait)
    PB_REQ_STEP_BATCH = 1113,      // batch step (no wait)
    PB_REQ_SLOW = 1149,            // slow forward (no wait)
    PB_REQ_TRANSCODE_SET = 1176,   // transcoding, 6176
    PB_REQ_TRANSCODE_GET = 1177,   // transcoding state, 6177
    PB_REQ_STREAM_STOP = 1903,     // stop one session's stream (no wait)
    PB_REQ_START_MASKS = 3109,     // playback of several channels, 8103
    PB_REQ_SESSION_ADDR = 3502,    // the session's source address, 8502
    PB_REQ_CALENDAR = 3493,        // days with recordings, 8493

    LIVE_REQ_START = 3500,         // prepare a live stream, 8500
    LIVE_REQ_STOP = 1901,          // stop one live stream (no wait)
    LIVE_REQ_STOP_ALL = 1902,      // stop every live stream (no wait)
    LIVE_REQ_ADDRESSES = 3503,     // stream addresses of every channel, 8503
    LIVE_REQ_EXTERN_PORTS = 3506,  // external ports, 8506
    LIVE_REQ_COLOR_GET = 3002,     // live colour values, 8002
    LIVE_REQ_COLOR_SET = 1205,     // set live colour values (no wait)
};

// Operation-log entries of playback and live view (main type 4, parameter 900).
enum {
    PB_LOG_PARAM = 900,
    PB_LOG_SUB_WINDOW = 205,       // "/4014"
    PB_LOG_SUB_LIVE = 208,         // live start, "/4024"
    PB_LOG_SUB_START = 209,        // playback start
    PB_LOG_SUB_COLOR = 217,        // live colour change
    PB_LOG_SUB_ACTION = 218,       // "/4017"
    PB_LOG_DETAIL_COLOR = 107,
};

enum { PB_MAX_SESSIONS = 64, PB_CHANNEL_TEXT = 64, PB_TIME_TEXT = 32 };

// ---- Playback ---------------------------------------------------------------

// Recording search (request 1159).
struct SearchRecord {
    char channels[PB_CHANNEL_TEXT];  // "0"/"1" up to the channel count, zero bytes after
    uint8_t zero0[4];
    int32_t fixed_one;               // always 1
    int32_t stream_type;             // 1 sub stream, 0 main
    int32_t fixed_minus1[2];         // always -1
    char start_time[PB_TIME_TEXT];
    char end_time[PB_TIME_TEXT];
};
RECORD_SIZE(SearchRecord, 148);
RECORD_OFFSET(SearchRecord, fixed_one, 68);
RECORD_OFFSET(SearchRecord, stream_type, 72);
RECORD_OFFSET(SearchRecord, fixed_minus1, 76);
RECORD_OFFSET(SearchRecord, start_time, 84);
RECORD_OFFSET(SearchRecord, end_time, 116);

// Next page of a search (request 1161).
struct SearchPageRecord {
    int32_t sid;
    int32_t page;
};
RECORD_SIZE(SearchPageRecord, 8);

// One recorded section (replies 6159 and 6161).
struct SearchResultRecord {
    int32_t chn;
    int32_t sid;
    int32_t unused0;
    int32_t lock;
    int32_t unused1;
    int32_t record_type;
    char start_time[PB_TIME_TEXT];
    char end_time[PB_TIME_TEXT];
    uint8_t unused2[16];
};
RECORD_SIZE(SearchResultRecord, 104);
RECORD_OFFSET(SearchResultRecord, sid, 4);
RECORD_OFFSET(SearchResultRecord, lock, 12);
RECORD_OFFSET(SearchResultRecord, record_type, 20);
RECORD_OFFSET(SearchResultRecord, start_time, 24);
RECORD_OFFSET(SearchResultRecord, end_time, 56);

// Calendar search (request 3493) and its day flags (reply 8493).
struct CalendarRecord {
    int32_t stream_type;
    int32_t year;
    int32_t month;
    char channels[PB_CHANNEL_TEXT];
    uint8_t zero0[4];
};
RECORD_SIZE(CalendarRecord, 80);
RECORD_OFFSET(CalendarRecord, year, 4);
RECORD_OFFSET(CalendarRecord, month, 8);
RECORD_OFFSET(CalendarRecord, channels, 12);

struct CalendarReplyRecord {
    int32_t unused;
    int32_t days[31];  // day 1 first; nonzero when the day holds recordings
    uint8_t unused1[4];
};
RECORD_SIZE(CalendarReplyRecord, 132);
RECORD_OFFSET(CalendarReplyRecord, days, 4);

// Open playback of one session (request 1162).
struct PlaybackStartRecord {
    int32_t chn;
    int32_t sid;
    uint8_t zero0[8];
    char start_time[PB_TIME_TEXT];
    char end_time[PB_TIME_TEXT];
    char play_time[PB_TIME_TEXT];
};
RECORD_SIZE(PlaybackStartRecord, 112);
RECORD_OFFSET(PlaybackStartRecord, sid, 4);
RECORD_OFFSET(PlaybackStartRecord, start_time, 16);
RECORD_OFFSET(PlaybackStartRecord, end_time, 48);
RECORD_OFFSET(PlaybackStartRecord, play_time, 80);

// Playback of the channels of eight masks (request 3109) and its reply 8103.
struct MaskPlaybackRecord {
    int32_t play_time;       // seconds, from the play time text read as local time
    char play_text[PB_TIME_TEXT];
    uint32_t masks[8];
};
RECORD_SIZE(MaskPlaybackRecord, 68);
RECORD_OFFSET(MaskPlaybackRecord, play_text, 4);
RECORD_OFFSET(MaskPlaybackRecord, masks, 36);

struct MaskPlaybackReplyRecord {
    int32_t sid;
    char play_text[PB_TIME_TEXT];
    int32_t result;          // 0 success
};
RECORD_SIZE(MaskPlaybackReplyRecord, 40);
RECORD_OFFSET(MaskPlaybackReplyRecord, play_text, 4);
RECORD_OFFSET(MaskPlaybackReplyRecord, result, 36);

// A session's source address (reply 8502).
struct SessionAddressRecord {
    int32_t sid;
    int32_t port;
    int32_t external_port;
    int32_t external_http_port;
    int32_t ddns_port;
    int32_t ddns_http_port;
    char source_path[128];   // to the end of the record
};
RECORD_SIZE(SessionAddressRecord, 152);
RECORD_OFFSET(SessionAddressRecord, external_port, 8);
RECORD_OFFSET(SessionAddressRecord, external_http_port, 12);
RECORD_OFFSET(SessionAddressRecord, ddns_port, 16);
RECORD_OFFSET(SessionAddressRecord, ddns_http_port, 20);
RECORD_OFFSET(SessionAddressRecord, source_path, 24);

// Sessions to close, stop, pause or step (requests 1160, 1164, 1165, 1170,
// 1112, 1113).
struct SessionListRecord {
    int32_t sids[PB_MAX_SESSIONS];
    int32_t step_mode;
    int32_t speeds[PB_MAX_SESSIONS];  // fast forward only
    uint8_t unused[256];
    int32_t count;
};
RECORD_SIZE(SessionListRecord, 776);
RECORD_OFFSET(SessionListRecord, step_mode, 256);
RECORD_OFFSET(SessionListRecord, speeds, 260);
RECORD_OFFSET(SessionListRecord, unused, 516);
RECORD_OFFSET(SessionListRecord, count, 772);

// Resume one session (request 1166).
struct ResumeRecord {
    int32_t sid;
    int32_t direction;
};
RECORD_SIZE(ResumeRecord, 8);

// Playback speed of channels (requests 1149 and 1167).
struct SpeedRecord {
    char channels[PB_CHANNEL_TEXT];
    uint8_t zero0[4];
    int32_t speed;
    int32_t single;          // one session at speed 2 (1167 only)
};
RECORD_SIZE(SpeedRecord, 76);
RECORD_OFFSET(SpeedRecord, speed, 68);
RECORD_OFFSET(SpeedRecord, single, 72);

// Jump to a time (request 1171).
struct JumpRecord {
    int32_t chns[PB_MAX_SESSIONS];
    int32_t sids[PB_MAX_SESSIONS];
    int32_t count;
    char jump_time[64];
};
RECORD_SIZE(JumpRecord, 580);
RECORD_OFFSET(JumpRecord, sids, 256);
RECORD_OFFSET(JumpRecord, count, 512);
RECORD_OFFSET(JumpRecord, jump_time, 516);

// Transcoding of a session (request 1176), its query (1177) and the state
// both are answered with (6176, 6177).
struct TranscodingRecord {
    int32_t ch;
    int32_t sid;
    int32_t mode;
    int32_t frame_size;
    int32_t bitrate;
    int32_t frame_rate;
};
RECORD_SIZE(TranscodingRecord, 24);

struct TranscodingQueryRecord {
    int32_t ch;
    int32_t sid;
};
RECORD_SIZE(TranscodingQueryRecord, 8);

struct TranscodingStateRecord {
    int32_t ch;
    int32_t sid;
    int32_t state;
};
RECORD_SIZE(TranscodingStateRecord, 12);

// ---- Live view --------------------------------------------------------------

// Prepare or stop a live stream (requests 3500 and 1901).
struct LiveRequestRecord {
    int32_t chn;
    int32_t stream_type;     // 0 main, 1 sub
    int32_t stream_from;     // 0 or 1; always 0 in a stop
};
RECORD_SIZE(LiveRequestRecord, 12);

// A prepared live stream (reply 8500).
struct LiveStreamRecord {
    int32_t chn;
    int32_t port;
    uint8_t unused0[16];
    int32_t direct;
    int32_t result;          // negative: failed
    uint8_t unused1[64];
    char rtsp_addr[256];
    char res_path[624];      // to the end of the record
};
RECORD_SIZE(LiveStreamRecord, 976);
RECORD_OFFSET(LiveStreamRecord, direct, 24);
RECORD_OFFSET(LiveStreamRecord, result, 28);
RECORD_OFFSET(LiveStreamRecord, rtsp_addr, 96);
RECORD_OFFSET(LiveStreamRecord, res_path, 352);

// The recorder's own stream of a channel, inside a stream address record.
struct RecorderStreamBlock {
    int32_t unused0;
    int32_t port;
    int32_t external_port;
    int32_t ddns_port;
    int32_t external_http_port;
    int32_t ddns_http_port;
    uint8_t unused1[8];
    char user[32];
    char password[288];      // up to the resource path
    char res_path[128];
};
RECORD_SIZE(RecorderStreamBlock, 480);
RECORD_OFFSET(RecorderStreamBlock, port, 4);
RECORD_OFFSET(RecorderStreamBlock, external_port, 8);
RECORD_OFFSET(RecorderStreamBlock, ddns_port, 12);
RECORD_OFFSET(RecorderStreamBlock, external_http_port, 16);
RECORD_OFFSET(RecorderStreamBlock, ddns_http_port, 20);
RECORD_OFFSET(RecorderStreamBlock, user, 32);
RECORD_OFFSET(RecorderStreamBlock, password, 64);
RECORD_OFFSET(RecorderStreamBlock, res_path, 352);

// Stream addresses of one channel (reply 8503, one record per channel).
struct StreamAddressRecord {
    int32_t unused0;
    char ipc_main[256];
    char ipc_sub[256];
    RecorderStreamBlock nvr_main;
    RecorderStreamBlock nvr_sub;
};
RECORD_SIZE(StreamAddressRecord, 1476);
RECORD_OFFSET(StreamAddressRecord, ipc_main, 4);
RECORD_OFFSET(StreamAddressRecord, ipc_sub, 260);
RECORD_OFFSET(StreamAddressRecord, nvr_main, 516);
RECORD_OFFSET(StreamAddressRecord, nvr_sub, 996);

// External ports of the recorder (reply 8506).
struct ExternPortsRecord {
    int32_t upnp_port;
    int32_t ddns_port;
};
RECORD_SIZE(ExternPortsRecord, 8);

// Live colour values of a channel (request 1205; reply 8002 adds a result).
struct LiveColorRecord {
    int32_t chn;
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t sharpness;
    int32_t noise_reduction;
    int32_t dnr;             // 2D/3D noise reduction
};
RECORD_SIZE(LiveColorRecord, 28);

struct LiveColorReplyRecord {
    LiveColorRecord color;
    int32_t result;          // negative: failed
};
RECORD_SIZE(LiveColorReplyRecord, 32);
RECORD_OFFSET(LiveColorReplyRecord, result, 28);

// Detail of a colour change in the operation log: percentages of 255.
struct LiveColorLogDetail {
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t sharpness;
    int32_t noise_reduction;
};
RECORD_SIZE(LiveColorLogDetail, 20);

// ---- Reply dispatcher -------------------------------------------------------

// Every daemon request of playback, live view and download names it.
void on_stream_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// ---- Route handlers ---------------------------------------------------------

void on_search_record(const char *req);
void on_search_record_page(const char *req);
void on_search_record_calendar(const char *req);
void on_start_playback(const char *req);
void on_start_playback_by_mask(const char *req);
void on_get_playback_time(const char *req);
void on_jump_playback(const char *req);
void on_stop_playback(const char *req);
void on_pause_playback(const char *req);
void on_resume_playback(const char *req);
void on_step_foward_playback(const char *req);
void on_step_playback_batch(const char *req);
void on_fastforward_playback(const char *req);
void on_slowforward_playback(const char *req);
void on_set_speed_playback(const char *req);
void on_set_playback_transcoding(const char *req);
void on_get_playback_transcoding(const char *req);
void on_log_playback_window(const char *req);
void on_log_playback_action(const char *req);
void on_log_playback_live(const char *req);
void on_check_playback_channel(const char *req);

void on_start_live(const char *req);
void on_stop_live(const char *req);
void on_stop_all_live(const char *req);
void on_get_stream_addresses(const char *req);
void on_get_extern_ports(const char *req);
void on_get_live_color(const char *req);
void on_set_live_color(const char *req);
void on_reset_live_color(const char *req);

// ---- Reply functions --------------------------------------------------------

void on_search_record_cb(int count, const void *payload);
void on_search_calendar_cb(int count, const void *payload);
void on_start_playback_cb(int count, const void *payload);
void on_start_playback_by_mask_cb(int count, const void *payload);
void on_session_address_cb(int count, const void *payload);
void on_get_playback_time_cb(int count, const void *payload);
void on_jump_playback_cb(int count, const void *payload);
void on_set_playback_transcoding_cb(int count, const void *payload);
void on_get_playback_transcoding_cb(int count, const void *payload);

void on_start_live_cb(int count, const void *payload);
void on_get_stream_addresses_cb(int count, const void *payload);
void on_get_extern_ports_cb(int count, const void *payload);
void on_get_live_color_cb(int count, const void *payload);

// ---- Shared by the module's handlers ----------------------------------------

struct json_object;

// A channel string of "0" characters with "1" at position chn (none when
// chn lies outside 0-63).
void playback_channel_text(char (&text)[PB_CHANNEL_TEXT], int32_t chn);

// The integers of the array member `key`, at most `cap`: as many as the
// array holds, none when the member is not an array. Returns the number read.
int playback_json_ints(json_object *obj, const char *key, int32_t *out, int cap);

// A count from a request or a reply, within 0..cap.
int playback_clamp(int64_t n, int cap);

// A local time text "%Y-%m-%d %H:%M:%S" read into its parts; false when
// the text is no such time.
bool playback_parse_time(const char *text, struct tm *tm);

// The session the current request plays and its play time text: set by the
// playback start from its request, or by the reply of a playback by masks.
int32_t playback_session();
void playback_set_session(int32_t sid, const char *play_time, size_t len);
void playback_play_time(char (&out)[PB_TIME_TEXT]);
