// Device information ("/1009", "/1020"), host name and device number
// ("/1012"), bulk camera addresses ("/ipc") and the one-line routes.
#include "sysinfo_fixture.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

// DeviceInfoTest adds only a way to choose what the uptime command prints. The daemon, the store
// and the request helpers all come from SysinfoTest.
class DeviceInfoTest : public SysinfoTest {
protected:
    void uptime_prints(const std::string &text)
    {
        // The text is written to a file, and the command is replaced by a script that cats that
        // file. Spaces, commas and newlines in the text reach the page exactly as given.
        root.write_file("/testbin/uptime.txt", text);
        stand_in("uptime", "cat '" + root.path("/testbin/uptime.txt") + "'\n");
    }
};

// The record is 584 bytes, and its values are chosen so each can be traced into device_answer. For
// example, 7 at offset 0 becomes deviceId, 64 at 4 becomes maxCameras and 3 at 60 becomes
// oemversion. "QX" at 137 becomes prefix, and "SN123" at 72 fills both sn and sncode.
Bytes device_record()
{
    Buf b(584);
    b.i32(0, 7).i32(4, 64).i32(16, 16).i32(20, 4).i32(28, 1).i32(32, 2).i32(44, 1).i32(52, 2);
    b.i32(60, 3).i32(68, 1).text(72, "SN123").text(137, "QX").text(153, "NVR64").text(185, "V8.2.0");
    b.text(217, "H1").text(409, "00:11:22:33:44:55").i32(452, 1);
    // Words the page does not show.
    b.i32(8, 99).i32(24, 99).i32(36, 99).i32(56, 99);
    return b.b;
}

// Only uptime, pluginVersion and qxfsDbup vary between expected answers. The defaults "1.0" and 0
// are what the page shows while the store holds no plugin_version or qxfs_dbup.
std::string device_answer(const std::string &uptime, const std::string &plugin = "1.0", int dbup = 0)
{
    return json_answer(
        R"({ "hostName": "", "deviceName": "NVR64", "deviceId": 7, "product": "NVR64", "hwver": "H1", )"
        R"("software": "V8.2.0", "oemversion": 3, "sn": "SN123", "prefix": "QX", "pluginVersion": ")" + plugin +
        R"(", "mpluginVersion": "1.0", "macAddress": "00:11:22:33:44:55", "qxddns": 1, "uptime": ")" + uptime +
        R"(", "sncode": "SN123", "resource": { "displayNum": 2, "maxAudioOut": 1, "maxNetworkLan": 2, )"
        R"("maxSensor": 16, "maxAlarm": 4, "maxCameras": 64, "masRs485": 1 }, "qxfsDbup": )" +
        std::to_string(dbup) +
        R"(, "transProtocol": 0, "streamInfo": 0, "oemonlineupdate": 0, "company": "Vantrel", "isSupportTalk": 1 })");
}

TEST_F(DeviceInfoTest, DeviceInformationWithParametersAndUptime)
{
    daemon.reply(3400, device_record());
    uptime_prints(" 10:00:00 up 3 days,  2:03,  2 users,  load average: 0.00, 0.01, 0.05\n");
    // Both routes must give identical JSON and send exactly one request, 3400, with an empty
    // payload.
    for (const char *path : {"/1009", "/1020"}) {
        CgiResult r = get(path);
        // From " 10:00:00 up 3 days,  2:03,  2 users, ..." the page keeps everything before ",  2
        // users", including the leading space.
        EXPECT_EQ(r.out, device_answer(" 10:00:00 up 3 days,  2:03")) << path;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3400}));
        EXPECT_EQ(r.requests[0].payload, "");
    }
    // The parameters are written straight to the store and the handles are closed, so the next CGI
    // run reads "2.4.1" and 1.
    ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "plugin_version", "2.4.1"), 0);
    ASSERT_EQ(set_param_int(CONFIG_DB_PATH, "qxfs_dbup", 1), 0);
    qxdb::close_all();
    EXPECT_EQ(get("/1009").out, device_answer(" 10:00:00 up 3 days,  2:03", "2.4.1", 1));
}

