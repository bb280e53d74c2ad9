// Shared pieces of the recording route tests: a fixture whose store calls
// follow the test's root, and builders for the records and payloads the
// routes store and send.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "record/record.h"
#include "web_utils/oplog.h"

namespace recordtest {

using nvrtest::Bytes;
using nvrtest::DaemonMsg;

class RecordTest : public nvrtest::RouteTest {
protected:
    void SetUp() override { qxdb::close_all(); }
    void TearDown() override { qxdb::close_all(); }

    // The store file made a directory: every read and write fails.
    void break_store() { root.mkdirs(CONFIG_DB_PATH); }
};

inline std::vector<int32_t> codes_of(const std::vector<DaemonMsg> &msgs)
{
    std::vector<int32_t> codes;
    for (const DaemonMsg &m : msgs)
        codes.push_back(m.code);
    return codes;
}

inline Bytes u64(uint64_t v)
{
    return Bytes(reinterpret_cast<const char *>(&v), 8);
}

// An operation-log record of the recording pages (main 4, sub 204).
inline void expect_oplog(const DaemonMsg &m, int32_t param, int32_t chn)
{
    OpLogRecord log;
    memset(&log, 0, sizeof log);
    EXPECT_EQ(m.code, 3485);
    ASSERT_EQ(m.payload.size(), sizeof log);
    memcpy(&log, m.payload.data(), sizeof log);
    EXPECT_EQ(log.main_type, 4);
    EXPECT_EQ(log.sub_type, 204);
    EXPECT_EQ(log.param, param);
    EXPECT_EQ(log.chn, chn);
    EXPECT_EQ(log.remote, 1);
}

inline RecordRecord stored_record(int32_t chn)
{
    RecordRecord r;
    EXPECT_EQ(read_record(CONFIG_DB_PATH, &r, chn), 0);
    return r;
}

// A record whose daemon-owned bytes hold a pattern, to show they are kept.
inline RecordRecord record_with_reserved(int32_t chn, int32_t mode)
{
    RecordRecord r;
    memset(&r, 0, sizeof r);
    r.chnid = chn;
    r.mode = mode;
    memset(r.reserved8, 0xA5, sizeof r.reserved8);
    memset(r.reserved40, 0x5A, sizeof r.reserved40);
    memset(r.reserved68, 0x77, sizeof r.reserved68);
    return r;
}

inline CameraRecord camera(int32_t chn, int32_t enable, int32_t poe, int32_t model, int32_t anr, int32_t stream)
{
    CameraRecord c;
    memset(&c, 0, sizeof c);
    c.id = chn;
    c.enable = enable;
    c.poechannel = poe;
    c.model = model;
    c.anr = anr;
    c.record_stream = stream;
    copy_text(c.ip_addr, "192.168.1.10");
    return c;
}

inline CameraRecord stored_camera(int32_t chn)
{
    CameraRecord c;
    EXPECT_EQ(read_camera(CONFIG_DB_PATH, &c, chn), 0);
    return c;
}

inline Bytes channel_list(std::vector<int32_t> ids)
{
    RecordChannelList l;
    memset(&l, 0, sizeof l);
    for (int32_t id : ids)
        l.ids[l.count++] = id;
    return nvrtest::bytes_of(l);
}

// Every stored record of the recording pages and the cameras, as bytes, to
// show that a refused request wrote nothing.
inline Bytes store_snapshot()
{
    Bytes b;
    static HolidayRecord holidays[QXDB_MAX_HOLIDAYS];
    int32_t n = 0;
    read_holidays(CONFIG_DB_PATH, holidays, &n);
    b.append(reinterpret_cast<const char *>(holidays), sizeof(HolidayRecord) * static_cast<size_t>(n));
    static RecordRecord recs[QXDB_MAX_CHANNELS];
    read_records(CONFIG_DB_PATH, recs, &n);
    b += nvrtest::bytes_of(recs);
    static CameraRecord cams[QXDB_MAX_CHANNELS];
    read_cameras(CONFIG_DB_PATH, cams, &n);
    b.append(reinterpret_cast<const char *>(cams), sizeof(CameraRecord) * static_cast<size_t>(n));
    static RecordScheduleRecord s;
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++) {
        read_record_schedule(CONFIG_DB_PATH, &s, c);
        b += nvrtest::bytes_of(s);
    }
    return b;
}

// The body of a JSON answer, parsed; released by the caller.
inline json_object *parse_answer(const nvrtest::CgiResult &r)
{
    const std::string head = "Content-type: application/json\r\n\r\n";
    if (r.out.compare(0, head.size(), head) != 0)
        return nullptr;
    return json_tokener_parse(r.out.c_str() + head.size());
}

} // namespace recordtest
