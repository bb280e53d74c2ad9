// Quick switches: SSH, automatic login, recording mode of all channels,
// setup wizard, and one camera's connection settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

using namespace nvrtest;

namespace {


class QuickTest : public RouteTest {
protected:
    // Reads the stored camera record of a channel through the harness.
    CameraRecord camera(int32_t chn) { return nvrtest::read_stored(read_camera, chn); }
};

TEST_F(QuickTest, SshSwitchChangesOnlyTheFirstPortWordThenTellsTheDaemon)
{
    PortRecord p;
    // Zeroing the whole record lets the later byte comparison include padding and unset fields.
    memset(&p, 0, sizeof p);
    p.ssh_port = 22;
    p.http_port = 80;
    copy_text(p.host_name, "nvr");
    p.pos_port = 9000;
    ASSERT_EQ(write_port(CONFIG_DB_PATH, &p), 0);

    struct Case {
        const char *body;
        int32_t ssh;
    } cases[] = {{R"({"sshEnable":1})", 1}, {R"({})", 0}, {R"({"sshEnable":"1"})", 1}};
    for (const Case &c : cases) {
        CgiResult r = post("/3300", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1702})) << c.body;
        // The notice to the daemon is 32 bytes: the four letters of "More" followed by zeros.
        Bytes more(32, '\0');
        memcpy(&more[0], "More", 4);
        EXPECT_EQ(r.requests[0].payload, more);
        PortRecord after;
        ASSERT_EQ(read_port(CONFIG_DB_PATH, &after), 0);
        // Only enable_ssh may differ; the other port words and the host name must stay as written.
        PortRecord expect = p;
        expect.enable_ssh = c.ssh;
        EXPECT_EQ(bytes_of(after), bytes_of(expect)) << c.body;
    }
}

TEST_F(QuickTest, ParameterSwitches)
{
    struct Case {
        const char *path;
        const char *body;
        const char *param;
        int32_t value;
    } cases[] = {
        {"/3301", R"({"autoLoginEnable":1})", "local_auth_enable", 1},
        {"/3301", R"({"other":1})", "local_auth_enable", 0},
        {"/3303", R"({"wizardEnable":1})", "wizard_enable", 1},
        {"/3303", R"({"wizardEnable":0})", "wizard_enable", 0},
    };
    for (const Case &c : cases) {
        // The parameter is first set to 7, so both a write of 1 and a write of 0 show; a body
        // without the key stores 0.
        set_param_int(CONFIG_DB_PATH, c.param, 7);
        qxdb::close_all();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, kOk) << c.path << c.body;
        EXPECT_TRUE(r.requests.empty());
        EXPECT_EQ(get_param_int(CONFIG_DB_PATH, c.param, -1), c.value) << c.path << c.body;
    }
}

TEST_F(QuickTest, RequestsThatAreNotJsonGetNoAnswer)
{
    // Empty, form-encoded or broken bodies get an empty output and no daemon request.
    for (const char *path : {"/3300", "/3301", "/3302", "/3303", "/3304"})
        for (const char *body : {"", "sshEnable=1", "{"}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, "") << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    // After the refused requests, the wizard parameter's key is still found in the store.
    EXPECT_EQ(check_param_key(CONFIG_DB_PATH, "wizard_enable"), 1);
}

TEST_F(QuickTest, RecordModeOfAllChannelsEachUnderItsOwnChannel)
{
    // Only channels 5 and 40 have records; the others are made.
    for (int32_t chn : {5, 40}) {
        RecordRecord rec;
        memset(&rec, 0, sizeof rec);
        rec.chnid = chn;
        rec.mode = 1;
        rec.audio_enable = 1;
        // The expiry date is set to the channel so the check can see which fields the mode change
        // keeps.
        rec.record_exp_date = chn;
        ASSERT_EQ(write_record(CONFIG_DB_PATH, &rec), 0);
    }
    CgiResult r = post("/3302", R"({"recordMode":2})");
    EXPECT_EQ(r.out, kOk);
    // One 1407 request is sent per channel, in channel order, each carrying its channel number.
    ASSERT_EQ(r.requests.size(), 64u);
    for (int32_t chn = 0; chn < 64; chn++) {
        EXPECT_EQ(r.requests[chn].code, 1407);
        EXPECT_EQ(r.requests[chn].payload, le32(chn));
        RecordRecord rec;
        ASSERT_EQ(read_record(CONFIG_DB_PATH, &rec, chn), 0);
        EXPECT_EQ(rec.chnid, chn);
        EXPECT_EQ(rec.mode, 2) << chn;
        // Records made for the change are zero apart from the channel and the mode.
        bool seeded = chn == 5 || chn == 40;
        EXPECT_EQ(rec.audio_enable, seeded ? 1 : 0) << chn;
        EXPECT_EQ(rec.record_exp_date, seeded ? chn : 0) << chn;
    }
}

