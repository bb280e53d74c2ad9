// Service ports and push messages "/7050", "/7051" and the PoE port count
// "/7093".
#include <gtest/gtest.h>

#include <map>

#include <json-c/json.h>

#include "netsvc_fixture.h"

using namespace nvrtest;
using namespace nettest;

namespace {

// SetUp stores a baseline record (SSH off, ports 22, 80, 554, 443, 9000) so each test starts from
// known ports that unchanged-port checks compare against.
class PortsTest : public NetsvcTest {
protected:
    void SetUp() override
    {
        NetsvcTest::SetUp();
        PortRecord p = ports(0, 22, 80, 554, 443, 9000);
        ASSERT_EQ(write_port(CONFIG_DB_PATH, &p), 0);
    }

public:
    // Service port 6036 and host name "nvr-host" are fixed because a change on this page must
    // leave them as stored; only the arguments vary between expected records.
    static PortRecord ports(int32_t ssh_on, int32_t ssh, int32_t http, int32_t rtsp, int32_t https, int32_t pos)
    {
        PortRecord p;
        // Zeroing first makes padding and unused text bytes equal, so records built here compare
        // byte for byte with stored ones through bytes_of.
        memset(&p, 0, sizeof p);
        p.enable_ssh = ssh_on;
        p.ssh_port = ssh;
        p.http_port = http;
        p.rtsp_port = rtsp;
        p.service_port = 6036;
        copy_text(p.host_name, "nvr-host");
        p.enable_host_name = 1;
        p.https_port = https;
        p.pos_port = pos;
        return p;
    }
};

PortRecord stored_port() { return nvrtest::read_stored(read_port); }

// Later events for the same channel overwrite earlier ones in the map; 64 matches the channel cap
// the page enforces.
std::map<int32_t, int32_t> stored_push_types()
{
    PushMsgEvent events[64];
    int32_t count = 0;
    EXPECT_EQ(read_push_msg_events(CONFIG_DB_PATH, events, 64, &count), 0);
    std::map<int32_t, int32_t> m;
    for (int32_t i = 0; i < count; i++)
        m[events[i].channel] = events[i].push_type;
    return m;
}

std::string param_text(const char *key)
{
    char buf[64];
    get_param_value(CONFIG_DB_PATH, key, buf, sizeof buf, "<none>");
    return buf;
}

// A change of the page with these ports; the rest of the members as given.
std::string port_body(int32_t ssh, int32_t http, int32_t https, int32_t pos, const std::string &more = "",
                      int32_t enable_msg = 0)
{
    // enableSsh is always 1 and rtsp and service ports fixed; `more` is pasted after enableMsg and
    // must start with a comma. For example, port_body(22, 80, 443, 9000) ends in
    // "\"posPort\":9000,\"enableMsg\":0}".
    return "{\"enableSsh\":1,\"sshPort\":" + std::to_string(ssh) + ",\"httpPort\":" + std::to_string(http) +
           ",\"rtspPort\":554,\"servicePort\":6036,\"httpsPort\":" + std::to_string(https) +
           ",\"posPort\":" + std::to_string(pos) + ",\"enableMsg\":" + std::to_string(enable_msg) + more + "}";
}

TEST_F(PortsTest, ReadShowsPortsAndPushSettings)
{
    set_param_int(CONFIG_DB_PATH, "ch_access", 1);
    set_param_int(CONFIG_DB_PATH, "max_cameras", 4);
    // "5" is stored as text, not as a valid switch value; the read answer shows enableMsg 0 for
    // it.
    set_param_value(CONFIG_DB_PATH, "enable_push_msg", "5");
    set_param_int(CONFIG_DB_PATH, "video_push_stream", 2);
    // Channel 10 lies beyond the four cameras and must not appear in PushTypeArr.
    for (PushMsgEvent e : {PushMsgEvent{1, 3}, PushMsgEvent{3, 5}, PushMsgEvent{10, 9}})
        ASSERT_EQ(write_push_msg_event(CONFIG_DB_PATH, &e), 0);
    PushNvrEvent nvr;
    // The text has no terminator inside the field; the answer below carries 65 'P' characters.
    memset(&nvr, 'P', sizeof nvr); // a field filled to its end
    ASSERT_EQ(write_push_msg_nvr_event(CONFIG_DB_PATH, &nvr), 0);

    CgiResult r = get("/7050");
    // With max_cameras 4 the array has four entries: channels 1 and 3 show types 3 and 5, while 0
    // and 2 have no event and show 0. PushNvrAlarmInType is 65535 because pushmsg_alarmin_type was
    // never set.
    EXPECT_EQ(r.out, json_answer("{ \"enableSsh\": 0, \"sshPort\": 22, \"httpPort\": 80, \"httpsPort\": 443, "
                                 "\"rtspPort\": 554, \"servicePort\": 6036, \"posPort\": 9000, \"enable_access\": 1, "
                                 "\"PushTypeArr\": [ 0, 3, 0, 5 ], \"PushNvrAlarmInType\": 65535, \"enableMsg\": 0, "
                                 "\"push_stream\": 2, \"pushNvrPos\": \"" +
                                 many('P', 65) + "\" }"));
    // A read sends no daemon requests and does not rewrite the stored switch.
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(param_text("enable_push_msg"), "5");
}

TEST_F(PortsTest, ReadCreatesThePushSwitchAndBoundsTheChannels)
{
    struct Case {
        int32_t cameras;
        size_t entries;
    } cases[] = {{0, 0}, {-3, 0}, {64, 64}, {100, 64}};
    for (const Case &c : cases) {
        set_param_int(CONFIG_DB_PATH, "max_cameras", c.cameras);
        CgiResult r = get("/7050");
        json_object *o = json_tokener_parse(r.body.c_str());
        ASSERT_NE(o, nullptr) << r.out;
        json_object *list = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(o, "PushTypeArr", &list));
        EXPECT_EQ(json_object_array_length(list), c.entries) << c.cameras;
        json_object_put(o);
    }
    // The fixture never set enable_push_msg; reading created it as "0".
    EXPECT_EQ(param_text("enable_push_msg"), "0");
}