TEST_F(DeviceInfoTest, UptimeCuts)
{
    daemon.reply(3400, device_record());
    // In the second case the text is 71 bytes, and its first 64 are 62 'x' plus "l ". So "users"
    // is not seen, the first "l" is at index 62, and cutting two characters before it leaves 60
    // 'x'.
    const struct {
        std::string printed;
        std::string shown;
    } cases[] = {
        // Without "users": 2 characters before the first "l".
        {"10:00:00 up 5 min,  load average: 0.10\n", "10:00:00 up 5 min,"},
        // Only the first 64 bytes count: "users" lies past them here.
        {std::string(62, 'x') + "l 2 users", std::string(60, 'x')},
        // Marks at the very start never cut before the text.
        {"users", ""},
        {"l", ""},
        {"up 1 day\n", "up 1 day"},
        {"", ""},
    };
    // The daemon reply set above serves every request in the loop; only the uptime text changes
    // between cases.
    for (const auto &c : cases) {
        uptime_prints(c.printed);
        json_object *o = parse_answer(get("/1009"));
        ASSERT_TRUE(o) << c.printed;
        EXPECT_STREQ(json_object_get_string(json_object_object_get(o, "uptime")), c.shown.c_str()) << c.printed;
        json_object_put(o);
    }
    // A command that cannot run.
    stand_in("uptime", "exit 127\n");
    // A failing command yields an empty uptime, and every other member of the answer is unchanged.
    EXPECT_EQ(get("/1009").out, device_answer(""));
}

TEST_F(DeviceInfoTest, DeviceInformationWithoutAWholeReplyIsAnError)
{
    // Both a missing reply and a reply one byte short of 584 give the JSON error, so the page
    // needs the whole record.
    daemon.on(3400, {});
    EXPECT_EQ(get("/1009").out, kJsonError);
    daemon.reply(3400, device_record().substr(0, 583));
    EXPECT_EQ(get("/1020").out, kJsonError);
}

TEST_F(DeviceInfoTest, HostNameAndDeviceNumber)
{
    // The network record is seeded with mode 2 so the test can show that storing a host name
    // leaves the other members as they were.
    NetworkRecord net;
    memset(&net, 0, sizeof net);
    net.mode = 2;
    copy_text(net.host_name, "old");
    ASSERT_EQ(write_network(CONFIG_DB_PATH, &net), 0);
    qxdb::close_all();

    const std::string long_name(200, 'h');
    const struct {
        std::string body;
        std::string stored;
        int32_t id;
    } cases[] = {
        {R"({"hostName": "Gate NVR", "deviceId": 1})", "Gate NVR", 1},
        {R"({"hostName": ")" + long_name + R"(", "deviceId": "255"})", long_name.substr(0, 127), 255},
    };
    for (const auto &c : cases) {
        CgiResult r = post("/1012", c.body);
        EXPECT_EQ(r.out, kOk);
        // Each accepted post sends 1705 carrying the id as a little-endian word, then 1702
        // carrying "hostname" in a 32-byte buffer, in that order.
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1705, 1702}));
        EXPECT_EQ(r.requests[0].payload, le32(c.id));
        EXPECT_EQ(r.requests[1].payload, Buf(32).text(0, "hostname").b);
        NetworkRecord after;
        ASSERT_EQ(read_network(CONFIG_DB_PATH, &after), 0);
        EXPECT_EQ(text_of(after.host_name), c.stored);
        EXPECT_EQ(after.mode, 2);
        EXPECT_EQ(param("deviceid"), std::to_string(c.id));
    }
    // Ids 0 and 256 are refused while 1 and 255 pass. An empty or missing hostName, a missing
    // deviceId, a non-numeric id and non-JSON bodies are refused too. Each refusal gives no output
    // and leaves no trace.
    for (const char *bad : {"", "x", R"({"hostName": "n", "deviceId": 0})", R"({"hostName": "n", "deviceId": 256})",
                            R"({"hostName": "", "deviceId": 3})", R"({"deviceId": 3})",
                            R"({"hostName": "n", "deviceId": "x"})", R"({"hostName": "n"})"}) {
        auto before = trace();
        CgiResult e = post("/1012", bad);
        EXPECT_EQ(e.out, "") << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
    // With the store broken the answer is the text error, and no daemon request is sent.
    break_store();
    CgiResult f = post("/1012", R"({"hostName": "n", "deviceId": 3})");
    EXPECT_EQ(f.out, kTextError);
    EXPECT_TRUE(f.requests.empty());
}

