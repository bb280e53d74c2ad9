// Status pages: interfaces and throughput ("/8000", "/8001"), camera
// channels ("/8002"), alarm states ("/8003"), the ping ("/8004"), memory
// ("/8008"), support flags ("/8009"), disk groups ("/8010") and online
// users ("/8011").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

using namespace nvrtest;

namespace {


// Fixture for the status pages. Its helpers seed camera and name records into the config store,
// check that a page sent exactly one daemon request, and count the items of an array in a JSON
// answer.
class StatusTest : public RouteTest {
protected:
    // Writes two records keyed by the same channel: a camera record with the id, enable flag and
    // address, and an OSD record with the name. The pages show the name and address from these
    // stored records. Because the ASSERT_EQs sit in a void helper, a failed write ends only this
    // helper, not the calling test.
    static void store_camera(int32_t chn, const char *ip, int32_t enable, const char *name)
    {
        CameraRecord c;
        // Zeroed first so every field not set below, including the unused bytes of the text
        // fields, reads as zero.
        memset(&c, 0, sizeof c);
        c.id = chn;
        c.enable = enable;
        copy_text(c.ip_addr, ip);
        ASSERT_EQ(write_camera(CONFIG_DB_PATH, &c), 0);
        OsdRecord o;
        memset(&o, 0, sizeof o);
        o.chnid = chn;
        copy_text(o.name, name);
        ASSERT_EQ(write_osd(CONFIG_DB_PATH, &o), 0);
    }

    // The request went out once, without payload.
    static void expect_asked(const CgiResult &r, int32_t code)
    {
        // ASSERT, not EXPECT: when the list is not exactly one request, the helper returns before
        // indexing requests[0] below.
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{code}));
        EXPECT_EQ(r.requests[0].payload, "");
    }

    // Number of items of an array member of a JSON answer (-1 when none).
    static int array_len(const CgiResult &r, const char *key)
    {
        // Any answer that does not start with this JSON header, such as the text error, gives -1.
        const std::string head = "Content-type: application/json\r\n\r\n";
        if (r.out.compare(0, head.size(), head) != 0)
            return -1;
        // A parse failure leaves o NULL, so n stays -1. json_object_put accepts NULL.
        json_object *o = json_tokener_parse(r.out.c_str() + head.size());
        json_object *a = nullptr;
        int n = -1;
        // With a key, that member must exist and be an array. With no key, the whole answer must
        // be an array, the shape /8011 answers with.
        if (o && key && json_object_object_get_ex(o, key, &a) && json_object_is_type(a, json_type_array))
            n = static_cast<int>(json_object_array_length(a));
        else if (o && !key && json_object_is_type(o, json_type_array))
            n = static_cast<int>(json_object_array_length(o));
        json_object_put(o);
        return n;
    }
};

// ---- Interfaces, throughput, memory ------------------------------------------------

Bytes netif(const std::string &name, int32_t id, const std::string &ip, uint8_t ip6mode, const std::string &ip6)
{
    // One 320-byte interface record. The name is at 0 and the id at 12, so the name field is 12
    // bytes. After it come state, speedMode, duplex, enable and dhcpEnable as int32 at 16 to 32,
    // in the order netif_json prints them. Next are the IPv4 text fields every 24 bytes from 36,
    // mtu at 180, the IPv6 mode byte at 184, the IPv6 address at 185, the prefix at 252 and the
    // IPv6 gateway at 256.
    Buf b(320);
    b.text(0, name).i32(12, id).i32(16, 1).i32(20, 2).i32(24, 1).i32(28, 1).i32(32, 0);
    b.text(36, ip).text(60, "02:4b:7d:11:22:30").text(84, "8.8.8.8").text(108, "8.8.4.4");
    b.text(132, "192.168.1.1").text(156, "255.255.255.0").i32(180, 1500).u8(184, ip6mode);
    b.text(185, ip6).i32(252, 64).text(256, "fe80::1");
    return b.b;
}

