// Network services: interfaces, date and time, PPPoE, DDNS, e-mail, service
// ports, push messages, P2P, HTTPS certificates, SNMP, multicast, routing.
#include "modules.h"
#include "network/network.h"

// Each path maps to the handler that receives the raw request text. The rows are not in path order
// (7043 comes before 7042, 7093 sits between 7050 and 7051, and 7032 follows 7070). Each of the 39
// paths appears once, and there is no "/7088".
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
    {"/7050", on_get_port_info},
    {"/7093", on_get_poe_num},
    {"/7051", on_set_port_info},
    {"/7060", on_get_p2p_info},
    {"/7061", on_set_p2p_info},
    {"/7062", on_get_p2p_link_test},
    {"/7070", on_get_ip_conflict},
    {"/7032", on_send_test_email},
    {"/7071", on_get_dev_ip_conflict},
    {"/7044", on_get_mac_info},
    {"/7080", on_set_ssl_create},
    {"/7081", on_get_ssl_info},
    {"/7082", on_get_ssl_request_file},
    {"/7083", on_set_ssl_request_delete},
    {"/7084", on_set_ssl_install},
    {"/7085", on_set_ssl_delete},
    {"/7086", on_set_https_enable},
    {"/7087", on_get_https_enable},
    {"/7089", on_get_ssl_request_info},
    {"/7090", on_get_snmp_info},
    {"/7091", on_set_snmp_info},
    {"/7092", on_get_access_info},
    {"/7094", on_get_ddns_state},
    {"/7095", on_set_p2p_unbind},
    {"/7096", on_set_default_route},
    {"/7033", on_get_multicast_info},
    {"/7034", on_set_multicast_info},
};

// The module is registered under the name "network". ROUTE_COUNT takes its count from the array
// itself, so adding or removing a row in kNetworkRoutes needs no other change.
const WebModule g_network_module = {"network", kNetworkRoutes, ROUTE_COUNT(kNetworkRoutes)};
