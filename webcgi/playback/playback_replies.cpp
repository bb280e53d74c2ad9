// The reply dispatcher of playback, live view and download: reply code ->
// reply function, with the size of each reply's record.
#include "playback/playback.h"
#include "web_utils/ipc.h"

namespace {

// Lists (a search, the stream addresses, the external ports) get their
// record count, 0 included, and answer it; the start reply 6162 too, which
// lets a reply without a result through. Every other reply is handed over
// only when whole. Recording chunks get their size in bytes: the daemon
// sends only the used part of a chunk record.
const IpcReplyRow kStreamReplies[] = {
    {6153, sizeof(int32_t), AS_ONE, on_get_playback_time_cb},                  // play time
    {6159, sizeof(SearchResultRecord), BY_RECORD, on_search_record_cb},       // search
    {6161, sizeof(SearchResultRecord), BY_RECORD, on_search_record_cb},       // search page
    {6162, sizeof(int32_t), BY_RECORD, on_start_playback_cb},                 // playback opened
    {6171, sizeof(int32_t), AS_ONE, on_jump_playback_cb},                     // jump
    {6173, sizeof(FrameChunkRecord), BY_BYTES, on_get_download_playtime_cb},  // recording chunk
    {6176, sizeof(TranscodingStateRecord), AS_ONE, on_set_playback_transcoding_cb},
    {6177, sizeof(TranscodingStateRecord), AS_ONE, on_get_playback_transcoding_cb},
    {8002, sizeof(LiveColorReplyRecord), AS_ONE, on_get_live_color_cb},       // live colours
    {8103, sizeof(MaskPlaybackReplyRecord), AS_ONE, on_start_playback_by_mask_cb},
    {8493, sizeof(CalendarReplyRecord), AS_ONE, on_search_calendar_cb},       // calendar
    {8500, sizeof(LiveStreamRecord), AS_ONE, on_start_live_cb},               // live stream
    {8502, sizeof(SessionAddressRecord), AS_ONE, on_session_address_cb},     // session address
    {8503, sizeof(StreamAddressRecord), BY_RECORD, on_get_stream_addresses_cb},
    {8506, sizeof(ExternPortsRecord), BY_RECORD, on_get_extern_ports_cb},
    {9011, sizeof(int32_t), AS_ONE, on_check_download_busy_cb},               // download busy
};

} // namespace

void on_stream_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kStreamReplies, CGI_REPLY_TABLE_SIZE(kStreamReplies), head, payload);
}