TEST_F(DeviceInfoTest, CameraAddressesInBulk)
{
    const struct {
        const char *body;
        int32_t max_cameras;   // 0 = default
        // Each case reseeds all 64 channels with "keep" and port 8000 plus the channel number. Any
        // channel the page does not reach, and every port, can then be checked unchanged.
        std::vector<std::string> ips;   // by channel from 0; the rest keep "keep"
    } cases[] = {
        {R"({"startip": "192.168.1.10", "chnNum": 2, "chnFre": 3})", 0,
         {"192.168.1.10", "192.168.1.10", "192.168.1.10", "192.168.1.11", "192.168.1.11", "192.168.1.11"}},
        // The last number never passes 254.
        {R"({"startip": "10.0.0.253", "chnNum": 5, "chnFre": 1})", 0, {"10.0.0.253", "10.0.0.254"}},
        {R"({"startip": "10.0.0.255", "chnNum": 5, "chnFre": 1})", 0, {}},
        // No further than the recorder's cameras.
        {R"({"startip": "10.0.0.1", "chnNum": 3, "chnFre": 2})", 4, {"10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.2"}},
        {R"({"startip": "10.0.0.1", "chnNum": 2000000000, "chnFre": 0})", 0, {}},
        {R"({"startip": "10.0.0.1", "chnNum": 100, "chnFre": 1})", 500,
         [] {
             // With 100 addresses and one channel each, all 64 seeded channels receive .1 through
             // .64.
             std::vector<std::string> v;
             for (int i = 0; i < 64; i++)
                 v.push_back("10.0.0." + std::to_string(1 + i));
             return v;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        for (int chn = 0; chn < 64; chn++) {
            CameraRecord cam;
            memset(&cam, 0, sizeof cam);
            cam.id = chn;
            cam.enable = 1;
            cam.manage_port = 8000 + chn;
            copy_text(cam.ip_addr, "keep");
            ASSERT_EQ(write_camera(CONFIG_DB_PATH, &cam), 0);
        }
        // An empty max_cameras value stands for the default case, which still lets six channels
        // through in case one.
        if (c.max_cameras)
            ASSERT_EQ(set_param_int(CONFIG_DB_PATH, "max_cameras", c.max_cameras), 0);
        else
            ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "max_cameras", ""), 0);
        qxdb::close_all();
        CgiResult r = post("/ipc", c.body);
        EXPECT_EQ(r.out, kOk);
        // The route only writes the store; it sends no daemon request.
        EXPECT_TRUE(r.requests.empty());
        for (int chn = 0; chn < 64; chn++) {
            CameraRecord cam;
            ASSERT_EQ(read_camera(CONFIG_DB_PATH, &cam, chn), 0);
            std::string want = static_cast<size_t>(chn) < c.ips.size() ? c.ips[chn] : "keep";
            EXPECT_EQ(text_of(cam.ip_addr), want) << chn;
            EXPECT_EQ(cam.manage_port, 8000 + chn);
        }
        qxdb::close_all();
    }
    // Refused: an empty body, a three-part address, an address followed by extra text and a
    // non-numeric chnNum. Each gives empty output and no trace.
    for (const char *bad : {"", R"({"startip": "10.0.0", "chnNum": 1, "chnFre": 1})",
                            R"({"startip": "10.0.0.1;touch pwned", "chnNum": 1, "chnFre": 1})",
                            R"({"startip": "10.0.0.1", "chnNum": "x", "chnFre": 1})"}) {
        auto before = trace();
        CgiResult e = post("/ipc", bad);
        EXPECT_EQ(e.out, "") << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
    break_store();
    // A broken store makes an otherwise valid request answer the text error.
    EXPECT_EQ(post("/ipc", R"({"startip": "10.0.0.1", "chnNum": 1, "chnFre": 1})").out, kTextError);
}

TEST_F(DeviceInfoTest, SmallRoutes)
{
    // "/1023" resets qxfs_dbup from 1 to 0 in the store without asking the daemon.
    ASSERT_EQ(set_param_int(CONFIG_DB_PATH, "qxfs_dbup", 1), 0);
    qxdb::close_all();
    CgiResult r = get("/1023");
    EXPECT_EQ(r.out, kOk);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(param("qxfs_dbup"), "0");

    r = get("/1014");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3485}));
    // "/1014" sends one request, 3485, whose payload is the operation-log record with the values
    // 4, 202, 900 and 0.
    EXPECT_TRUE(oplog_is(r.requests[0], 4, 202, 900, 0));

    EXPECT_EQ(get("/dw.cgi").out, text_answer("NG download"));

    auto before = trace();
    // An upload to "/1019" produces no output and leaves no trace of store writes or requests.
    r = upload("/1019", "any.bin", "DATA");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(no_trace(before, r));

    break_store();
    r = get("/1023");
    EXPECT_EQ(r.out, kTextError);
}

} // namespace
