// Reading camera channels: "/2001" and "/2007" live list, "/2000" stored
// settings, "/2012" channel names, "/2008" protocols and models, and the
// small reads "/2016", "/2018", "/2034".
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraReadTest : public RouteTest {};

// One camera status record of reply 8201 (976 bytes).
struct Status {
    int32_t id = 0, port = 0, protocol = 0, state = 0, rtsp = 0;
    std::string ip, vendor, sn, fw, mac, model;
    int32_t ints[10] = {}; // poechannel .. connectState, offsets 808 to 844
    std::string sn_real, ddns;

    // Lays each field at its fixed offset in a zeroed 976-byte buffer, so unset texts read as
    // empty and unset words as 0; ip has 32 bytes, from 20 to 52, and ddns has 64, from 912 to the
    // end.
    Bytes bytes() const
    {
        Buf b(976);
        b.i32(0, id).i32(4, port).i32(8, protocol).i32(12, state).i32(16, rtsp);
        b.text(20, ip).text(52, vendor).text(244, sn).text(372, fw).text(436, mac).text(484, model);
        for (int i = 0; i < 10; i++)
            b.i32(808 + 4 * static_cast<size_t>(i), ints[i]);
        b.text(848, sn_real).text(912, ddns);
        return b.b;
    }
};

TEST_F(CameraReadTest, CameraListTurnsEachStatusRecordIntoAnObject)
{
    // max_cameras comes out as maxIPCNums and does not limit the list: record 70 is still listed.
    set_param_int(CONFIG_DB_PATH, "max_cameras", 16);
    store_osd_name(0, "Door");

    Status a;
    a.id = 0;
    a.port = 80;
    a.protocol = 2;
    a.state = 1;
    a.rtsp = 554;
    a.ip = "192.168.1.64";
    a.vendor = "ACME";
    a.sn = "SN1";
    a.fw = "V5.1";
    a.mac = "00:11:22:33:44:55";
    a.model = "IPC-200";
    // Numbering the ten words 1 to 10 shows where each one lands: poechannel reads ints[0] and
    // physicalport ints[1], through to connectState at ints[9], although the answer lists
    // physicalport first.
    for (int i = 0; i < 10; i++)
        a.ints[i] = i + 1;
    a.sn_real = "SN1-FULL";
    a.ddns = "cam.example";

    // Fields filled to their end are read within them; a channel id outside
    // the channels has no name; a trailing partial record is left out.
    Status b;
    b.id = 70;
    // A 32-character address fills 20 to 52, and a 64-character ddns fills 912 to the record's
    // end; both are answered whole.
    b.ip = std::string(32, '1');
    b.vendor = "X";
    b.ddns = std::string(64, 'd');
    daemon.reply(3201, a.bytes() + b.bytes() + Bytes(100, '\x7f'));

    // Both records answer "enable": 1, even though b's state is 0.
    const std::string expected = json_answer(
        "{ \"IPC\": [ "
        "{ \"id\": 0, \"enable\": 1, \"name\": \"Door\", \"ipAddr\": \"192.168.1.64\", \"managePort\": 80, "
        "\"camProtocol\": 2, \"vendor\": \"ACME\", \"sn\": \"SN1\", \"snReal\": \"SN1-FULL\", "
        "\"mac\": \"00:11:22:33:44:55\", \"model\": \"IPC-200\", \"fwVersion\": \"V5.1\", \"state\": 1, "
        "\"mainRtspPort\": 554, \"physicalport\": 2, \"poechannel\": 1, \"alarmin\": 3, \"alarmout\": 4, "
        "\"whiteLed\": 5, \"ledAlarm\": 6, \"ledManual\": 7, \"minorid\": 8, \"subState\": 9, "
        "\"connectState\": 10, \"ddns\": \"cam.example\" }, "
        "{ \"id\": 70, \"enable\": 1, \"name\": \"\", \"ipAddr\": \"" + std::string(32, '1') +
        "\", \"managePort\": 0, \"camProtocol\": 0, \"vendor\": \"X\", \"sn\": \"\", \"snReal\": \"\", "
        "\"mac\": \"\", \"model\": \"\", \"fwVersion\": \"\", \"state\": 0, \"mainRtspPort\": 0, "
        "\"physicalport\": 0, \"poechannel\": 0, \"alarmin\": 0, \"alarmout\": 0, \"whiteLed\": 0, "
        "\"ledAlarm\": 0, \"ledManual\": 0, \"minorid\": 0, \"subState\": 0, \"connectState\": 0, "
        "\"ddns\": \"" + std::string(64, 'd') + "\" } ], \"maxIPCNums\": 16 }");
    // "/2001" and "/2007" give the same answer from the same single 3201 request with an empty
    // payload.
    for (const char *path : {"/2001", "/2007"}) {
        CgiResult r = get(path);
        EXPECT_EQ(r.out, expected) << path;
        ASSERT_EQ(r.requests.size(), 1u) << path;
        EXPECT_EQ(r.requests[0].code, 3201);
        EXPECT_EQ(r.requests[0].payload, "");
    }
}

