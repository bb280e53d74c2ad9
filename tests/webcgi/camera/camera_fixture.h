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

inline CameraRecord stored_camera(int32_t chn)
{
    CameraRecord c;
    EXPECT_EQ(read_camera(CONFIG_DB_PATH, &c, chn), 0);
    return c;
}

inline OsdRecord stored_osd(int32_t chn)
{
    OsdRecord o;
    EXPECT_EQ(read_osd(CONFIG_DB_PATH, &o, chn), 0);
    return o;
}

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

const std::string kJsonError = nvrtest::json_answer("{status:\"CGI ERROR\"}");

} // namespace cameratest
