// Network services: interfaces, date and time, PPPoE, DDNS, e-mail.
#include "modules.h"
#include "network/network.h"

static const WebRes kNetworkRoutes[] = {
    {"/7000", on_get_time_info},
    {"/7001", on_set_time_info},
    {"/7010", on_get_pppoe_info},
    {"/7011", on_set_pppoe_info},
    {"/7020", on_get_ddns_info},
    {"/7021", on_set_ddns_info},
    {"/7030", on_get_email_info},
    {"/7031", on_set_email_info},
    {"/7040", on_get_network_info},
    {"/7041", on_set_network_info},
    {"/7043", on_set_network_restart},
    {"/7042", on_get_network_mode},
    {"/7032", on_send_test_email},
    {"/7044", on_get_mac_info},
    {"/7094", on_get_ddns_state},
};

const WebModule g_network_module = {"network", kNetworkRoutes, ROUTE_COUNT(kNetworkRoutes)};
