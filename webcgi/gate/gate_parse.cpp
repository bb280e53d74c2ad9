/*
 * Parses the request texts the gate judges. It scans a Cookie header for exactly one well-formed
 * "sessionId" item. It also turns an Origin or Referer URL and a Host header into a lowered host
 * and a port through one shared splitter, so that gate_cross_site can compare the two pairs. Each
 * function reads only its arguments and writes only its out-parameters.
 */
#include "gate/gate_parse.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// Copies [b, e) lowered into out; false when it does not fit or is empty.
bool copy_lower(const char *b, const char *e, char *out, size_t size)
{
    size_t n = static_cast<size_t>(e - b);
    // The n >= size test keeps a byte free for the terminator, so a 256-byte buffer takes at most
    // 255 characters, and an empty host is refused here.
    if (n == 0 || n >= size)
        return false;
    for (size_t i = 0; i < n; i++)
        out[i] = static_cast<char>(tolower(static_cast<unsigned char>(b[i])));
    out[n] = '\0';
    return true;
}

// "h", "h:80", "[v6]", "[v6]:80" in [b, e).
bool split_host_port(const char *b, const char *e, int default_port, char *host, size_t size, int *port)
{
    const char *host_end;
    const char *colon = nullptr;
    // A bracketed host keeps its brackets, so "[::1]:8080" gives "[::1]" and 8080; any byte after
    // ']' other than ':' fails.
    if (b < e && *b == '[') {
        const char *close = static_cast<const char *>(memchr(b, ']', static_cast<size_t>(e - b)));
        if (!close)
            return false;
        host_end = close + 1;
        if (host_end < e) {
            if (*host_end != ':')
                return false;
            colon = host_end;
        }
    } else {
        // Only the first colon splits, so "h:80:1" leaves "80:1" as port text, which the digit
        // loop then refuses.
        colon = static_cast<const char *>(memchr(b, ':', static_cast<size_t>(e - b)));
        host_end = colon ? colon : e;
    }
    // A host holding '@', a blank or a control byte is refused, so such text never compares equal
    // to a Host.
    for (const char *p = b; p < host_end; p++)
        if (*p == '@' || is_space(*p) || static_cast<unsigned char>(*p) < 0x20)
            return false;
    if (!copy_lower(b, host_end, host, size))
        return false;
    if (!colon) {
        *port = default_port;
        return true;
    }
    const char *d = colon + 1;
    // The port takes 1 to 5 digits, so v stays within int before the range check: "h:" and
    // "h:99999" fail, while "h:080" gives 80.
    if (d == e || e - d > 5)
        return false;
    int v = 0;
    for (; d < e; d++) {
        if (!isdigit(static_cast<unsigned char>(*d)))
            return false;
        v = v * 10 + (*d - '0');
    }
    if (v == 0 || v > 65535)
        return false;
    *port = v;
    return true;
}

} // namespace

GateCookieResult gate_cookie_session(const char *cookie, char (&id)[GATE_SESSION_ID_DIGITS + 1])
{
    static const char kName[] = "sessionId";
    const size_t name_len = sizeof kName - 1;
    id[0] = '\0';
    if (!cookie)
        return GATE_COOKIE_NONE;
    int found = 0;
    bool good = false;
    const char *p = cookie;
    while (*p) {
        // The scan moves p past each item before any continue, so every pass of the loop advances
        // through the header.
        while (*p == ';' || is_space(*p))
            p++;
        const char *item = p;
        const char *end = item + strcspn(item, ";");
        p = end;
        const char *eq = static_cast<const char *>(memchr(item, '=', static_cast<size_t>(end - item)));
        if (!eq)
            continue;
        // Blanks before '=' are trimmed, and the name must match "sessionId" exactly, case
        // included.
        const char *name_end = eq;
        while (name_end > item && is_space(name_end[-1]))
            name_end--;
        if (static_cast<size_t>(name_end - item) != name_len || memcmp(item, kName, name_len) != 0)
            continue;
        // Two ids in one request: which one the browser meant cannot be
        // told, so neither is taken.
        if (++found > 1) {
            id[0] = '\0';
            return GATE_COOKIE_BAD;
        }
        const char *v = eq + 1;
        const char *ve = end;
        while (v < ve && is_space(*v))
            v++;
        while (ve > v && is_space(ve[-1]))
            ve--;
        // One pair of surrounding double quotes is dropped before the 32 digits are checked.
        if (ve - v >= 2 && *v == '"' && ve[-1] == '"') {
            v++;
            ve--;
        }
        good = ve - v == GATE_SESSION_ID_DIGITS;
        for (const char *d = v; good && d < ve; d++)
            good = *d >= '0' && *d <= '9';
        if (good) {
            memcpy(id, v, GATE_SESSION_ID_DIGITS);
            id[GATE_SESSION_ID_DIGITS] = '\0';
        }
    }
    if (found == 0)
        return GATE_COOKIE_NONE;
    // A "sessionId" item whose value is not 32 digits gives BAD rather than NONE.
    if (!good) {
        id[0] = '\0';
        return GATE_COOKIE_BAD;
    }
    return GATE_COOKIE_OK;
}

bool gate_origin_host(const char *origin, char *host, size_t host_size, int *port)
{
    if (!origin)
        return false;
    // The scheme before "://" must be http or https, in any case; "null" has no "://" and fails.
    const char *sep = strstr(origin, "://");
    if (!sep)
        return false;
    int default_port;
    size_t scheme_len = static_cast<size_t>(sep - origin);
    if (scheme_len == 4 && strncasecmp(origin, "http", 4) == 0)
        default_port = 80;
    else if (scheme_len == 5 && strncasecmp(origin, "https", 5) == 0)
        default_port = 443;
    else
        return false;
    const char *b = sep + 3;
    const char *e = b + strcspn(b, "/?#");
    return split_host_port(b, e, default_port, host, host_size, port);
}

bool gate_host_header(const char *host_header, int default_port, char *host, size_t host_size, int *port)
{
    if (!host_header)
        return false;
    return split_host_port(host_header, host_header + strlen(host_header), default_port, host, host_size, port);
}

bool gate_cross_site(const char *origin, const char *referer, const char *host_header, bool https)
{
    // A non-empty Origin wins, and Referer is used only when Origin is absent or empty.
    const char *from = origin && *origin ? origin : referer;
    if (!from || !*from)
        return false; // a script or a tool: judged by its session alone
    char src[256], dst[256];
    int src_port = 0, dst_port = 0;
    if (!gate_origin_host(from, src, sizeof src, &src_port))
        return true; // "null" and the unreadable name no host of ours
    if (!gate_host_header(host_header, https ? 443 : 80, dst, sizeof dst, &dst_port))
        return true;
    return strcmp(src, dst) != 0 || src_port != dst_port;
}
