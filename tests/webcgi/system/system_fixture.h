// Shared pieces of the system maintenance route tests: a fixture that runs
// webcgi in a fixed time zone with our qxprofile first on PATH and the
// English log texts installed, and builders for the log records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <json-c/json.h>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "system/system.h"

namespace systest {

using nvrtest::Buf;
using nvrtest::Bytes;
using nvrtest::CgiRequest;
using nvrtest::CgiResult;
using nvrtest::DaemonMsg;

// Central European time with its daylight saving rule: 2025-03-01 08:00:00
// there is 07:00:00 UTC, 2025-07-01 08:00:00 is 06:00:00 UTC.
constexpr char kTz[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr int32_t kMar1_0800 = 1740812400;
constexpr int32_t kJul1_0800 = 1751349600;

class SystemTest : public nvrtest::RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        setenv("TZ", kTz, 1);
        tzset();
        use_testbin();
        run_env["TZ"] = kTz;
        stand_in_link("qxprofile", QXPROFILE_BIN);
        root.write_file("/opt/app/trans/en.txt", nvrtest::read_host_file(TRANS_EN_FILE));
    }
};

// One log entry of a search page or an export file, at its offsets.
struct Entry {
    int32_t main_type = 4;
    int64_t sub_type = 0;
    int32_t time = 0;
    int32_t param = 900;
    int32_t remote = 1;
    int32_t chn = 0;
    std::string ip;
    std::string user;
    int32_t size = 0;
    Bytes detail;   // at most 512 bytes
};

inline Bytes entry_bytes(const Entry &e)
{
    Buf b(672);
    b.i32(0, e.main_type).u64(8, static_cast<uint64_t>(e.sub_type)).i32(20, e.time).i32(24, e.param);
    b.i32(28, e.remote).i32(32, e.chn).text(36, e.ip).text(82, e.user).i32(148, e.size);
    b.b.replace(152, e.detail.size(), e.detail);
    return b.b;
}

// Reply 8495: total, entries on the page, the entries (100 slots).
inline Bytes search_page(int32_t total, int32_t num, const std::vector<Entry> &entries)
{
    Buf b(67208);
    b.i32(0, total).i32(4, num);
    for (size_t i = 0; i < entries.size() && i < 100; i++)
        b.b.replace(8 + 672 * i, 672, entry_bytes(entries[i]));
    return b.b;
}

// The body of a JSON answer, parsed; released by the caller.
inline json_object *parse_answer(const CgiResult &r)
{
    const std::string head = "Content-type: application/json\r\n\r\n";
    if (r.out.compare(0, head.size(), head) != 0)
        return nullptr;
    return json_tokener_parse(r.out.c_str() + head.size());
}

} // namespace systest