TEST_F(PortsTest, PoeCount)
{
    // With max_poe_num unset the count reads as 0.
    EXPECT_EQ(get("/7093").out, json_answer("{ \"max_poe_num\": 0 }"));
    set_param_int(CONFIG_DB_PATH, "max_poe_num", 16);
    EXPECT_EQ(get("/7093").out, json_answer("{ \"max_poe_num\": 16 }"));
}

TEST_F(PortsTest, ChangeStoresEverythingThenTellsTheDaemon)
{
    // push_type starts at 0 so the stored 2 below proves the change wrote it.
    set_param_int(CONFIG_DB_PATH, "push_type", 0);
    CgiResult r = post("/7051", "{\"enableSsh\":1,\"sshPort\":2222,\"httpPort\":8080,\"rtspPort\":8554,"
                                "\"servicePort\":7000,\"httpsPort\":8443,\"posPort\":9100,\"enableMsg\":1,"
                                "\"enableAccess\":1,\"channel_num\":3,\"pushType\":2,\"PushTypeNvrAlarmIn\":7,"
                                "\"pushTypeArr\":[1,2,3],\"pushNvrPos\":\"" +
                                    many('n', 70) + "\",\"pushVideoStream\":1}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The payloads tie each code to a member: 3618 carries enableAccess 1, 1422 the new
    // point-of-sale port 9100, 3617 enableMsg as text, 3485 a log entry and 1702 a fixed word.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3618, 1422, 3617, 3485, 1702}));
    EXPECT_EQ(r.requests[0].payload, le32(1));
    EXPECT_EQ(r.requests[1].payload, le32(9100));
    // enableMsg goes out as a 10-byte zero-padded text, here "1".
    EXPECT_EQ(r.requests[2].payload, Bytes("1\0\0\0\0\0\0\0\0\0", 10));
    EXPECT_TRUE(oplog_is(r.requests[3], 4, 204, 918, 0));
    EXPECT_EQ(r.requests[4].payload, text32("more"));

    // The service port is checked but kept; the host name is another page's.
    EXPECT_EQ(bytes_of(stored_port()), bytes_of(ports(1, 2222, 8080, 8554, 8443, 9100)));
    EXPECT_EQ(netstat_calls(), 4u); // SSH, HTTP, HTTPS, point of sale
    // The temporary /tmp/port file is gone after the change.
    EXPECT_FALSE(root.exists("/tmp/port"));
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "push_type", -1), 2);
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "pushmsg_alarmin_type", -1), 7);
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "video_push_stream", -1), 1);
    EXPECT_EQ(param_text("enable_push_msg"), "1");
    EXPECT_EQ(stored_push_types(), (std::map<int32_t, int32_t>{{0, 1}, {1, 2}, {2, 3}}));
    PushNvrEvent nvr;
    ASSERT_EQ(read_push_msg_nvr_event(CONFIG_DB_PATH, &nvr), 0);
    // 70 characters were sent; 64 are kept.
    EXPECT_EQ(std::string(nvr.text), many('n', 64));
}