TEST_F(CameraReadTest, CameraListWithoutAWholeRecordIsTheErrorAnswer)
{
    // 3201 waits 6000 ticks: the one list test that sits out the wait.
    daemon.reply(3201, Bytes(975, '\0'));
    // 975 bytes is one short of a record, so there is no camera to list and the page answers the
    // JSON error.
    CgiResult r = get("/2001");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3201}));
}

TEST_F(CameraReadTest, StoredCameraSettingsOfAChannel)
{
    CameraRecord c = camera(3, "10.0.0.3", 8000, 5, 1, 1);
    copy_text(c.user_name, "admin");
    copy_text(c.password, "secret");
    c.main_rtsp_port = 554;
    copy_text(c.main_source_path, "/live/main");
    c.enable_sub_stream = 1;
    c.sub_rtsp_port = 555;
    copy_text(c.sub_source_path, "/live/sub");
    copy_text(c.main_rtsp_url, "rtsp://m");
    copy_text(c.sub_rtsp_url, "rtsp://s");
    c.physicalport = 4;
    c.poechannel = 2;
    copy_text(c.mac_addr, "AA:BB:CC:DD:EE:FF");
    c.minorid = 9;
    memset(c.ddns, 'z', sizeof c.ddns); // a full field, no terminator
    write_camera(CONFIG_DB_PATH, &c);
    store_osd_name(3, "Gate");
    IpcModelRecord m = {5, 1, "Bullet", 0, 0};
    write_ipc_model(CONFIG_DB_PATH, &m);

    // The answer escapes each slash in the paths and URLs as \/, and "model" answers the stored id
    // 5 rather than the model record's name.
    CgiResult r = post("/2000", "{\"chnid\": 3}");
    EXPECT_EQ(r.out, json_answer("{ \"id\": 3, \"name\": \"Gate\", \"ipAddr\": \"10.0.0.3\", \"managePort\": 8000, "
                                 "\"protocol\": 1, \"model\": 5, \"userName\": \"admin\", \"password\": \"secret\", "
                                 "\"transmitProtocol\": 1, \"mainRtspPort\": 554, "
                                 "\"mainSourcePath\": \"\\/live\\/main\", \"subRtspEnable\": 1, "
                                 "\"subRtspPort\": 555, \"subSourcePath\": \"\\/live\\/sub\", \"syncTime\": 1, "
                                 "\"mainRtspUrl\": \"rtsp:\\/\\/m\", \"subRtspUrl\": \"rtsp:\\/\\/s\", "
                                 "\"physicalport\": 4, \"poechannel\": 2, \"mac_addr\": \"AA:BB:CC:DD:EE:FF\", "
                                 "\"minorid\": 9, \"ddns\": \"" + std::string(64, 'z') + "\" }"));
    // Stored settings come from the config database alone, so the page sends no daemon request.
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(CameraReadTest, StoredSettingsOnlyForChannelsZeroToSeven)
{
    // Channel 7, with nothing stored, still answers with an empty name; rfind at 0 only checks
    // that the answer starts this way.
    EXPECT_EQ(post("/2000", "{\"chnid\": 7}").body.rfind("{ \"id\": 7, \"name\": \"\",", 0), 0u);
    // A chnid given as the string "2" is read as channel 2, whereas "3x", 2.5, null and 4294967296
    // below are refused.
    EXPECT_EQ(post("/2000", "{\"chnid\": \"2\"}").body.rfind("{ \"id\": 2,", 0), 0u);
    // Channels 8 and -1 lie outside 0 to 7; bodies with no chnid, unreadable text or a top-level
    // array are refused in the same way, each with the JSON error.
    expect_refused("/2000", {"{\"chnid\": 8}", "{\"chnid\": -1}", "{\"chnid\": \"abc\"}", "{\"chnid\": \"3x\"}",
                            "{\"chnid\": 2.5}", "{\"chnid\": null}", "{\"chnid\": 4294967296}", "{}", "{", "",
                            "[1]"}, kJsonError);
}

TEST_F(CameraReadTest, ChannelNamesUpToMaxCameras)
{
    store_osd_name(0, "A");
    store_osd_name(2, "C");
    OsdRecord full;
    read_osd(CONFIG_DB_PATH, &full, 1);
    // Channel 1's name fills all 64 bytes of its field with no terminator and is still answered
    // whole.
    memset(full.name, 'n', sizeof full.name);
    write_osd(CONFIG_DB_PATH, &full);

    set_param_int(CONFIG_DB_PATH, "max_cameras", 3);
    // max_cameras 3 lists ids 0 to 2, with an empty name where nothing is stored, and 0 lists
    // nothing.
    EXPECT_EQ(get("/2012").out, json_answer("{ \"IPC\": [ { \"id\": 0, \"name\": \"A\" }, { \"id\": 1, \"name\": \"" +
                                            std::string(64, 'n') + "\" }, { \"id\": 2, \"name\": \"C\" } ] }"));
    set_param_int(CONFIG_DB_PATH, "max_cameras", 0);
    EXPECT_EQ(get("/2012").out, json_answer("{ \"IPC\": [ ] }"));

    // More than the recorder's 64 channels are never listed.
    set_param_int(CONFIG_DB_PATH, "max_cameras", 500);
    CgiResult r = get("/2012");
    EXPECT_NE(r.body.find("{ \"id\": 63, \"name\": \"\" } ] }"), std::string::npos);
    EXPECT_EQ(r.body.find("\"id\": 64"), std::string::npos);
}

TEST_F(CameraReadTest, DefaultChannelCountIs32)
{
    // With max_cameras unset the list runs from id 0 to 31, which is 32 channels.
    CgiResult r = get("/2012");
    EXPECT_NE(r.body.find("{ \"id\": 31, \"name\": \"\" } ] }"), std::string::npos);
    EXPECT_EQ(r.body.find("\"id\": 32"), std::string::npos);
}

TEST_F(CameraReadTest, ProtocolsWithTheirModels)
{
    IpcProtocolRecord onvif = {0, "ONVIF", 3, 1, 1};
    IpcProtocolRecord qxsf = {2, "QXSF", 7, 1, 1};
    write_ipc_protocol(CONFIG_DB_PATH, &onvif);
    write_ipc_protocol(CONFIG_DB_PATH, &qxsf);
    // The second field ties each model to a protocol id: Generic and Dome go under ONVIF (0) in
    // the order they were stored, and QX-1 under QXSF (2).
    IpcModelRecord models[] = {{0, 0, "Generic", 1, 1}, {3, 2, "QX-1", 0, 0}, {9, 0, "Dome", 2, 0}};
    for (const IpcModelRecord &m : models)
        write_ipc_model(CONFIG_DB_PATH, &m);

    // QXSF is stored with display_model 1 but answered with 0.
    const std::string expected = json_answer(
        "{ \"protocols\": [ "
        "{ \"id\": 0, \"name\": \"ONVIF\", \"protocolFunction\": 3, \"enable\": 1, \"display_model\": 1, "
        "\"models\": [ { \"id\": 0, \"name\": \"Generic\", \"alarm_type\": 1, \"default_model\": 1 }, "
        "{ \"id\": 9, \"name\": \"Dome\", \"alarm_type\": 2, \"default_model\": 0 } ] }, "
        "{ \"id\": 2, \"name\": \"QXSF\", \"protocolFunction\": 7, \"enable\": 1, \"display_model\": 0, "
        "\"models\": [ { \"id\": 3, \"name\": \"QX-1\", \"alarm_type\": 0, \"default_model\": 0 } ] } ] }");
    EXPECT_EQ(get("/2008").out, expected);

    // The maker's protocol lost its model display in the store as well.
    IpcProtocolRecord list[QXDB_MAX_IPC_PROTOCOLS];
    int32_t n = 0;
    // The store read back holds display_model 0 for QXSF and still 1 for ONVIF, so the second read
    // below gives the same answer.
    read_ipc_protocols(CONFIG_DB_PATH, list, QXDB_MAX_IPC_PROTOCOLS, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0].display_model, 1);
    EXPECT_EQ(list[1].display_model, 0);
    EXPECT_STREQ(list[1].name, "QXSF");
    EXPECT_EQ(get("/2008").out, expected);
}

