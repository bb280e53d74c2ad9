// Network facts of the recorder that pages ask about.
#pragma once

// 1 when an interface other than loopback holds an IPv6 address, else 0.
int net_is_haveipv6();

// The first port's factory MAC address: twelve upper-case hexadecimal
// digits without separators ("024B7D112230"), from the kernel's
// /sys/class/net/eth0/address (under NVR_ROOT). 0, or -1 (mac "") when it
// cannot be read.
int read_mac_conf(char *mac, int size);
