// PTZ routes: moving cameras, presets, tours, patterns, speeds and the
// PTZ serial port.
#include "modules.h"
#include "ptz/ptz.h"

namespace {

// Each path maps to the handler that parses its body. Handlers that query the camera are answered
// later through on_ptz_ipc_callback, not from this table.
const WebRes kRoutes[] = {
    {"/5000", on_send_ptz_cmd},
    {"/5001", on_preset_op},
    {"/6050", on_get_ptzport_info},
    {"/6051", on_set_ptzport_info},
    {"/6052", on_get_ptzsupport_info},
    {"/6053", on_get_ptz_speed},
    {"/6054", on_set_ptz_speed},
    {"/6056", on_set_fish_ptz_tour_set},
    {"/6055", on_set_ptz_tour_set},
    {"/6057", on_set_ptz_tour_clear},
    {"/5002", on_set_ptz_tour_run},
    {"/5003", on_set_ptz_tour_stop},
    {"/5004", on_set_ptz_pattern},
    {"/5005", on_get_ptz_info},
    {"/5006", on_set_ptz_preset_call},
    {"/5007", on_set_ptz_zomm},
    {"/5008", on_set_ipc_speed},
    {"/5009", on_cgi_set_ptz_control},
    {"/5010", on_cgi_get_led_status},
    {"/5011", on_cgi_get_ptz_basic},
    {"/5012", on_cgi_set_ptz_basic},
};

} // namespace

// The module is registered under "ptz" with the route count taken from the table.
const WebModule g_ptz_module = {"ptz", kRoutes, ROUTE_COUNT(kRoutes)};