TEST_F(CameraReadTest, NoProtocolsStored)
{
    EXPECT_EQ(get("/2008").out, json_answer("{ \"protocols\": [ ] }"));
}

TEST_F(CameraReadTest, SmallReads)
{
    EXPECT_EQ(get("/2016").out, text_answer("kq5820"));
    EXPECT_EQ(get("/2018").out, text_answer("0"));
    EXPECT_EQ(get("/2034").out, text_answer("0"));

    // "/2016" answers the poepsd value and "/2018" answers max_poe_num.
    set_param_value(CONFIG_DB_PATH, "poepsd", "Poe#2024");
    set_param_int(CONFIG_DB_PATH, "max_poe_num", 8);
    EXPECT_EQ(get("/2016").out, text_answer("Poe#2024"));
    EXPECT_EQ(get("/2018").out, text_answer("8"));
    set_param_value(CONFIG_DB_PATH, "poepsd", std::string(100, 'p').c_str());
    // A 100-character poepsd is answered cut to 63 characters.
    EXPECT_EQ(get("/2016").out, text_answer(std::string(63, 'p')));
}

TEST_F(CameraReadTest, Ipv6IsThereWhenAnInterfaceOtherThanLoopbackHasAnAddress)
{
    // Each line follows the /proc/net/if_inet6 layout, with the address first and the interface
    // name last; the lo line alone answers 0, and adding the eth0 line answers 1.
    const std::string lo = "00000000000000000000000000000001 01 80 10 80       lo\n";
    const std::string eth = "fe800000000000000211223344556677 02 40 20 80     eth0\n";
    struct Case {
        std::string file;
        const char *answer;
    } cases[] = {{lo, "0"}, {lo + eth, "1"}, {"", "0"}, {"garbage\n", "0"}};
    for (const Case &c : cases) {
        root.write_file("/proc/net/if_inet6", c.file);
        EXPECT_EQ(get("/2034").out, text_answer(c.answer)) << c.file;
    }
}

} // namespace
