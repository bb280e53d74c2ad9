// Playback and live view routes.
#include "modules.h"
#include "playback/playback.h"

namespace {

// Maps each request path to its handler. The rows are not in numeric order, and "/4015" and
// "/4016" both run on_check_playback_channel, so either path gives the same check. A new route
// needs only a row here.
const WebRes kRoutes[] = {
    {"/4000", on_search_record},
    {"/4001", on_start_playback},
    {"/4002", on_get_playback_time},
    {"/4003", on_stop_playback},
    {"/4004", on_pause_playback},
    {"/4005", on_resume_playback},
    {"/4006", on_step_foward_playback},
    {"/4007", on_fastforward_playback},
    {"/4008", on_slowforward_playback},
    {"/4009", on_jump_playback},
    {"/4010", on_start_live},
    {"/4011", on_stop_live},
    {"/3000", on_get_live_color},
    {"/3001", on_set_live_color},
    {"/3002", on_reset_live_color},
    {"/4012", on_stop_all_live},
    {"/4013", on_download_record},
    {"/4014", on_log_playback_window},
    {"/4015", on_check_playback_channel},
    {"/4016", on_check_playback_channel},
    {"/4017", on_log_playback_action},
    {"/4018", on_get_stream_addresses},
    {"/4019", on_get_download_state},
    {"/4020", on_start_playback_by_mask},
    {"/3003", on_step_playback_batch},
    {"/4022", on_set_speed_playback},
    {"/4023", on_search_record_page},
    {"/4021", on_get_extern_ports},
    {"/4024", on_log_playback_live},
    {"/4027", on_clear_download_state},
    {"/4025", on_set_playback_transcoding},
    {"/4026", on_get_playback_transcoding},
    {"/3004", on_check_download_busy},
};

} // namespace

// Publishes the table under the name "playback". ROUTE_COUNT is applied to kRoutes itself, so
// adding or removing a row keeps the count right.
const WebModule g_playback_module = {"playback", kRoutes, ROUTE_COUNT(kRoutes)};