TEST_F(PortsTest, UnchangedPortsAreNotCheckedAndRebootFollows)
{
    // Eight PoE ports reserve 23001 to 23008, and all four stored ports lie in that range and are
    // listening. Because the posted ports equal the stored ones, none is checked and the change
    // still succeeds.
    set_param_int(CONFIG_DB_PATH, "max_poe_num", 8);
    PortRecord poe = ports(0, 23001, 23002, 554, 23003, 23004);
    ASSERT_EQ(write_port(CONFIG_DB_PATH, &poe), 0);
    listening(tcp_listen(23001) + tcp_listen(23002) + tcp_listen(23003) + tcp_listen(23004));
    set_param_int(CONFIG_DB_PATH, "ch_access", 1);
    // needReboot adds a second log entry (3485) and a 1703 request with an empty payload at the
    // end; enableMsg 5 is sent as "0".
    CgiResult r = post("/7051", port_body(23001, 23002, 23003, 23004, ",\"needReboot\":1,\"enableAccess\":1", 5));
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_EQ(netstat_calls(), 0u);
    // Same access switch and point-of-sale port: neither is sent.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3617, 3485, 1702, 3485, 1703}));
    EXPECT_EQ(r.requests[0].payload, Bytes("0\0\0\0\0\0\0\0\0\0", 10)); // 5 is no switch value
    EXPECT_TRUE(oplog_is(r.requests[3], 4, 200, 900, 0));
    EXPECT_EQ(r.requests[4].payload, "");
    // The invalid switch value 5 is stored as "0".
    EXPECT_EQ(param_text("enable_push_msg"), "0");
}

TEST_F(PortsTest, PortChecks)
{
    struct Case {
        const char *name;
        int32_t poe;
        std::string in_use;
        int32_t ssh, http, https, pos;
        const char *answer;
        size_t netstat_runs;
    } cases[] = {
        {"http reserved for 8 PoE ports", 8, "", 22, 23005, 443, 9000, "POE_Port_Error", 0},
        {"same port with 4 PoE ports, free", 4, "", 22, 23005, 443, 9000, "OK", 1},
        {"ssh on the last of 16 PoE ports", 16, "", 23016, 80, 443, 9000, "POE_Port_Error", 0},
        {"just past 16 PoE ports", 16, "", 23017, 80, 443, 9000, "OK", 1},
        {"no PoE ports for another count", 5, "", 22, 23001, 443, 9000, "OK", 1},
        {"https reserved", 4, "", 22, 80, 23001, 9000, "POE_Port_Error", 0},
        {"point of sale reserved", 4, "", 22, 80, 443, 23004, "POS_Port_Error", 0},
        {"http in use", 0, tcp_listen(8080), 22, 8080, 443, 9000, "POE_Port_Error", 1},
        {"only a longer port in use", 0, tcp_listen(80800), 22, 8080, 443, 9000, "OK", 1},
        {"ssh in use, nothing else looked at", 0, tcp_listen(2222), 2222, 8080, 8443, 9100, "POE_Port_Error", 1},
        {"https in use", 0, tcp_listen(8443), 22, 80, 8443, 9000, "POE_Port_Error", 1},
        {"point of sale in use after the others passed", 0, tcp_listen(9100), 2222, 8080, 8443, 9100,
         "POS_Port_Error", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the baseline so that only the ports the case changes are compared
        // with stored ones and checked.
        PortRecord base = ports(0, 22, 80, 554, 443, 9000);
        ASSERT_EQ(write_port(CONFIG_DB_PATH, &base), 0);
        set_param_int(CONFIG_DB_PATH, "max_poe_num", c.poe);
        listening(c.in_use);
        // Emptying the call log makes netstat_calls count only this case's runs.
        root.write_file("/netstat.calls", "");
        // no_trace compares against this snapshot to show a refused change left nothing behind.
        Trace before = trace();
        CgiResult r = post("/7051", port_body(c.ssh, c.http, c.https, c.pos));
        EXPECT_EQ(r.out, text_answer(c.answer));
        EXPECT_EQ(netstat_calls(), c.netstat_runs);
        EXPECT_FALSE(root.exists("/tmp/port"));
        if (std::string(c.answer) == "OK") {
            EXPECT_EQ(bytes_of(stored_port()), bytes_of(ports(1, c.ssh, c.http, 554, c.https, c.pos)));
            // No access switch in the form and the point-of-sale port
            // (9000) unchanged: neither is sent.
            ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3617, 3485, 1702}));
            // enableMsg is 0 in port_body, sent as the text "0".
            EXPECT_EQ(r.requests[0].payload, Bytes("0\0\0\0\0\0\0\0\0\0", 10));
            EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 918, 0));
            EXPECT_EQ(r.requests[2].payload, text32("more"));
        } else {
            // Refused: nothing of the page stored, nothing sent.
            EXPECT_TRUE(no_trace(before, r));
        }
    }
}

