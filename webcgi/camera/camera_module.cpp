// Camera channel routes.
#include "camera/camera.h"
#include "camera/camera_peoplecnt.h"
#include "modules.h"
#include "playback/playback.h"

namespace {

// Each row maps a request path to its handler. "/2001" and "/2007" both lead to
// on_get_camera_list, so they answer the same live list.
const WebRes kRoutes[] = {
    {"/2000", on_get_camera_info},
    {"/2001", on_get_camera_list},
    {"/2003", on_edit_camera},
    {"/2004", on_add_camera},
    {"/2005", on_delete_camera},
    {"/2006", on_search_camera},
    {"/2007", on_get_camera_list},
    {"/2008", on_get_ipc_protocols},
    {"/2009", on_get_camera_stream},
    {"/2010", on_set_camera_stream},
    {"/2011", on_modify_camera_network},
    {"/2012", on_get_channel_names},
    {"/2013", on_search_record_calendar},
    {"/2014", on_test_camera_connect},
    {"/2015", on_test_camera_login},
    {"/2016", on_get_poe_password},
    {"/2017", on_set_camera_login},
    {"/2018", on_get_max_poe_num},
    {"/2030", on_set_camera_stream_batch},
    {"/2031", on_set_camera_transport},
    {"/2032", on_modify_camera_network_batch},
    {"/2033", on_get_network_modify_result},
    {"/2034", on_get_ipv6_support},
    {"/2060", on_cgi_get_ipc_event_stream},
    {"/2061", on_cgi_set_ipc_event_stream},
    {"/2066", on_cgi_get_peoplecnt_settings},
    {"/2067", on_cgi_set_peoplecnt_settings},
    {"/2069", on_cgi_get_peoplecnt_action},
    {"/2070", on_cgi_set_peoplecnt_action},
    {"/2071", on_cgi_set_peoplecnt_db_reset},
    {"/2072", on_cgi_set_peoplecnt_liveview_reset},
    {"/2073", on_cgi_get_pos_info},
    {"/2074", on_cgi_set_pos_info},
    {"/2075", on_cgi_get_report_auto_backup},
    {"/2076", on_cgi_set_report_auto_backup},
    {"/2077", on_cgi_set_face_config},
    {"/2078", on_cgi_set_ipc_batch_upgrade},
    {"/2079", on_cgi_get_ipc_upgrade_state},
    {"/2080", on_cgi_set_ipc_upgrade_download},
    {"/2081", on_cgi_set_ipc_upgrade_stop},
    {"/2082", on_cgi_ipc_upgrade_ack},
};

} // namespace

// The module is registered as "camera", with its route count taken from the table by ROUTE_COUNT.
const WebModule g_camera_module = {"camera", kRoutes, ROUTE_COUNT(kRoutes)};
