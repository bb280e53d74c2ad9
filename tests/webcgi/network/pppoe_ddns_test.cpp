// PPPoE "/7010", "/7011"; DDNS "/7020", "/7021" and its state "/7094".
#include <gtest/gtest.h>

#include "network_fixture.h"
#include "web_utils/file_utils.h"

using namespace nvrtest;
using namespace nettest;

namespace {

class PppoeDdnsTest : public NetworkTest {};


PppoeRecord pppoe(int32_t enable, int32_t auto_connect, const char *user, const char *password)
{
    PppoeRecord p;
    memset(&p, 0, sizeof p);
    p.enable = enable;
    p.auto_connect = auto_connect;
    copy_text(p.user_name, user);
    copy_text(p.password, password);
    return p;
}

PppoeRecord stored_pppoe() { return nvrtest::read_stored(read_pppoe); }

DdnsRecord stored_ddns() { return nvrtest::read_stored(read_ddns); }

TEST_F(PppoeDdnsTest, PppoeReadShowsTheLinkAddress)
{
    PppoeRecord p = pppoe(1, 1, "dsl-user", "s3cret");
    ASSERT_EQ(write_pppoe(CONFIG_DB_PATH, &p), 0);
    const std::string head =
        "{ \"enable\": 1, \"autoConnect\": 1, \"userName\": \"dsl-user\", \"password\": \"s3cret\", ";
    struct Case {
        const char *table;   // the root's interface addresses, nullptr for none
        const char *addr;
    } cases[] = {
        {nullptr, "0.0.0.0"},
        {"eth0 192.168.1.10\n", "0.0.0.0"},
        {"# interface address\neth0 192.168.1.10\nppp0 100.64.12.7\n", "100.64.12.7"},
        {"ppp0 not-an-address\n", "0.0.0.0"},
    };
    for (const Case &c : cases) {
        if (c.table)
            root.write_file("/proc/net/if_inet4", c.table);
        CgiResult r = get("/7010");
        EXPECT_EQ(r.out, json_answer(head + "\"pppoeipaddr\": \"" + c.addr + "\" }")) << (c.table ? c.table : "none");
        EXPECT_TRUE(r.requests.empty());
    }
}

TEST_F(PppoeDdnsTest, PppoeSetBuildsTheRecordFromTheRequest)
{
    PppoeRecord old = pppoe(0, 1, "old-user", "old-pass");
    ASSERT_EQ(write_pppoe(CONFIG_DB_PATH, &old), 0);
    CgiResult r = post("/7011", "{\"enable\": 1, \"userName\": \"" + many('u', 70) + "\", \"password\": \"pw\"}");
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1702, 3485}));
    EXPECT_EQ(r.requests[0].payload, text32("pppoe"));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[1], 4, 204, 915, 0));
    // "autoConnect" was not sent: 0, not the stored 1; the name is cut to 63.
    EXPECT_EQ(bytes_of(stored_pppoe()), bytes_of(pppoe(1, 0, many('u', 63).c_str(), "pw")));
}

TEST_F(PppoeDdnsTest, RefusedSetsAnswerNothing)
{
    PppoeRecord old = pppoe(0, 1, "old-user", "old-pass");
    ASSERT_EQ(write_pppoe(CONFIG_DB_PATH, &old), 0);
    struct Case {
        const char *path;
        const char *body;
    } cases[] = {
        {"/7011", "{\"enable\": 2, \"userName\": \"x\"}"},
        {"/7011", "{\"enable\": -1}"},
        {"/7011", "{\"userName\": \"x\"}"},
        {"/7011", "not json"},
        {"/7011", ""},
        {"/7021", "{\"enable\": 1, \"updateFreq\": -1}"},
        {"/7021", "{\"enable\": 1}"},
        {"/7021", "{\"enable\": 2, \"updateFreq\": 5}"},
        {"/7021", "{\"updateFreq\": 5}"},
        {"/7021", "[1]"},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, "") << c.path << " " << c.body;
        EXPECT_TRUE(r.requests.empty()) << c.path << " " << c.body;
    }
    EXPECT_EQ(bytes_of(stored_pppoe()), bytes_of(old));
    DdnsRecord none;
    memset(&none, 0, sizeof none);
    EXPECT_EQ(bytes_of(stored_ddns()), bytes_of(none));
}

TEST_F(PppoeDdnsTest, DdnsPortsAreSetAndReadUnderOtherKeys)
{
    CgiResult r = post("/7021",
                       "{\"enable\": 1, \"domain\": \"dyndns.example\", \"userName\": \"" + many('n', 40) +
                           "\", \"password\": \"pw\", \"hostName\": \"cam.example.net\", \"freeDNSHash\": \"abc123\", "
                           "\"updateFreq\": 0, \"http\": 8080, \"rtsp\": 554, \"http_port\": 1, "
                           "\"ddnsurl\": \"https://u.example/upd\"}");
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1702, 3485}));
    EXPECT_EQ(r.requests[0].payload, text32("ddns"));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[1], 4, 204, 916, 0));

    DdnsRecord d = stored_ddns();
    EXPECT_EQ(d.http_port, 8080);
    EXPECT_EQ(d.rtsp_port, 554);
    EXPECT_EQ(std::string(d.user_name), many('n', 31));

    char mac1[18], mac2[18];
    get_mac_addr(mac1, mac2);
    EXPECT_EQ(get("/7020").out,
              json_answer("{ \"enable\": 1, \"domain\": \"dyndns.example\", \"userName\": \"" + many('n', 31) +
                          "\", \"password\": \"pw\", \"hostName\": \"cam.example.net\", "
                          "\"ddnsurl\": \"https:\\/\\/u.example\\/upd\", \"freeDNSHash\": \"abc123\", "
                          "\"updateFreq\": 0, \"http_port\": 8080, \"rtsp_port\": 554, \"mac\": \"" +
                          std::string(mac1) + "\" }"));
}

TEST_F(PppoeDdnsTest, DdnsStateFromTheDaemon)
{
    struct Case {
        const char *name;
        bool answered;
        Bytes reply;
        std::string out;
    } cases[] = {
        {"state", true, le32(3), json_answer("{ \"status\": 3 }")},
        {"state with more bytes", true, le32(-2) + le32(7), json_answer("{ \"status\": -2 }")},
        {"too short", true, Bytes("\x01\x00", 2), kJsonError},
        {"no reply", false, "", kJsonError},
    };
    for (const Case &c : cases) {
        if (c.answered)
            daemon.reply(3309, c.reply);
        else
            daemon.on(3309, {});
        CgiRequest req = nvrtest::get("/7094");
        req.env["NVR_IPC_TICK_US"] = "100";
        CgiResult r = run(req);
        EXPECT_EQ(r.out, c.out) << c.name;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3309})) << c.name;
        EXPECT_EQ(r.requests[0].payload, "") << c.name;
    }
}

TEST_F(PppoeDdnsTest, StoreThatFails)
{
    break_store();
    for (const char *path : {"/7011", "/7021"}) {
        CgiResult r = post(path, "{\"enable\": 1, \"updateFreq\": 5}");
        EXPECT_EQ(r.out, kTextError) << path;
        EXPECT_TRUE(r.requests.empty()) << path;
    }
    EXPECT_EQ(get("/7010").out, kJsonError);
    EXPECT_EQ(get("/7020").out, kJsonError);
}

} // namespace
