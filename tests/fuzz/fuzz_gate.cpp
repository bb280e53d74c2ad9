// The access gate's header parsing (the session cookie, Origin, Referer and
// Host) and its reading of the session file, on arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "gate/gate_parse.h"
#include "gate/sessions.h"
#include "nvr_root.h"

namespace {

// The next NUL-separated field of the input (headers can hold no NUL).
std::string field(const uint8_t *&p, const uint8_t *end)
{
    const uint8_t *start = p;
    while (p < end && *p)
        p++;
    std::string f(reinterpret_cast<const char *>(start), static_cast<size_t>(p - start));
    if (p < end)
        p++;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (fuzz_scratch_root(), true);
    (void)ready;
    if (size == 0)
        return 0;
    const uint8_t *p = data + 1;
    const uint8_t *end = data + size;

    if (data[0] & 1) {
        // A session file as anything on the RAM disk might have left it.
        std::string file = nvr_path(GATE_STATE_FILE);
        FILE *f = fopen(file.c_str(), "wb");
        if (!f)
            abort();
        fwrite(p, 1, static_cast<size_t>(end - p), f);
        fclose(f);
        GateState st;
        gate_state_read(&st);
        for (const GateSession &s : st.sessions)
            if (strlen(s.id) >= sizeof s.id || strlen(s.name) >= sizeof s.name || strlen(s.addr) >= sizeof s.addr)
                abort();
        gate_find_session(st, "12345678901234567890123456789012");
        gate_session_slot(st);
        return 0;
    }

    std::string cookie = field(p, end);
    std::string origin = field(p, end);
    std::string referer = field(p, end);
    std::string host = field(p, end);

    char id[GATE_SESSION_ID_DIGITS + 1];
    GateCookieResult r = gate_cookie_session(cookie.c_str(), id);
    if (r == GATE_COOKIE_OK) {
        if (strlen(id) != GATE_SESSION_ID_DIGITS || strspn(id, "0123456789") != GATE_SESSION_ID_DIGITS ||
            cookie.find(id) == std::string::npos)
            abort();
    } else if (id[0] != '\0') {
        abort();
    }

    char h[64];
    int port = 0;
    if (gate_origin_host(origin.c_str(), h, sizeof h, &port) && (port < 1 || port > 65535 || strlen(h) >= sizeof h))
        abort();
    if (gate_host_header(host.c_str(), 80, h, sizeof h, &port) && (port < 1 || port > 65535))
        abort();
    bool cross = gate_cross_site(origin.c_str(), referer.c_str(), host.c_str(), data[0] & 2);
    // Without either header nothing is cross-site; a page's own host never is.
    if (origin.empty() && referer.empty() && cross)
        abort();
    return 0;
}
