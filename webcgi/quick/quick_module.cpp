// Quick switch routes. Their notices go out without waiting; nobody reads
// the replies, so the module has no reply table.
#include "modules.h"
#include "quick/quick.h"

static const WebRes kRoutes[] = {
    {"/3300", on_set_ssh_enable},
    {"/3301", on_set_auto_login},
    {"/3302", on_set_record_mode_all},
    {"/3303", on_set_wizard_enable},
    {"/3304", on_set_camera_quick},
};

const WebModule g_quick_module = {"quick", kRoutes, ROUTE_COUNT(kRoutes)};
