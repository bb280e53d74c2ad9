// System administration routes and their reply callback.
#include "OnSystem/system_private.h"
#include "modules.h"
#include "web_utils/factory_options.h"

// "/1019" is an upload target whose file is simply dropped at exit.
static void on_set_upload_nothing(const char *) {}

static const WebRes kSystemRoutes[] = {
    {"/1019", on_set_upload_nothing},
    {"/vb.htm", on_cgi_http_option},
    // Login and user accounts, with the maintenance pages (upgrade,
    // configuration transfer, logs, restart and restore, retention and
    // automatic restart) in their places among them.
    {"/1000", on_cgi_login},
    {"/1002", on_get_log_info},
    {"/1003", on_get_log_file},
    {"/1004", on_set_reboot},
    {"/1005", on_get_reboot_state},
    {"/1006", on_set_default},
    {"/1007", on_set_config_export},
    {"/1008", on_set_config_import},
    {"/1010", on_set_upgrade},
    {"/1011", on_get_upgrade_state},
    {"/1013", on_get_config_file},
    {"/1018", on_cgi_email_login},
    {"/6070", on_get_user_info},
    {"/6071", on_add_user_info},
    {"/6072", on_set_user_info},
    {"/6073", on_del_user_info},
    {"/1015", on_get_log_types},
    {"/1016", on_get_maintain_info},
    {"/1017", on_set_maintain_info},
    {"/6074", on_get_oem_user_info},
    {"/1021", on_get_log_detail},
    {"/1022", on_get_log_file_state},
    {"/6075", on_set_poe_password},
    {"/6076", on_set_poe_password_ex},
    {"/6077", on_set_user_changed},
    {"/1032", on_get_autoreboot_info},
    {"/1033", on_set_autoreboot_info},
    {"/1034", on_set_upgrade_prepare},
    {"/1024", on_set_permission_update},
};

const WebModule g_system_module = {"system", kSystemRoutes, ROUTE_COUNT(kSystemRoutes)};
