/*
 * Reads interface facts from kernel tables opened through nvr_path(), parsing each line with
 * sscanf and keeping the first line that passes every filter. Each public call first empties its
 * output buffer, then checks the buffer and the interface name, so a refused call leaves ""
 * behind. An IPv4 address comes from an ioctl through net_ifreq when nvr_root() is empty, and from
 * the if_inet4 table under the root otherwise. Results are copied with snprintf, so a short buffer
 * gets a cut text while the call still returns 0.
 */
#include "outside/qx_net.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "nvr_root.h"

namespace {

// Address flags of /proc/net/if_inet6 (linux/if_addr.h).
enum : unsigned {
    ADDR_DADFAILED = 0x08,
    ADDR_TENTATIVE = 0x40,
    ADDR_PERMANENT = 0x80,
};
// Route flag of /proc/net/ipv6_route (linux/route.h).
enum : unsigned { ROUTE_GATEWAY = 0x0002 };

// Does nothing for a null buffer or one without room, so callers can clear before they validate.
void clear(char *buf, int size)
{
    if (buf && size > 0)
        buf[0] = '\0';
}

// Copies a text cut to size-1; -1 (nothing copied) without room.
int put(char *buf, int size, const char *text)
{
    if (!buf || size <= 0)
        return -1;
    // snprintf cuts and terminates: size 4 with "fe80" leaves "fe8".
    snprintf(buf, static_cast<size_t>(size), "%s", text);
    return 0;
}

// A kernel interface name: 1 to 15 characters, no '/' and no blanks, and
// not "." or ".." (it becomes part of a path below /sys).
bool valid_ifname(const char *name)
{
    if (!name)
        return false;
    // strnlen is bounded by IFNAMSIZ (16), so a name of 16 or more characters gives n == 16 and is
    // refused; at most 15 remain.
    size_t n = strnlen(name, IFNAMSIZ);
    if (n == 0 || n >= IFNAMSIZ || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Besides '/' and blanks, any byte isprint rejects is refused, since the name is spliced
        // into a /sys path.
        if (c == '/' || isspace(c) || !isprint(c))
            return false;
    }
    return true;
}

// 32 hexadecimal digits into an IPv6 address text; false when malformed.
bool hex_to_ipv6(const char *hex, char *out, size_t size)
{
    if (strlen(hex) != 32)
        return false;
    struct in6_addr a;
    for (int i = 0; i < 16; i++) {
        unsigned byte = 0;
        // isxdigit is checked first because "%2x" alone would also take a sign or a leading blank;
        // byte i comes from characters 2i and 2i+1.
        if (!isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
            !isxdigit(static_cast<unsigned char>(hex[2 * i + 1])) || sscanf(hex + 2 * i, "%2x", &byte) != 1)
            return false;
        a.s6_addr[i] = static_cast<unsigned char>(byte);
    }
    // inet_ntop writes the compressed form: "fe800000000000000000000000000001" becomes "fe80::1".
    return inet_ntop(AF_INET6, &a, out, static_cast<socklen_t>(size)) != nullptr;
}

bool all_zero_hex(const char *hex)
{
    // Any character other than '0' makes it false; it spots the unspecified address in route
    // fields.
    for (; *hex; hex++)
        if (*hex != '0')
            return false;
    return true;
}

// The host's kernel answer to SIOCGIFADDR.
int kernel_ifaddr(const char *ifname, char *text, size_t size)
{
    struct ifreq ifr;
    // Only an AF_INET answer is accepted.
    if (net_ifreq(ifname, SIOCGIFADDR, &ifr) != 0 || ifr.ifr_addr.sa_family != AF_INET)
        return -1;
    struct sockaddr_in sin;
    memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    return inet_ntop(AF_INET, &sin.sin_addr, text, static_cast<socklen_t>(size)) ? 0 : -1;
}

// The same from the stand-in table of a development or test root.
int table_ifaddr(const char *ifname, char *text, size_t size)
{
    FILE *f = fopen(nvr_path("/proc/net/if_inet4").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    int rc = -1;
    // The loop stops at the first matching line. The address goes through inet_pton and back, so
    // only a valid dotted quad is taken, and it comes out in normal form.
    while (rc != 0 && fgets(line, sizeof line, f)) {
        char name[32], addr[64];
        struct in_addr a;
        if (line[0] != '#' && sscanf(line, "%31s %63s", name, addr) == 2 && strcmp(name, ifname) == 0 &&
            inet_pton(AF_INET, addr, &a) == 1 && inet_ntop(AF_INET, &a, text, static_cast<socklen_t>(size)))
            rc = 0;
    }
    fclose(f);
    return rc;
}

} // namespace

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
        // Scope and flags are not checked, so a link-local or tentative address on any interface
        // but "lo" counts. A missing file gives 0.
        if (sscanf(line, "%63s %x %x %x %x %31s", addr, &idx, &plen, &scope, &flags, ifname) == 6 &&
            strcmp(ifname, "lo") != 0)
            found = 1;
    }
    fclose(f);
    return found;
}

int net_get_ifaddr(const char *ifname, char *addr, int size)
{
    clear(addr, size);
    if (!addr || size <= 0 || !valid_ifname(ifname))
        return -1;
    char text[INET_ADDRSTRLEN];
    // A non-empty root selects the table file and the kernel is never asked.
    int rc = *nvr_root() ? table_ifaddr(ifname, text, sizeof text) : kernel_ifaddr(ifname, text, sizeof text);
    return rc == 0 ? put(addr, size, text) : -1;
}