// The JSON the page prints for one record built by netif, with the same fixed values, in the same
// field order and spacing.
std::string netif_json(const std::string &name, int32_t id, const std::string &ip, int ip6mode,
                       const std::string &ip6)
{
    return "{ \"ifname\": \"" + name + "\", \"id\": " + std::to_string(id) +
           ", \"state\": 1, \"speedMode\": 2, \"duplex\": 1, \"enable\": 1, \"dhcpEnable\": 0, \"ipAddr\": \"" + ip +
           "\", \"MAC\": \"02:4b:7d:11:22:30\", \"primaryDNS\": \"8.8.8.8\", \"secondDNS\": \"8.8.4.4\", "
           "\"gateway\": \"192.168.1.1\", \"netmask\": \"255.255.255.0\", \"mtu\": 1500, \"ip6mode\": " +
           std::to_string(ip6mode) + ", \"ip6address\": \"" + ip6 + "\", \"ip6prefix\": 64, \"ip6gateway\": \"fe80::1\" }";
}

TEST_F(StatusTest, InterfacesInReplyOrder)
{
    // Twelve characters leave no terminator before the id at offset 12. The expected name is
    // exactly these 12 characters, with none of the id's bytes.
    const std::string full_name(12, 'n');  // fills its field: read within it
    struct Case {
        Bytes reply;
        std::string want;
    } cases[] = {
        {netif("eth1", 1, "10.0.0.5", 0, "") + netif("eth0", 0, "192.168.1.10", 200, "2001:db8::10"),
         json_answer("{ \"netif\": [ " + netif_json("eth1", 1, "10.0.0.5", 0, "") + ", " +
                     netif_json("eth0", 0, "192.168.1.10", 200, "2001:db8::10") + " ] }")},
        // A record cut short is not read.
        {netif(full_name, 0, "192.168.1.10", 1, "") + Bytes(319, 'x'),
         json_answer("{ \"netif\": [ " + netif_json(full_name, 0, "192.168.1.10", 1, "") + " ] }")},
        {Bytes(319, 'x'), kJsonError},
        {"", kJsonError},
    };
    // The first case checks that records come out in reply order: eth1 before eth0. 320 + 319
    // bytes yields one entry. A reply of only 319 bytes, or an empty reply, has no whole record
    // and gives the JSON error.
    for (const Case &c : cases) {
        daemon.reply(3301, c.reply);
        CgiResult r = get("/8000");
        EXPECT_EQ(r.out, c.want) << c.reply.size();
        expect_asked(r, 3301);
    }
}

// 70 full records are sent, but the answer's array holds only the first 64.
TEST_F(StatusTest, ListRepliesStopAtSixtyFourEntries)
{
    Bytes many;
    for (int i = 0; i < 70; i++)
        many += netif("eth" + std::to_string(i), i, "10.0.0.1", 0, "");
    daemon.reply(3301, many);
    EXPECT_EQ(array_len(get("/8000"), "netif"), 64);
}

TEST_F(StatusTest, ThroughputAndMemory)
{
    // 24-byte throughput records: the name at 0, Rx at 12, Tx at 16 and the id at 20. eth1's Rx of
    // -1 is passed through as -1, not clamped.
    Bytes speeds = Buf(24).text(0, "eth0").i32(12, 1200).i32(16, 340).i32(20, 0).b +
                   Buf(24).text(0, "eth1").i32(12, -1).i32(16, 0).i32(20, 1).b;
    struct Case {
        const char *path;
        int32_t code;
        Bytes reply;
        std::string want;
    } cases[] = {
        {"/8001", 3302, speeds,
         json_answer("{ \"netif\": [ { \"id\": 0, \"ifname\": \"eth0\", \"RxSpeed\": 1200, \"TxSpeed\": 340 }, "
                     "{ \"id\": 1, \"ifname\": \"eth1\", \"RxSpeed\": -1, \"TxSpeed\": 0 } ] }")},
        {"/8001", 3302, speeds.substr(0, 23), kJsonError},
        {"/8008", 3306, Buf(12).i32(0, 262144).i32(4, 100000).i32(8, 162144).b,
         json_answer("{ \"total\": 262144, \"free\": 100000, \"used\": 162144 }")},
        {"/8008", 3306, Buf(16).i32(0, 1).i32(4, 2).i32(8, 3).i32(12, 4).b,
         json_answer("{ \"total\": 1, \"free\": 2, \"used\": 3 }")},
        {"/8008", 3306, Buf(11).b, kJsonError},
    };
    // /8001 with 23 bytes is one byte short of a record and gives the error. /8008 reads total,
    // free and used from the first 12 bytes. With 16 bytes the fourth word is ignored, and with 11
    // bytes the page answers the error.
    for (const Case &c : cases) {
        daemon.reply(c.code, c.reply);
        CgiResult r = get(c.path);
        EXPECT_EQ(r.out, c.want) << c.path << " " << c.reply.size();
        expect_asked(r, c.code);
    }
}

