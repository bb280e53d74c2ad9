// General settings of the setup wizard ("/6080", "/6081") and UPnP
// ("/1030", "/1031").
#include "sysinfo_fixture.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

// display builds a record with known values, and seed stores it together with a network record
// (mode 1, host "old"). Cases can then compare whole stored records against the same builder.
class GeneralTest : public SysinfoTest {
protected:
    DisplayRecord display(int32_t cur_control, int32_t sub_enable)
    {
        DisplayRecord d;
        memset(&d, 0, sizeof d);
        d.main_resolution = 3;
        d.hdmi_audio = 1;
        d.audio_output = 1;
        d.audio_volume = 50;
        d.audio_stereo = 1;
        d.sub_enable = sub_enable;
        d.sub_resolution = 2;
        d.cur_control = cur_control;
        d.reserved1[0] = 77;   // kept as stored
        return d;
    }
    void seed(const DisplayRecord &d)
    {
        EXPECT_EQ(write_display(CONFIG_DB_PATH, &d), 0);
        NetworkRecord net;
        memset(&net, 0, sizeof net);
        net.mode = 1;
        copy_text(net.host_name, "old");
        EXPECT_EQ(write_network(CONFIG_DB_PATH, &net), 0);
        qxdb::close_all();
    }
};

// Overrides are appended after the full set of members, so a key can appear twice. With
// "mainResolution": 5 the later value wins, and 5 is stored.
std::string form(const std::string &overrides = "")
{
    std::string body = R"({"mainResolution": 3, "audioOutputOn": 1, "audioVolume": 50, "hdmiAudioOn": 1, )"
                       R"("subResolution": 2, "wizardEnable": 0, "hostname": "Hall", "deviceId": 12, )"
                       R"("displayMode": 1, "subEnable": 1)";
    return body + (overrides.empty() ? "" : ", " + overrides) + "}";
}

TEST_F(GeneralTest, ReadsDisplayParametersAndHostName)
{
    // An empty store reads as defaults: deviceId 255, hdmihotplug 1 and homologous 1, with the
    // other numbers 0 and an empty host name.
    EXPECT_EQ(get("/6080").out,
              json_answer(R"({ "displayMode": 0, "hdmihotplug": 1, "mainResolution": 0, "hdmiAudioOn": 0, )"
                          R"("homologous": 1, "curControl": 0, "subEnable": 0, "subResolution": 0, )"
                          R"("audioOutputOn": 0, "audioVolume": 0, "deviceId": 255, "hostname": "", )"
                          R"("wizardEnable": 0 })"));
    seed(display(1, 1));
    ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "display_mode", "1"), 0);
    ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "deviceid", "9"), 0);
    ASSERT_EQ(set_param_int(CONFIG_DB_PATH, "homologous", 0), 0);
    qxdb::close_all();
    EXPECT_EQ(get("/6080").out,
              json_answer(R"({ "displayMode": 1, "hdmihotplug": 1, "mainResolution": 3, "hdmiAudioOn": 1, )"
                          R"("homologous": 0, "curControl": 1, "subEnable": 1, "subResolution": 2, )"
                          R"("audioOutputOn": 1, "audioVolume": 50, "deviceId": 9, "hostname": "old", )"
                          R"("wizardEnable": 0 })"));
    // A broken store turns the read into the JSON error.
    break_store();
    EXPECT_EQ(get("/6080").out, kJsonError);
}