int net_get_ipv6_ifaddr(int learned, const char *ifname, char *addr, int addr_size, char *prefix,
                        int prefix_size)
{
    clear(addr, addr_size);
    clear(prefix, prefix_size);
    if (!addr || addr_size <= 0 || !prefix || prefix_size <= 0 || !valid_ifname(ifname))
        return -1;
    FILE *f = fopen(nvr_path("/proc/net/if_inet6").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    int rc = -1;
    while (rc != 0 && fgets(line, sizeof line, f)) {
        char hex[64], name[32], text[INET6_ADDRSTRLEN];
        unsigned idx, plen, scope, flags;
        // Scope 0 keeps global addresses only; `learned` drops permanent (static) ones. The first
        // line that survives wins, in file order.
        if (sscanf(line, "%63s %x %x %x %x %31s", hex, &idx, &plen, &scope, &flags, name) != 6 ||
            strcmp(name, ifname) != 0 || scope != 0 || plen > 128 ||
            (flags & (ADDR_DADFAILED | ADDR_TENTATIVE)) != 0 || (learned && (flags & ADDR_PERMANENT) != 0) ||
            !hex_to_ipv6(hex, text, sizeof text))
            continue;
        char len[8];
        // The length is read as hex and written as decimal: "40" in the file becomes "64".
        snprintf(len, sizeof len, "%u", plen);
        put(addr, addr_size, text);
        put(prefix, prefix_size, len);
        rc = 0;
    }
    fclose(f);
    return rc;
}

int net_get_ipv6_gateway2(int any_route, const char *ifname, char *gateway, int size)
{
    clear(gateway, size);
    if (!gateway || size <= 0 || !valid_ifname(ifname))
        return -1;
    // One line per route: destination, its prefix, source, its prefix, next
    // hop, metric, references, use, flags, interface.
    FILE *f = fopen(nvr_path("/proc/net/ipv6_route").c_str(), "r");
    if (!f)
        return -1;
    char line[512];
    int rc = -1;
    while (rc != 0 && fgets(line, sizeof line, f)) {
        char dst[64], src[64], hop[64], name[32], text[INET6_ADDRSTRLEN];
        unsigned dlen, slen, metric, refs, use, flags;
        // A route whose next hop is all zeros has no gateway and is skipped before either mode is
        // considered.
        if (sscanf(line, "%63s %x %63s %x %63s %x %x %x %x %31s", dst, &dlen, src, &slen, hop, &metric, &refs,
                   &use, &flags, name) != 10 ||
            strcmp(name, ifname) != 0 || all_zero_hex(hop) || !hex_to_ipv6(hop, text, sizeof text))
            continue;
        // A default route is destination ::/0 with the gateway flag; with any_route 1 the first
        // route through the interface with a next hop is taken instead.
        bool is_default = dlen == 0 && all_zero_hex(dst) && (flags & ROUTE_GATEWAY) != 0;
        if (!any_route && !is_default)
            continue;
        put(gateway, size, text);
        rc = 0;
    }
    fclose(f);
    return rc;
}

int net_ifreq(const char *ifname, unsigned long request, struct ifreq *ifr)
{
    // A datagram socket is opened only to carry the ioctl and is closed on every path.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    memset(ifr, 0, sizeof *ifr);
    // "%.15s" keeps ifr_name terminated; the name is not otherwise checked here.
    snprintf(ifr->ifr_name, sizeof ifr->ifr_name, "%.15s", ifname);
    int rc = ioctl(s, request, ifr);
    close(s);
    return rc == 0 ? 0 : -1;
}

int net_get_hwaddr(const char *ifname, char *mac, int size)
{
    clear(mac, size);
    if (!mac || size <= 0 || !valid_ifname(ifname))
        return -1;
    std::string path = nvr_path((std::string("/sys/class/net/") + ifname + "/address").c_str());
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return -1;
    char line[64] = "";
    bool got = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    // The newline the kernel writes is stripped before the check.
    line[strcspn(line, "\r\n")] = '\0';
    // Pairs of hexadecimal digits joined by ':' and nothing else.
    size_t n = strlen(line);
    // "02:4b:7d:11:22:30" is 17 characters and 17 % 3 == 2; positions 2, 5, ... must be ':' and
    // the rest hex digits. A single pair such as "ab" also passes.
    bool ok = got && n >= 2 && n % 3 == 2;
    for (size_t i = 0; ok && i < n; i++)
        ok = (i % 3 == 2) ? line[i] == ':' : isxdigit(static_cast<unsigned char>(line[i])) != 0;
    return ok ? put(mac, size, line) : -1;
}

int read_mac_conf(char *mac, int size)
{
    clear(mac, size);
    if (!mac || size <= 0)
        return -1;
    // The boot loader programs the factory address into the first port.
    char hw[64];
    if (net_get_hwaddr("eth0", hw, sizeof hw) != 0)
        return -1;
    int n = 0;
    // Colons are dropped and digits upper-cased; at most size - 1 characters are copied, so a
    // short buffer keeps only the leading digits and still returns 0.
    for (const char *p = hw; *p && n < size - 1; p++)
        if (*p != ':')
            mac[n++] = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    mac[n] = '\0';
    return 0;
}