TEST_F(StatusTest, NoReplyAnswersTheJsonError)
{
    struct Case {
        const char *path;
        int32_t code;
    } cases[] = {{"/8000", 3301}, {"/8001", 3302}, {"/8002", 3300}, {"/8003", 3305},
                 {"/8008", 3306}, {"/8009", 3263}, {"/8011", 1719}};
    // No reply is queued for these codes. Each page still sends its one request, without payload,
    // and answers the JSON error.
    for (const Case &c : cases) {
        CgiResult r = get(c.path);
        EXPECT_EQ(r.out, kJsonError) << c.path;
        expect_asked(r, c.code);
    }
}

TEST_F(StatusTest, PingAnswersNothing)
{
    // /8004 writes nothing and exits with status 0. no_trace compares the state afterwards against
    // this snapshot.
    Trace before = trace();
    CgiResult r = post("/8004", R"({"chn":1})");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(no_trace(before, r));
}

// ---- Camera channels --------------------------------------------------------------

Bytes ipc(int32_t chn, int32_t record_on, int32_t alarm_on, int32_t base)
{
    // Two streams, main (s=0) and sub (s=1), of six int32 words each, at 24*s+4*w, holding
    // base+10*s+w. recordOn is at 48, alarmOn at 52 and the channel at 56. With base 1000, main
    // runs from width 1000 to connectStatus 1005 and sub from 1010 to 1015.
    Buf b(64);
    for (int s = 0; s < 2; s++)
        for (int w = 0; w < 6; w++)
            b.i32(24 * s + 4 * w, base + 10 * s + w);
    return b.i32(48, record_on).i32(52, alarm_on).i32(56, chn).b;
}

std::string stream_json(int32_t base)
{
    // Word w of a stream maps to width, height, framerate, bitrate, connection and connectStatus,
    // in that order.
    auto n = [&](int w) { return std::to_string(base + w); };
    return "{ \"res\": { \"width\": " + n(0) + ", \"height\": " + n(1) + " }, \"framerate\": " + n(2) +
           ", \"bitrate\": " + n(3) + ", \"connection\": " + n(4) + ", \"connectStatus\": " + n(5) + " }";
}

// A stream with no record gives "--" for each field and has no connectStatus member.
const std::string kNoStream = R"({ "res": "--", "framerate": "--", "bitrate": "--", "connection": "--" })";

std::string ipc_json(int chn, const std::string &name, int enable, const std::string &ip, const std::string &live)
{
    return "{ \"id\": " + std::to_string(chn) + ", \"name\": \"" + name + "\", \"enable\": " +
           std::to_string(enable) + ", \"ipAddr\": \"" + ip + "\", " + live + " }";
}

std::string live(int record_on, int alarm_on, int32_t base)
{
    return "\"recordOn\": " + std::to_string(record_on) + ", \"alarmOn\": " + std::to_string(alarm_on) +
           ", \"main\": " + stream_json(base) + ", \"sub\": " + stream_json(base + 10);
}

// The live part of a channel that has no record in the reply.
const std::string kNoLive = "\"recordOn\": \"--\", \"alarmOn\": \"--\", \"main\": " + kNoStream +
                            ", \"sub\": " + kNoStream;