TEST_F(PortsTest, PushTypesFollowTheCountAndTheArray)
{
    // Seventy entries, more than the 64-channel cap.
    std::string seventy = "[6";
    for (int i = 1; i < 70; i++)
        seventy += ",6";
    seventy += "]";
    std::map<int32_t, int32_t> all64;
    for (int32_t i = 0; i < 64; i++)
        all64[i] = 6;
    struct Case {
        const char *more;
        std::string arr;
        std::map<int32_t, int32_t> stored;
    } cases[] = {
        {"\"channel_num\":3", "[1,2,3]", {{0, 1}, {1, 2}, {2, 3}}},
        {"\"channel_num\":100", "[4,5]", {{0, 4}, {1, 5}}},
        {"\"channel_num\":2", "[7,8,9]", {{0, 7}, {1, 8}}},
        {"\"channel_num\":3", "[1,null,3]", {{0, 1}, {2, 3}}},
        {"\"channel_num\":70", seventy, all64},
        {"\"channel_num\":2", "\"12\"", {}},
        {"\"channel_num\":-5", "[1]", {}},
        {"\"other\":0", "[1]", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.more) + " " + c.arr);
        // Every channel's stored event is erased so the map reflects only this post.
        for (int32_t chn = 0; chn < 64; chn++)
            ASSERT_EQ(qxdb::erase_raw(CONFIG_DB_PATH, qxdb::kPushMsgEvent.kind, nullptr, chn), 0);
        CgiResult r = post("/7051", port_body(22, 80, 443, 9000, "," + std::string(c.more) + ",\"pushTypeArr\":" + c.arr));
        EXPECT_EQ(r.out, text_answer("OK"));
        EXPECT_EQ(stored_push_types(), c.stored);
    }
}

TEST_F(PortsTest, MalformedChangesAnswerNothing)
{
    // Each body lacks a required member or carries an out-of-range value (enableSsh 2, negative
    // ports, enableMsg -1); all are answered with empty output.
    const char *bodies[] = {
        "",
        "not json",
        "[1]",
        R"({"sshPort":22,"httpPort":80,"rtspPort":554,"servicePort":6036,"enableMsg":0})",
        R"({"enableSsh":2,"sshPort":22,"httpPort":80,"rtspPort":554,"servicePort":6036,"enableMsg":0})",
        R"({"enableSsh":1,"sshPort":-1,"httpPort":80,"rtspPort":554,"servicePort":6036,"enableMsg":0})",
        R"({"enableSsh":1,"sshPort":22,"rtspPort":554,"servicePort":6036,"enableMsg":0})",
        R"({"enableSsh":1,"sshPort":22,"httpPort":80,"rtspPort":-3,"servicePort":6036,"enableMsg":0})",
        R"({"enableSsh":1,"sshPort":22,"httpPort":80,"rtspPort":554,"enableMsg":0})",
        R"({"enableSsh":1,"sshPort":22,"httpPort":80,"rtspPort":554,"servicePort":6036,"enableMsg":-1})",
        R"({"enableSsh":1,"sshPort":22,"httpPort":80,"rtspPort":554,"servicePort":6036})",
    };
    for (const char *body : bodies) {
        Trace before = trace();
        CgiResult r = post("/7051", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
        // Refusal happens before any port check, so netstat never runs.
        EXPECT_EQ(netstat_calls(), 0u) << body;
    }
}

TEST_F(PortsTest, BrokenStoreAnswersTheErrorAndTellsNobody)
{
    // After break_store the change answers the text error with no requests sent, and the read
    // answers the JSON error.
    break_store();
    CgiResult r = post("/7051", port_body(22, 80, 443, 9000, ",\"needReboot\":1,\"enableAccess\":1"));
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/7050").out, kJsonError);
}

} // namespace