TEST_F(QuickTest, CameraSettingsOfOneChannel)
{
    CameraRecord c;
    memset(&c, 0, sizeof c);
    c.id = 64 - 1;
    copy_text(c.user_name, "old");
    copy_text(c.mac_addr, "00:11");
    c.model = 2;
    c.main_rtsp_port = 554;
    ASSERT_EQ(write_camera(CONFIG_DB_PATH, &c), 0);

    // The 80-character user name is stored cut to 63 characters.
    std::string user(80, 'u');
    CgiResult r = post("/3304", R"({"id":63,"enable":1,"ipAddr":"10.0.0.9","managePort":8080,"userName":")" + user +
                                    R"(","password":"pw"})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1201}));
    EXPECT_EQ(r.requests[0].payload, le32(63));
    CameraRecord after = camera(63);
    EXPECT_EQ(after.enable, 1);
    EXPECT_STREQ(after.ip_addr, "10.0.0.9");
    EXPECT_EQ(after.manage_port, 8080);
    EXPECT_EQ(std::string(after.user_name), std::string(63, 'u'));
    EXPECT_STREQ(after.password, "pw");
    // Model is stored as 0, while the MAC address and RTSP port keep their stored values.
    EXPECT_EQ(after.model, 0);
    EXPECT_STREQ(after.mac_addr, "00:11");
    EXPECT_EQ(after.main_rtsp_port, 554);

    // Disabling sends 1202; texts left out are stored empty.
    r = post("/3304", R"({"id":63,"enable":0,"ipAddr":"10.0.0.9","managePort":0})");
    EXPECT_EQ(r.out, kOk);
    // Disabling sends 1202 instead of 1201.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1202}));
    EXPECT_STREQ(camera(63).user_name, "");
}

TEST_F(QuickTest, CameraSettingsRefusedWithoutAnswer)
{
    // These members are valid on their own, so each body below breaks exactly one rule.
    const char *valid_rest = R"("enable":1,"ipAddr":"10.0.0.9","managePort":80)";
    const std::vector<std::string> bodies = {
        std::string(R"({"id":64,)") + valid_rest + "}",   // one past the channels: never channel 0
        std::string(R"({"id":65,)") + valid_rest + "}",
        std::string(R"({"id":-1,)") + valid_rest + "}",
        std::string(R"({)") + valid_rest + "}",
        R"({"id":0,"enable":2,"ipAddr":"1.1.1.1","managePort":80})",
        R"({"id":0,"ipAddr":"1.1.1.1","managePort":80})",
        R"({"id":0,"enable":1,"ipAddr":"","managePort":80})",
        R"({"id":0,"enable":1,"managePort":80})",
        R"({"id":0,"enable":1,"ipAddr":"1.1.1.1"})",
        R"({"id":0,"enable":1,"ipAddr":"1.1.1.1","managePort":-1})",
    };
    // Channel 0 is read before and after, since a bad id must not fall back to channel 0.
    Bytes before = bytes_of(camera(0));
    expect_refused("/3304", bodies);
    EXPECT_EQ(bytes_of(camera(0)), before);
}

TEST_F(QuickTest, ChangesThatTheStoreDoesNotTakeAreNotAnnounced)
{
    // With the store failing, each route answers the text error and tells the daemon nothing.
    break_store();
    struct Case {
        const char *path;
        const char *body;
    } cases[] = {
        {"/3300", R"({"sshEnable":1})"},
        {"/3301", R"({"autoLoginEnable":1})"},
        {"/3302", R"({"recordMode":1})"},
        {"/3303", R"({"wizardEnable":1})"},
        {"/3304", R"({"id":1,"enable":1,"ipAddr":"1.1.1.1","managePort":80})"},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, kTextError) << c.path;
        EXPECT_TRUE(r.requests.empty()) << c.path;
    }
}

} // namespace