TEST_F(StatusTest, CameraChannelsTakeTheRecordsInChannelOrder)
{
    // The number of entries comes from "max_cameras": four here.
    set_param_int(CONFIG_DB_PATH, "max_cameras", 4);
    store_camera(0, "10.0.0.100", 1, "Gate");
    store_camera(1, "", 0, "Hall");
    store_camera(2, "10.0.0.102", 1, "Yard");
    // Channel 3 never stored: empty name, no address.
    struct Case {
        std::string what;
        Bytes reply;
        std::vector<std::string> live;
    } cases[] = {
        {"records for 0 and 2", ipc(0, 1, 0, 1000) + ipc(2, 0, 1, 2000), {live(1, 0, 1000), kNoLive, live(0, 1, 2000), kNoLive}},
        {"no records", "", {kNoLive, kNoLive, kNoLive, kNoLive}},
        // Out of order: channel 0's record is never reached once 2 is next.
        {"out of order", ipc(2, 1, 1, 2000) + ipc(0, 1, 1, 1000), {kNoLive, kNoLive, live(1, 1, 2000), kNoLive}},
        // Channels past "max_cameras" and a record cut short are not shown.
        {"beyond and cut", ipc(1, 1, 1, 100) + ipc(9, 1, 1, 900) + ipc(3, 1, 1, 300).substr(0, 60),
         {kNoLive, live(1, 1, 100), kNoLive, kNoLive}},
    };
    for (const Case &c : cases) {
        daemon.reply(3300, c.reply);
        CgiResult r = get("/8002");
        // Channel 1 has an empty stored address and shows "--". Unstored channel 3 shows an empty
        // name, enable 0 and "--". Name, enable and address come from the store in every case,
        // whatever the reply holds.
        std::string want = "{ \"IPC\": [ " + ipc_json(0, "Gate", 1, "10.0.0.100", c.live[0]) + ", " +
                           ipc_json(1, "Hall", 0, "--", c.live[1]) + ", " +
                           ipc_json(2, "Yard", 1, "10.0.0.102", c.live[2]) + ", " +
                           ipc_json(3, "", 0, "--", c.live[3]) + " ] }";
        EXPECT_EQ(r.out, json_answer(want)) << c.what;
        expect_asked(r, 3300);
    }
}

TEST_F(StatusTest, CameraChannelsStayWithinSixtyFour)
{
    // 200 is capped at 64 entries. Channel 63's record still matches the last entry, which has no
    // stored camera, so its name is empty and its address is "--".
    set_param_int(CONFIG_DB_PATH, "max_cameras", 200);
    daemon.reply(3300, ipc(63, 1, 1, 5));
    CgiResult r = get("/8002");
    EXPECT_EQ(array_len(r, "IPC"), 64);
    EXPECT_NE(r.out.find("\"id\": 63, \"name\": \"\", \"enable\": 0, \"ipAddr\": \"--\", " + live(1, 1, 5)),
              std::string::npos);
}

TEST_F(StatusTest, StoreFailureAnswersTheJsonError)
{
    break_store();
    // After break_store, each store-backed page answers the JSON error. A reply is queued before
    // every request, so /8002 and /8003 cannot fail for lack of one.
    for (const char *path : {"/8002", "/8003", "/8010"}) {
        daemon.reply(3300, ipc(0, 1, 1, 5));
        daemon.reply(3305, Bytes(696, '\0'));
        CgiResult r = get(path);
        EXPECT_EQ(r.out, kJsonError) << path;
    }
}

// ---- Alarm states -------------------------------------------------------------------

