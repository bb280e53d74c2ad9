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

namespace recordtest {

using nvrtest::Bytes;
using nvrtest::DaemonMsg;

class RecordTest : public nvrtest::RouteTest {};

inline Bytes u64(uint64_t v)
{
    return Bytes(reinterpret_cast<const char *>(&v), 8);
}

inline RecordRecord stored_record(int32_t chn) { return nvrtest::read_stored(read_record, chn); }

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

inline CameraRecord stored_camera(int32_t chn) { return nvrtest::read_stored(read_camera, chn); }

inline Bytes channel_list(std::vector<int32_t> ids)
{
    RecordChannelList l;
    memset(&l, 0, sizeof l);
    for (int32_t id : ids)
        l.ids[l.count++] = id;
    return nvrtest::bytes_of(l);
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