TEST_F(GeneralTest, StoresEverythingAndTellsTheDaemonInOrder)
{
    // What is stored afterwards: resolutions, the second output's switch,
    // and the "quick_screen" and "homologous" parameters (nullptr: untouched).
    const struct {
        const char *name;
        int32_t cur_control, stored_sub;
        std::string body;
        std::string answer;
        std::vector<int32_t> codes;
        int32_t main_resolution, sub_resolution, sub_enable;
        const char *quick_screen, *homologous;
    } cases[] = {
        {"nothing to switch", 0, 1, form(), "OK", {1705, 1702, 1002, 3485}, 3, 2, 1, "x", nullptr},
        {"second output switched", 0, 0, form(), "OK", {1023, 1705, 1702, 1002, 3485}, 3, 2, 0, "x", nullptr},
        {"other output in control", 1, 0, form(), "SUB", {1705, 1702, 1002, 3485}, 3, 2, 0, "x", nullptr},
        {"new resolutions", 0, 1, form(R"("mainResolution": 5, "subResolution": 4)"), "OK",
         {1705, 1702, 1001, 1001, 1015, 1002, 3485}, 5, 4, 1, "x", nullptr},
        {"outputs made alike", 0, 0, form(R"("isHomologousChanged": 1, "homologous": 1)"), "OK",
         {1705, 1702, 1002, 3485, 1703}, 3, 2, 0, "0", "1"},
        {"outputs made apart", 1, 0, form(R"("isHomologousChanged": 1, "homologous": 0)"), "SUB",
         {1705, 1702, 1002, 3485, 1703}, 3, 2, 1, "1", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seed(display(c.cur_control, c.stored_sub));
        ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "quick_screen", "x"), 0);
        qxdb::close_all();
        CgiResult r = post("/6081", c.body);
        EXPECT_EQ(r.out, text_answer(c.answer));
        ASSERT_EQ(codes_of(r.requests), c.codes);

        DisplayRecord d;
        ASSERT_EQ(read_display(CONFIG_DB_PATH, &d), 0);
        DisplayRecord want = display(c.cur_control, c.stored_sub);
        want.main_resolution = c.main_resolution;
        want.sub_resolution = c.sub_resolution;
        want.sub_enable = c.sub_enable;
        // Whole records are compared as hex, so any changed byte shows, including reserved1.
        EXPECT_EQ(hex(bytes_of(d)), hex(bytes_of(want)));
        EXPECT_EQ(param("quick_screen"), c.quick_screen);
        if (c.homologous)
            EXPECT_EQ(param("homologous"), c.homologous);
        else
            EXPECT_EQ(param("homologous", "unset"), "unset");

        NetworkRecord net;
        ASSERT_EQ(read_network(CONFIG_DB_PATH, &net), 0);
        EXPECT_EQ(text_of(net.host_name), "Hall");
        EXPECT_EQ(net.mode, 1);
        EXPECT_EQ(param("deviceid"), "12");
        EXPECT_EQ(param("display_mode"), "1");
        EXPECT_EQ(param("wizard_enable"), "0");
        qxdb::close_all();

        // The payload checks walk the requests in order, stepping over the optional 1023 and the
        // 1001 group only when they were sent.
        size_t i = 0;
        if (c.codes[0] == 1023)
            EXPECT_EQ(r.requests[i++].payload, le32(1));
        EXPECT_EQ(r.requests[i++].payload, le32(12));
        EXPECT_EQ(r.requests[i++].payload, Buf(32).text(0, "hostname").b);
        if (r.requests[i].code == 1001) {
            EXPECT_EQ(r.requests[i++].payload, le32(0) + le32(want.main_resolution));
            EXPECT_EQ(r.requests[i++].payload, le32(1) + le32(want.sub_resolution));
            EXPECT_EQ(r.requests[i++].payload, "");
        }
        // The 1002 payload holds three words, 1, 1 and the volume 50, taken from the form.
        EXPECT_EQ(r.requests[i++].payload, le32(1) + le32(1) + le32(50));
        EXPECT_TRUE(oplog_is(r.requests[i++], 4, 204, 913, 0));
    }
}