TEST_F(StatusTest, AlarmStatesOfChannelsInputsAndOutputs)
{
    // Two cameras, two alarm inputs and one alarm output give the entry counts of the three arrays
    // in the answer.
    set_param_int(CONFIG_DB_PATH, "max_cameras", 2);
    set_param_int(CONFIG_DB_PATH, "alarm_in", 2);
    set_param_int(CONFIG_DB_PATH, "alarm_out", 1);
    store_camera(0, "", 1, "Gate");
    store_camera(1, "10.0.0.101", 1, "Hall");
    AlarmChnInNameRecord in_name;
    memset(&in_name, 0, sizeof in_name);
    in_name.chnid = 1;
    in_name.index = 3;
    copy_text(in_name.name, "Door");
    // Input name index 3 on channel 1 shows up as camera 1's AlarmInName3.
    ASSERT_EQ(write_alarm_chnIn_event_name(CONFIG_DB_PATH, &in_name), 0);
    AlarmChnOutNameRecord out_name;
    memset(&out_name, 0, sizeof out_name);
    out_name.chnid = 1;
    out_name.index = 1;
    out_name.delay_time = 15;
    copy_text(out_name.name, "Siren");
    // Output name index 1 with delay 15 shows up as camera 1's AlarmOutName1 and AlarmOutDelay1.
    ASSERT_EQ(write_alarm_chnOut_event_name(CONFIG_DB_PATH, &out_name), 0);
    AlarmInRecord in;
    memset(&in, 0, sizeof in);
    in.id = 1;
    in.type = 1;
    copy_text(in.name, "Window");
    ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &in), 0);
    AlarmOutRecord out;
    memset(&out, 0, sizeof out);
    out.id = 0;
    out.type = 1;
    out.hold_time = 30;
    copy_text(out.name, "Bell");
    // Stored output 0 gives alarmOut[0] its name, type 1 and duration 30, the hold time.
    ASSERT_EQ(write_alarm_out(CONFIG_DB_PATH, &out), 0);

    // Channel 1 has every mask bit; channel 0 only motion and "exiting".
    Buf a(696);
    // Per the comment above, a mask of 2 marks channel 1 only and 3 marks both channels. So
    // videoloss (at 0) is on for channel 1 and motion (at 8) for both. In each eight-word event
    // list, only exiting (e == 1) holds 3.
    a.u64(0, 2).u64(8, 3).i32(16, 1).i32(20, 2);
    for (int e = 0; e < 8; e++)
        a.u64(24 + 8 * e, e == 1 ? 3 : 2);
    // These four words become "in" and "out" per camera: camera 0 gets 5 and 6, camera 1 gets 7
    // and 8.
    a.i32(88, 5).i32(92, 6).i32(96, 7).i32(100, 8);
    for (int k = 0; k < 4; k++)
        a.u64(600 + 8 * k, 2).u64(648 + 8 * k, 2);
    for (int k = 0; k < 2; k++)
        a.u64(632 + 8 * k, 2).u64(680 + 8 * k, 2);
    daemon.reply(3305, a.b);
    CgiResult r = get("/8003");
    expect_asked(r, 3305);

    // `on` stands for channel 1's bit. It drives videoloss, every event but exiting, and the type
    // and state of all four inputs and both outputs. Each camera entry lists four inputs and two
    // outputs, whatever "alarm_in" and "alarm_out" say.
    auto camera = [](int chn, const std::string &name, const std::string &ip, int on, int motion, int exiting,
                     int in, int out, const std::string &in3, const std::string &out1, int delay1) {
        std::string s = "{ \"id\": " + std::to_string(chn) + ", \"name\": \"" + name + "\", \"ipAddr\": \"" + ip +
                        "\", \"videolossOn\": " + std::to_string(on) + ", \"motionOn\": " + std::to_string(motion) +
                        ", \"ioOn\": 1";
        const char *keys[] = {"entrance", "exiting", "advancedMotion", "tampering",
                              "lineCrossing", "loitering", "humanDetection", "objectleftremove"};
        for (int e = 0; e < 8; e++)
            s += ", \"" + std::string(keys[e]) + "\": " + std::to_string(e == 1 ? exiting : on);
        s += ", \"in\": " + std::to_string(in) + ", \"out\": " + std::to_string(out);
        for (int k = 0; k < 4; k++) {
            std::string n = std::to_string(k);
            s += ", \"AlarmInName" + n + "\": \"" + (k == 3 ? in3 : "") + "\", \"AlarmInType" + n +
                 "\": " + std::to_string(on) + ", \"AlarmInState" + n + "\": " + std::to_string(on);
            if (k < 2)
                s += ", \"AlarmOutName" + n + "\": \"" + (k == 1 ? out1 : "") + "\", \"AlarmOutDelay" + n +
                     "\": " + std::to_string(k == 1 ? delay1 : 0) + ", \"AlarmOutType" + n +
                     "\": " + std::to_string(on) + ", \"AlarmOutState" + n + "\": " + std::to_string(on);
        }
        return s + " }";
    };
    // Camera 0's empty address stays "" on this page, where /8002 would print "--".
    std::string want = "{ \"cameras\": [ " + camera(0, "Gate", "", 0, 1, 1, 5, 6, "", "", 0) + ", " +
                       camera(1, "Hall", "10.0.0.101", 1, 1, 1, 7, 8, "Door", "Siren", 15) +
                       " ], \"alarmIn\": [ { \"id\": 0, \"name\": \"\", \"type\": 0, \"state\": 0 }, "
                       "{ \"id\": 1, \"name\": \"Window\", \"type\": 1, \"state\": 1 } ], "
                       "\"alarmOut\": [ { \"id\": 0, \"name\": \"Bell\", \"type\": 1, \"duration\": 30, \"state\": 1 } ] }";
    EXPECT_EQ(r.out, json_answer(want));
}

