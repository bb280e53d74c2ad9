// Every route handler through the dispatcher: the input picks a route and
// gives its request text and the bytes the core daemon answers with.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dispatchreq/dispatchreq.h"
#include "fuzz_common.h"
#include "harness.h"
#include "intake/cgi.h"
#include "modules.h"

namespace {

std::vector<std::string> &routes()
{
    static std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        webcgi_register_modules();
        for (int i = 0; i < MAX_WEBREQ_COUNT; i++)
            if (const WebRes *row = WebResSlot(i))
                p.push_back(row->path);
        return p;
    }();
    return paths;
}

// "/6012" for 6012 when the table has it, else the route at that position.
const std::string &route_of(size_t pick)
{
    static std::vector<const std::string *> by_number = [] {
        std::vector<const std::string *> v(65536, nullptr);
        for (const std::string &p : routes())
            if (p.size() > 1 && p.size() <= 5 && p.find_first_not_of("0123456789", 1) == std::string::npos)
                v[static_cast<size_t>(std::stoul(p.substr(1)))] = &p;
        return v;
    }();
    if (pick < by_number.size() && by_number[pick])
        return *by_number[pick];
    return routes()[pick % routes().size()];
}

std::string g_reply;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A scratch root with a core daemon that answers every request with
    // bytes from the input. Both live as long as the process.
    static nvrtest::TestRoot *root = new nvrtest::TestRoot();
    static nvrtest::FakeDaemon *daemon = [] {
        auto *d = new nvrtest::FakeDaemon(*root);
        // Stop the daemon, then remove the root, when the fuzzer exits.
        atexit([] {
            delete daemon;
            delete root;
        });
        fuzz_quiet();
        d->reply_default([](int32_t code) {
            return std::vector<nvrtest::DaemonReply>{{code == 3109 ? 8103 : code + 5000, g_reply}};
        });
        return d;
    }();
    (void)daemon;
    if (size < 4 || routes().empty())
        return 0;
    // [route, 2 bytes little-endian][reply length][reply bytes][request text]
    // The two bytes name a numeric route by its number (6012 is "/6012"),
    // so a seed keeps its route as modules add theirs; any other value
    // picks by position, which reaches every route, named ones included.
    const size_t pick = data[0] | static_cast<size_t>(data[1]) << 8;
    const std::string &path = route_of(pick);
    data += 2;
    size -= 2;
    size_t rlen = data[0] < size - 1 ? data[0] : size - 1;
    g_reply.assign(reinterpret_cast<const char *>(data + 1), rlen);
    std::string req(reinterpret_cast<const char *>(data + 1 + rlen), size - 1 - rlen);
    req.resize(strnlen(req.c_str(), req.size()));
    if (req.size() > 30719)
        req.resize(30719);
    DispatchWebReq(path.c_str(), req.c_str());
    return 0;
}
