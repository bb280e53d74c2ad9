// Alarm input and output routes.
#include "alarm/alarm.h"
#include "modules.h"

// Request paths of the alarm pages, each paired with the handler that answers it; output and input
// routes are mixed and not in numeric order.
static const WebRes kRoutes[] = {
    {"/6020", on_get_alarm_out_list},
    {"/6021", on_get_alarm_out_info},
    {"/6022", on_set_alarm_out_info},
    {"/6060", on_get_alarm_in_list},
    {"/6061", on_get_alarm_in_info},
    {"/6062", on_set_alarm_in_info},
    {"/6063", on_set_alarm_in_basic},
    {"/6064", on_set_alarm_in_action},
    {"/6023", on_set_alarm_out_switch},
    {"/6032", on_get_alarm_out_names},
    {"/6024", on_get_chn_alarm_in},
    {"/6025", on_set_chn_alarm_in},
    {"/6026", on_get_alarm_in_full},
    {"/6027", on_set_alarm_in_full},
    {"/6028", on_get_chn_alarm_out},
    {"/6029", on_set_chn_alarm_out},
    {"/6033", on_set_chn_alarm_out_switch},
    {"/6034", on_get_alarm_in_names},
};

// Registers the table as the "alarm" module, its length taken from the table itself by
// ROUTE_COUNT.
const WebModule g_alarm_module = {"alarm", kRoutes, ROUTE_COUNT(kRoutes)};
