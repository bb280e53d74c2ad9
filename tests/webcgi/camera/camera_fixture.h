// Builders shared by the camera route tests. Daemon records are built here
// byte by byte at their documented offsets, independently of the program's
// own structs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"

namespace cameratest {

using nvrtest::Bytes;

// The camera change detail of the operation log (176 bytes).
inline Bytes change_detail(int32_t param, const std::string &ip, int32_t port, int32_t chn, const std::string &proto,
                           const std::string &transport, uint8_t sync)
{
    return nvrtest::Buf(176)
        .i32(0, param)
        .text(4, ip)
        .i32(68, port)
        .i32(72, chn)
        .text(140, proto)
        .text(156, transport)
        .u8(172, sync)
        .b;
}

// An operation-log request (4, sub, param, chn); with a detail, kind 111
// followed by the detail bytes, else no detail at all.
inline void expect_camera_log(const nvrtest::DaemonMsg &m, int64_t sub, int32_t param, int32_t chn,
                              const Bytes &detail = "")
{
    ASSERT_TRUE(nvrtest::oplog_is(m, 4, sub, param, chn));
    nvrtest::OpLog log = nvrtest::oplog_of(m);
    if (detail.empty()) {
        EXPECT_EQ(log.detail_size, 0);
        EXPECT_EQ(log.detail, Bytes(log.detail.size(), '\0'));
        return;
    }
    EXPECT_EQ(log.detail_size, static_cast<int32_t>(4 + detail.size()));
    EXPECT_EQ(log.detail.substr(0, 4), nvrtest::le32(111));
    EXPECT_EQ(nvrtest::hex(log.detail.substr(4, detail.size())), nvrtest::hex(detail));
    EXPECT_EQ(log.detail.substr(4 + detail.size()), Bytes(log.detail.size() - 4 - detail.size(), '\0'));
}

inline CameraRecord stored_camera(int32_t chn) { return nvrtest::read_stored(read_camera, chn); }

inline OsdRecord stored_osd(int32_t chn) { return nvrtest::read_stored(read_osd, chn); }

// A camera record with the fields a page shows.
inline CameraRecord camera(int32_t chn, const char *ip, int32_t port, int32_t model, int32_t transport,
                           int32_t sync)
{
    CameraRecord c;
    memset(&c, 0, sizeof c);
    c.id = chn;
    c.enable = 1;
    copy_text(c.ip_addr, ip);
    c.manage_port = port;
    c.model = model;
    c.transmit_protocol = transport;
    c.sync_time = sync;
    return c;
}

inline void store_osd_name(int32_t chn, const char *name)
{
    OsdRecord o;
    read_osd(CONFIG_DB_PATH, &o, chn);
    copy_text(o.name, name);
    write_osd(CONFIG_DB_PATH, &o);
}

using nvrtest::kJsonError;
using nvrtest::kTextError;

// The channel list that starts requests to several cameras: 64 ids, every
// unused entry -1.
inline Bytes channel_list(std::initializer_list<int32_t> chns)
{
    nvrtest::Buf b(256);
    for (size_t i = 0; i < 64; i++)
        b.i32(4 * i, -1);
    size_t i = 0;
    for (int32_t c : chns)
        b.i32(4 * i++, c);
    return b.b;
}

// The IPC common parameter record (392 bytes): channel at 0, page name at 4,
// http name at 68, key at 132, value at 260, 4 zero bytes at 388. Every
// pass-through test builds it here.
inline Bytes ipc_param(int32_t chn, const std::string &page, const std::string &http, const std::string &key,
                       const std::string &value)
{
    return nvrtest::Buf(392).i32(0, chn).text(4, page).text(68, http).text(132, key).text(260, value).b;
}

// A JSON text of key/value pairs in json-c's default form, for answers whose
// members come from a table: {"a": 1, "b": "x"} as '{ "a": 1, "b": "x" }'.
struct JsonMembers {
    std::string s;
    JsonMembers &num(const std::string &k, int64_t v)
    {
        s += (s.empty() ? "" : ", ") + std::string("\"") + k + "\": " + std::to_string(v);
        return *this;
    }
    JsonMembers &str(const std::string &k, const std::string &v)
    {
        s += (s.empty() ? "" : ", ") + std::string("\"") + k + "\": \"" + v + "\"";
        return *this;
    }
    JsonMembers &raw(const std::string &k, const std::string &v)
    {
        s += (s.empty() ? "" : ", ") + std::string("\"") + k + "\": " + v;
        return *this;
    }
    std::string obj() const { return s.empty() ? "{ }" : "{ " + s + " }"; }
};

} // namespace cameratest