TEST_F(GeneralTest, OptionalMembersAndChecks)
{
    seed(display(0, 1));
    ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "hdmihotplug", "1"), 0);
    qxdb::close_all();
    // Parameters the form leaves out keep their values; those it names are stored.
    EXPECT_EQ(post("/6081", form(R"("deviceId": 256)")).out, kOk);
    // hdmihotplug and stream_information keep their stored values when the form omits them.
    EXPECT_EQ(param("hdmihotplug"), "1");
    EXPECT_EQ(param("stream_information", "none"), "none");
    EXPECT_EQ(param("deviceid"), "256");
    EXPECT_EQ(post("/6081", form(R"("hdmihotplug": 0, "streamInfo": 2, "audioStereo": 0, "audioVolume": 100)")).out,
              kOk);
    EXPECT_EQ(param("hdmihotplug"), "0");
    EXPECT_EQ(param("stream_information"), "2");
    DisplayRecord d;
    ASSERT_EQ(read_display(CONFIG_DB_PATH, &d), 0);
    EXPECT_EQ(d.audio_stereo, 0);
    EXPECT_EQ(d.audio_volume, 100);
    qxdb::close_all();

    // Refused: ids 257 and -1; volumes 15, 110 and -10; audioOutputOn 2; a string wizardEnable; a
    // numeric hostname; isHomologousChanged without homologous; and a body missing subEnable.
    for (const std::string &bad :
         {std::string(""), std::string("x"), form(R"("deviceId": 257)"), form(R"("deviceId": -1)"),
          form(R"("audioVolume": 15)"), form(R"("audioVolume": 110)"), form(R"("audioVolume": -10)"),
          form(R"("audioOutputOn": 2)"), form(R"("wizardEnable": "yes")"), form(R"("hostname": 5)"),
          form(R"("isHomologousChanged": 1)"),
          std::string(R"({"mainResolution": 3, "audioOutputOn": 1, "audioVolume": 50, "hdmiAudioOn": 1, )"
                      R"("subResolution": 2, "wizardEnable": 0, "hostname": "Hall", "deviceId": 12, )"
                      R"("displayMode": 1})")}) {
        auto before = trace();
        CgiResult e = post("/6081", bad);
        EXPECT_EQ(e.out, "") << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
    break_store();
    // A broken store gives the text error, and nothing is sent to the daemon.
    CgiResult f = post("/6081", form());
    EXPECT_EQ(f.out, kTextError);
    EXPECT_TRUE(f.requests.empty());
}

TEST_F(GeneralTest, UpnpReadAndHandOver)
{
    UpnpRecord u;
    memset(&u, 0, sizeof u);
    u.enable = 1;
    u.type = 2;
    // reserved[5] is set to show that the posted record carries unknown bytes over from the stored
    // one.
    u.reserved[5] = 9;
    u.external_http_port = 8080;
    u.http_status = 1;
    u.external_rtsp_port = 5540;
    u.rtsp_status = 3;
    ASSERT_EQ(write_upnp(CONFIG_DB_PATH, &u), 0);
    PortRecord p;
    memset(&p, 0, sizeof p);
    p.http_port = 80;
    p.rtsp_port = 554;
    ASSERT_EQ(write_port(CONFIG_DB_PATH, &p), 0);
    qxdb::close_all();

    // The answer joins the UPnP record with the HTTP and RTSP ports from the separate port record.
    EXPECT_EQ(get("/1030").out,
              json_answer(R"({ "enable": 1, "type": 2, "external_http_port": 8080, "http_status": 1, )"
                          R"("external_rtsp_port": 5540, "rtsp_status": 3, "http_port": 80, "rtsp_port": 554 })"));

    auto before = trace();
    // http_status 7 in the body is not applied; the sent record keeps the stored 1.
    CgiResult r = post("/1031", R"({"enable": 0, "type": 1, "external_http_port": 9090, "external_rtsp_port": 6554,)"
                                R"( "http_status": 7})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3720}));
    UpnpRecord sent = u;
    sent.enable = 0;
    sent.type = 1;
    sent.external_http_port = 9090;
    sent.external_rtsp_port = 6554;
    // The payload is the whole stored record with only enable, type and the two external ports
    // replaced.
    EXPECT_EQ(hex(r.requests[0].payload), hex(bytes_of(sent)));
    // The daemon keeps the record; the store is not written here.
    EXPECT_EQ(trace().stores, before.stores);

    // An external port of 70000 is refused, with empty output and no trace.
    for (const char *bad : {"", "x", R"({"external_http_port": 70000})"}) {
        auto b = trace();
        CgiResult e = post("/1031", bad);
        EXPECT_EQ(e.out, "") << bad;
        EXPECT_TRUE(no_trace(b, e)) << bad;
    }
    // Both routes read the store first. A broken store gives the JSON error on read, and the text
    // error with no request on post.
    break_store();
    EXPECT_EQ(get("/1030").out, kJsonError);
    CgiResult f = post("/1031", R"({"enable": 1})");
    EXPECT_EQ(f.out, kTextError);
    EXPECT_TRUE(f.requests.empty());
}

} // namespace
