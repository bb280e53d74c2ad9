#include "outside/qx_net.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "nvr_root.h"

int net_is_haveipv6()
{
    // One line per address: address, index, prefix, scope, flags, interface.
    FILE *f = fopen(nvr_path("/proc/net/if_inet6").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    int found = 0;
    while (!found && fgets(line, sizeof line, f)) {
        char addr[64], ifname[32];
        unsigned idx, plen, scope, flags;
        if (sscanf(line, "%63s %x %x %x %x %31s", addr, &idx, &plen, &scope, &flags, ifname) == 6 &&
            strcmp(ifname, "lo") != 0)
            found = 1;
    }
    fclose(f);
    return found;
}

int read_mac_conf(char *mac, int size)
{
    if (!mac || size <= 0)
        return -1;
    mac[0] = '\0';
    // The boot loader programs the factory address into the first port.
    FILE *f = fopen(nvr_path("/sys/class/net/eth0/address").c_str(), "r");
    if (!f)
        return -1;
    char hw[64] = "";
    bool got = fgets(hw, sizeof hw, f) != nullptr;
    fclose(f);
    if (!got)
        return -1;
    int n = 0;
    for (const char *p = hw; *p && n < size - 1; p++)
        if (isxdigit(static_cast<unsigned char>(*p)))
            mac[n++] = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    mac[n] = '\0';
    return n > 0 ? 0 : -1;
}
