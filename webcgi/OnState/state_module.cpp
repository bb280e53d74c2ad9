// Status pages and packet capture: the route array of the status module.
#include "OnState/state.h"
#include "modules.h"

// Each request path "/8000" to "/8011" appears once and is tied to one handler, in ascending
// order.
static const WebRes kStatusRoutes[] = {
    {"/8000", on_get_netif_status},
    {"/8001", on_get_netif_speed},
    {"/8002", on_get_ipc_status},
    {"/8003", on_get_alarm_status},
    {"/8004", on_get_nothing},
    {"/8005", on_set_capture_start},
    {"/8006", on_set_capture_stop},
    {"/8007", on_get_capture_file},
    {"/8008", on_get_memory_info},
    {"/8009", on_get_support_info},
    {"/8010", on_get_disk_group_status},
    {"/8011", on_get_online_users},
};

// The module's name, its route array and that array's entry count, so a new row in the array needs
// no change here.
const WebModule g_status_module = {"status", kStatusRoutes, ROUTE_COUNT(kStatusRoutes)};