TEST_F(StatusTest, AlarmPageCountsAreBounded)
{
    struct Case {
        int32_t cameras, ins, outs;
        int want_cameras, want_ins, want_outs;
    } cases[] = {
        {-1, -5, -2, 0, 0, 0},
        {100, 40, 9, 64, 16, 4},
    };
    // Negative counts give empty arrays. 100, 40 and 9 are capped at 64 cameras, 16 inputs and 4
    // outputs.
    for (const Case &c : cases) {
        set_param_int(CONFIG_DB_PATH, "max_cameras", c.cameras);
        set_param_int(CONFIG_DB_PATH, "alarm_in", c.ins);
        set_param_int(CONFIG_DB_PATH, "alarm_out", c.outs);
        daemon.reply(3305, Bytes(696, '\xff'));
        CgiResult r = get("/8003");
        EXPECT_EQ(array_len(r, "cameras"), c.want_cameras) << c.cameras;
        EXPECT_EQ(array_len(r, "alarmIn"), c.want_ins) << c.ins;
        EXPECT_EQ(array_len(r, "alarmOut"), c.want_outs) << c.outs;
    }
    // Defaults: 32 cameras, 16 inputs, 4 outputs; a short record is no reply.
    qxdb::close_all();
    // The store handles are closed before the file is removed, so the next request runs without a
    // config store.
    std::remove(root.path(CONFIG_DB_PATH).c_str());
    daemon.reply(3305, Bytes(696, '\0'));
    CgiResult r = get("/8003");
    EXPECT_EQ(array_len(r, "cameras"), 32);
    EXPECT_EQ(array_len(r, "alarmIn"), 16);
    EXPECT_EQ(array_len(r, "alarmOut"), 4);
    // 695 bytes is one short of the 696-byte record, so the page answers the error.
    daemon.reply(3305, Bytes(695, '\0'));
    EXPECT_EQ(get("/8003").out, kJsonError);
}

// ---- Support flags ---------------------------------------------------------------------

Bytes support(const std::vector<std::pair<int32_t, int32_t>> &entries)
{
    // One 44-byte entry per pair: the index at 0, the support value at 4 and the type at 8.
    Bytes b;
    for (size_t i = 0; i < entries.size(); i++)
        b += Buf(44).i32(0, static_cast<int32_t>(i)).i32(4, entries[i].first).i32(8, entries[i].second).b;
    return b;
}

// Only a support value of 1 prints '1'. Only types 1 and 2 print as themselves; any other type
// prints '0'. So (2,3) gives '0','0' and (1,-1) gives '1','0'. 66 entries give 64 characters, and
// channels with no entry print '0'.
TEST_F(StatusTest, SupportFlagsOneCharacterPerChannel)
{
    std::vector<std::pair<int32_t, int32_t>> all;
    for (int i = 0; i < 66; i++)
        all.push_back({i % 2, i % 4});
    std::string all_support, all_type;
    for (int i = 0; i < 64; i++) {
        all_support += i % 2 ? '1' : '0';
        all_type += "0120"[i % 4];
    }
    struct Case {
        Bytes reply;
        std::string support, type;
    } cases[] = {
        {support({{1, 1}, {0, 2}, {2, 3}, {1, -1}}), "1001" + std::string(60, '0'), "1200" + std::string(60, '0')},
        // A partial entry is not read; entries past 64 are not either.
        {support({{1, 2}}) + Bytes(43, '\x01'), "1" + std::string(63, '0'), "2" + std::string(63, '0')},
        {support(all), all_support, all_type},
    };
    for (const Case &c : cases) {
        daemon.reply(3263, c.reply);
        CgiResult r = get("/8009");
        EXPECT_EQ(r.out, json_answer("{ \"support\": \"" + c.support + "\", \"type\": \"" + c.type + "\" }"));
        expect_asked(r, 3263);
    }
    // 43 bytes holds no whole entry, so the page answers the error.
    daemon.reply(3263, Bytes(43, '\x01'));
    EXPECT_EQ(get("/8009").out, kJsonError);
}

