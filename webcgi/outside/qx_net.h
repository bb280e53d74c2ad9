// Network facts of the recorder that pages ask about: interface addresses,
// IPv6 gateways and the factory MAC address. Only reads; nothing here
// changes an interface.
//
// The answers come from the kernel's own tables, read as files through
// nvr_path(), so that a development or test root holds fixed copies of them:
//   /proc/net/if_inet6              IPv6 addresses of the interfaces
//   /proc/net/ipv6_route            IPv6 routes
//   /sys/class/net/<if>/address     hardware addresses
// An interface's IPv4 address has no such file: on the recorder it is asked
// for with SIOCGIFADDR. Under NVR_ROOT the host's interfaces are never
// asked; the table <root>/proc/net/if_inet4 stands in for them, one
// "<interface> <dotted address>" per line ('#' starts a comment).
//
// Interface names are at most 15 characters and never hold '/' or blanks;
// a call with any other name finds nothing.
#pragma once

// 1 when an interface other than loopback holds an IPv6 address, else 0.
int net_is_haveipv6();

// The IPv4 address of an interface ("192.168.1.10"). 0, or -1 when the
// interface is missing or has no address (addr is then "").
int net_get_ifaddr(const char *ifname, char *addr, int size);

// A global IPv6 address of an interface and its prefix length as decimal
// text. `learned` 1 takes only an address the interface was given (DHCPv6 or
// a router advertisement: not a permanent one), 0 any global address.
// Addresses still in (or failed) duplicate detection are skipped. 0, or -1
// when there is none (both texts are then "").
int net_get_ipv6_ifaddr(int learned, const char *ifname, char *addr, int addr_size, char *prefix,
                        int prefix_size);

// The IPv6 gateway of an interface. `any_route` 0 takes the next hop of its
// default route, 1 the next hop of any route through it. 0, or -1 when none
// (gateway is then "").
int net_get_ipv6_gateway2(int any_route, const char *ifname, char *gateway, int size);

// Asks the kernel about the host's interface with one of the SIOCGIF*
// requests: 0 with ifr filled in, or -1.
struct ifreq;
int net_ifreq(const char *ifname, unsigned long request, struct ifreq *ifr);

// The hardware address of an interface as the kernel writes it
// ("02:4b:7d:11:22:30"). 0, or -1 when it cannot be read.
int net_get_hwaddr(const char *ifname, char *mac, int size);

// The first port's factory MAC address: twelve upper-case hexadecimal
// digits without separators ("024B7D112230"). 0, or -1 (mac "") when eth0's
// address cannot be read.
int read_mac_conf(char *mac, int size);