// ---- Disk groups -------------------------------------------------------------------------

TEST_F(StatusTest, DiskGroupsFromTheStoreAlone)
{
    set_param_int(CONFIG_DB_PATH, "max_cameras", 16);
    // "group_mode" is echoed as "group_enable". "max_cameras" is echoed as "max_chan", and the
    // channel strings come from the stored groups.
    set_param_int(CONFIG_DB_PATH, "group_mode", 1);
    const std::pair<int32_t, std::string> groups[] = {{0, "1100"}, {15, std::string(64, '1')}};
    for (const auto &g : groups) {
        DiskGroupRecord rec;
        memset(&rec, 0, sizeof rec);
        rec.group = g.first;
        copy_text(rec.channels, g.second.c_str());
        ASSERT_EQ(write_group(CONFIG_DB_PATH, &rec), 0);
    }
    struct {
        int32_t slot, enable, group;
    } disks[] = {{1, 1, 0}, {3, 1, 15}, {4, 0, 5}, {36, 1, 2}, {0, 1, 7}};
    // Disk entries cover slots 1 to 36. An enabled disk shows its group plus one and any other
    // slot shows 0. So slot 1 (group 0) gives 1, slot 3 (group 15) gives 16 and slot 36 (group 2)
    // gives 3. Disabled slot 4 and slot 0 do not show.
    for (const auto &d : disks) {
        DiskRecord rec;
        memset(&rec, 0, sizeof rec);
        rec.slot = d.slot;
        rec.enable = d.enable;
        rec.group = d.group;
        ASSERT_EQ(write_disk(CONFIG_DB_PATH, &rec), 0);
    }
    CgiResult r = get("/8010");
    std::string channels = "\"1100\"";
    // There are sixteen group strings, 0 to 15. Groups with no stored record print "".
    for (int g = 1; g < 15; g++)
        channels += ", \"\"";
    channels += ", \"" + std::string(64, '1') + "\"";
    std::string disk = "1, 0, 16";
    for (int s = 4; s <= 35; s++)
        disk += ", 0";
    disk += ", 3";
    EXPECT_EQ(r.out, json_answer("{ \"channel\": [ " + channels + " ], \"disk\": [ " + disk +
                                 " ], \"max_chan\": 16, \"group_enable\": 1 }"));
    // This page is built from the store alone, without any daemon request.
    EXPECT_TRUE(r.requests.empty());
}

// ---- Online users ---------------------------------------------------------------------------

Bytes user(const std::string &name, int32_t level, const std::string &ip, const std::string &time)
{
    // A 152-byte user record: the name at 0, the level at 64, the address at 68 and the login time
    // at 132. The time field is therefore 20 bytes.
    return Buf(152).text(0, name).i32(64, level).text(68, ip).text(132, time).b;
}

TEST_F(StatusTest, OnlineUsersAsABareArray)
{
    struct Case {
        Bytes reply;
        std::string want;
    } cases[] = {
        {user("admin", 0, "192.168.1.20", "2025-03-01 08:00:00") + user("guard", 2, "10.0.0.9", "2025-03-01 09:30:15"),
         json_answer("[ { \"userName\": \"admin\", \"userLevel\": 0, \"ipaddr\": \"192.168.1.20\", "
                     "\"loginTime\": \"2025-03-01 08:00:00\" }, { \"userName\": \"guard\", \"userLevel\": 2, "
                     "\"ipaddr\": \"10.0.0.9\", \"loginTime\": \"2025-03-01 09:30:15\" } ]")},
        // A login time filling its field is read within it; a partial entry is not read.
        {user("op", 1, "::1", std::string(20, 't')) + Bytes(151, 'x'),
         json_answer("[ { \"userName\": \"op\", \"userLevel\": 1, \"ipaddr\": \"::1\", \"loginTime\": \"" +
                     std::string(20, 't') + "\" } ]")},
        {Bytes(151, 'x'), kJsonError},
    };
    // The answer is a bare array, not an object member. 152 + 151 bytes yields one entry, and 151
    // bytes alone gives the JSON error.
    for (const Case &c : cases) {
        daemon.reply(1719, c.reply);
        CgiResult r = get("/8011");
        EXPECT_EQ(r.out, c.want);
        expect_asked(r, 1719);
    }
}

} // namespace
