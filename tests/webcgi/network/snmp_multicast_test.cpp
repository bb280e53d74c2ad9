// SNMP "/7090", "/7091", channel access "/7092", multicast "/7033",
// "/7034", default route "/7096" and the address checks "/7070", "/7071".
#include <gtest/gtest.h>

#include "netsvc_fixture.h"

using namespace nvrtest;
using namespace nettest;

namespace {


// The stored ports 22, 80, 554 and 443 are the ones the SNMP read echoes after its own members.
class SnmpTest : public NetsvcTest {
protected:
    void SetUp() override
    {
        NetsvcTest::SetUp();
        PortRecord p;
        memset(&p, 0, sizeof p);
        p.ssh_port = 22;
        p.http_port = 80;
        p.rtsp_port = 554;
        p.https_port = 443;
        ASSERT_EQ(write_port(CONFIG_DB_PATH, &p), 0);
    }
};

SnmpRecord stored_snmp() { return nvrtest::read_stored(read_snmp); }

// The assertion needs a void function; the record is zeroed so untouched bytes compare equal
// later.
void store_snmp_port(int32_t port)
{
    SnmpRecord s;
    memset(&s, 0, sizeof s);
    s.port = port;
    copy_text(s.read_community, "public");
    ASSERT_EQ(write_snmp(CONFIG_DB_PATH, &s), 0);
}

TEST_F(SnmpTest, SetTakesEveryKeyAndReadShowsThemWithThePorts)
{
    store_snmp_port(161);
    // write_community is 70 characters; it is stored and shown as 63 because its text field runs
    // from offset 8 to 72.
    const std::string body =
        R"({"v1_enable":1,"v2c_enable":1,"write_community":")" + many('w', 70) +
        R"(","read_community":"public","v3_enable":1,"read_security_name":"reader","read_level_security":2,)"
        R"("read_auth_algorithm":1,"read_auth_password":"ra-pass","read_pri_algorithm":3,"read_pri_password":"rp",)"
        R"("write_security_name":"writer","write_level_security":4,"write_auth_algorithm":5,)"
        R"("write_auth_password":"wa-pass","write_pri_algorithm":6,"write_pri_password":"wp","port":1161})";
    CgiResult r = post("/7091", body);
    EXPECT_EQ(r.out, text_answer("OK"));
    // Only the 1702 request with "snmp" is sent, and netstat runs once because the port moves from
    // 161 to 1161.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1702}));
    EXPECT_EQ(r.requests[0].payload, text32("snmp"));
    EXPECT_EQ(netstat_calls(), 1u);
    // Byte by byte at the record's offsets.
    EXPECT_EQ(hex(bytes_of(stored_snmp())), hex(Buf(552)
                                                     .i32(0, 1)
                                                     .i32(4, 1)
                                                     .text(8, many('w', 63))
                                                     .text(72, "public")
                                                     .i32(136, 1)
                                                     .text(140, "reader")
                                                     .i32(204, 2)
                                                     .i32(208, 1)
                                                     .text(212, "ra-pass")
                                                     .i32(276, 3)
                                                     .text(280, "rp")
                                                     .text(344, "writer")
                                                     .i32(408, 4)
                                                     .i32(412, 5)
                                                     .text(416, "wa-pass")
                                                     .i32(480, 6)
                                                     .text(484, "wp")
                                                     .i32(548, 1161)
                                                     .b));
    // The read joins the stored SNMP record with the four ports from the port record.
    EXPECT_EQ(get("/7090").out,
              json_answer("{ \"v1_enable\": 1, \"v2c_enable\": 1, \"write_community\": \"" + many('w', 63) +
                          "\", \"read_community\": \"public\", \"v3_enable\": 1, \"read_security_name\": \"reader\", "
                          "\"read_level_security\": 2, \"read_auth_algorithm\": 1, \"read_auth_password\": "
                          "\"ra-pass\", \"read_pri_algorithm\": 3, \"read_pri_password\": \"rp\", "
                          "\"write_security_name\": \"writer\", \"write_level_security\": 4, "
                          "\"write_auth_algorithm\": 5, \"write_auth_password\": \"wa-pass\", "
                          "\"write_pri_algorithm\": 6, \"write_pri_password\": \"wp\", \"port\": 1161, "
                          "\"sshPort\": 22, \"httpPort\": 80, \"rtspPort\": 554, \"httpsPort\": 443 }"));
}

TEST_F(SnmpTest, PortChecks)
{
    struct Case {
        const char *name;
        int32_t poe;
        std::string in_use;
        const char *body;
        const char *answer;
        size_t netstat_runs;
    } cases[] = {
        {"same port, though listed", 0, tcp_listen(161), R"({"port":161,"v1_enable":1})", "OK", 0},
        {"no port: the stored one", 0, tcp_listen(161), R"({"v1_enable":1})", "OK", 0},
        {"free port", 0, tcp_listen(161), R"({"port":1161,"v1_enable":1})", "OK", 1},
        {"port in use", 0, tcp_listen(1161), R"({"port":1161,"v1_enable":1})", "POE_Port_Error", 1},
        {"PoE port", 8, "", R"({"port":23008,"v1_enable":1})", "POE_Port_Error", 0},
        {"past the PoE ports", 8, "", R"({"port":23009,"v1_enable":1})", "OK", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores port 161 so "same port" and "no port" compare against it.
        store_snmp_port(161);
        set_param_int(CONFIG_DB_PATH, "max_poe_num", c.poe);
        listening(c.in_use);
        root.write_file("/netstat.calls", "");
        Trace before = trace();
        CgiResult r = post("/7091", c.body);
        EXPECT_EQ(r.out, text_answer(c.answer));
        EXPECT_EQ(netstat_calls(), c.netstat_runs);
        if (std::string(c.answer) == "OK") {
            EXPECT_EQ(stored_snmp().v1_enable, 1);
            EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1702}));
        } else {
            EXPECT_TRUE(no_trace(before, r));
        }
    }
}

TEST_F(SnmpTest, MalformedAndBrokenStore)
{
    store_snmp_port(161);
    // Bodies that are not a JSON object are refused on the SNMP change.
    expect_refused("/7091", {"", "x", "[]"});
    break_store();
    CgiResult r = post("/7091", R"({"port":161})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/7090").out, kJsonError);
}

TEST_F(SnmpTest, ChannelAccess)
{
    // With ch_access unset the access flag reads 0.
    EXPECT_EQ(get("/7092").out, json_answer("{ \"access\": 0 }"));
    set_param_int(CONFIG_DB_PATH, "ch_access", 1);
    EXPECT_EQ(get("/7092").out, json_answer("{ \"access\": 1 }"));
}

MulticastRecord multicast(int32_t enable, const char *ip)
{
    MulticastRecord m;
    memset(&m, 0, sizeof m);
    m.enable = enable;
    copy_text(m.ip, ip);
    return m;
}

// Cases run in order on the same stored record, so each starts from what the previous one stored:
// "switch only" keeps the address from "address only".
TEST_F(SnmpTest, MulticastChangesOnlyWhatIsSent)
{
    MulticastRecord m = multicast(1, "239.0.0.1");
    ASSERT_EQ(write_multicast(CONFIG_DB_PATH, &m), 0);
    EXPECT_EQ(get("/7033").out, json_answer("{ \"enable\": 1, \"ip\": \"239.0.0.1\" }"));

    struct Case {
        const char *name;
        std::string body;
        MulticastRecord after;
    } cases[] = {
        {"address only", R"({"ip":"239.1.1.1"})", multicast(1, "239.1.1.1")},
        {"switch only", R"({"enable":0})", multicast(0, "239.1.1.1")},
        {"both, address cut", "{\"enable\":1,\"ip\":\"" + many('9', 80) + "\"}", multicast(1, many('9', 64).c_str())},
        {"neither", "{}", multicast(1, many('9', 64).c_str())},
    };
    // The daemon's status 0 is returned as "res"; the payload is the whole multicast record.
    daemon.reply_status(1729, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgiResult r = post("/7034", c.body);
        EXPECT_EQ(r.out, json_answer("{ \"res\": 0 }"));
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1729}));
        EXPECT_EQ(r.requests[0].payload, bytes_of(c.after));
        MulticastRecord s;
        ASSERT_EQ(read_multicast(CONFIG_DB_PATH, &s), 0);
        EXPECT_EQ(bytes_of(s), bytes_of(c.after));
    }
}

TEST_F(SnmpTest, MulticastErrors)
{
    // Two bytes cannot hold a status, so the answer is the JSON error even though the request went
    // out.
    daemon.reply(1729, "\x01\x02"); // too short: no status
    CgiResult r = post("/7034", R"({"enable":1})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1729}));
    expect_refused("/7034", {"", "x", "[1]"}, kJsonError);
    break_store();
    r = post("/7034", R"({"enable":1})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/7033").out, kJsonError);
}

TEST_F(SnmpTest, DefaultRouteKeepsTheRestOfTheNetworkRecord)
{
    NetworkRecord n;
    // Filling with 0x33 makes any field the handler rewrote, other than default_route, show up in
    // the byte comparison.
    memset(&n, 0x33, sizeof n);
    n.default_route = 0;
    ASSERT_EQ(write_network(CONFIG_DB_PATH, &n), 0);
    // The daemon's -2 is passed through unchanged as "res".
    daemon.reply_status(1724, -2);
    CgiResult r = post("/7096", R"({"defaultRoute":"1"})");
    EXPECT_EQ(r.out, json_answer("{ \"res\": -2 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1724}));
    // The text "1" is sent as the 32-bit value 1.
    EXPECT_EQ(r.requests[0].payload, le32(1));
    NetworkRecord after;
    ASSERT_EQ(read_network(CONFIG_DB_PATH, &after), 0);
    n.default_route = 1;
    EXPECT_EQ(bytes_of(after), bytes_of(n));

    // An empty object or a non-numeric interface name is refused; after break_store even a valid
    // numeric 0 fails at the store and sends nothing.
    expect_refused("/7096", {"", "x", "{}", R"({"defaultRoute":"eth1"})"}, kJsonError);
    break_store();
    r = post("/7096", R"({"defaultRoute":0})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(SnmpTest, AddressChecks)
{
    struct Case {
        const char *name;
        const char *path;
        std::string body;
        int32_t code;
        Bytes payload;
        Bytes reply; // "-" for none
        std::string answer;
    } cases[] = {
        {"free", "/7070", R"({"ip":"192.168.1.50"})", 3005, Buf(20).text(0, "192.168.1.50").b, le32(0),
         text_answer("0")},
        {"in use", "/7070", R"({"ip":"192.168.1.50"})", 3005, Buf(20).text(0, "192.168.1.50").b, le32(3),
         text_answer("-1")},
        {"long address cut to 19", "/7070", "{\"ip\":\"" + many('1', 25) + "\"}", 3005,
         Buf(20).text(0, many('1', 19)).b, le32(0), text_answer("0")},
        {"short reply", "/7070", R"({"ip":"10.0.0.1"})", 3005, Buf(20).text(0, "10.0.0.1").b, "\x01",
         kTextError},
        {"on an interface", "/7071", R"({"dev":"eth1","ip":"10.0.0.7"})", 3006,
         Buf(32).text(0, "eth1").text(16, "10.0.0.7").b, le32(-1), text_answer("-1")},
        {"long texts cut to 15", "/7071", "{\"dev\":\"" + many('e', 20) + "\",\"ip\":\"" + many('2', 20) + "\"}",
         3006, Buf(32).text(0, many('e', 15)).text(16, many('2', 15)).b, le32(0), text_answer("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        daemon.reply(c.code, c.reply);
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answer);
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{c.code}));
        EXPECT_EQ(r.requests[0].payload, c.payload);
    }
    // A missing or non-string dev or ip is refused on /7071.
    expect_refused("/7071", {"", "x", "{}", R"({"ip":5})", R"({"ip":"1.2.3.4"})"});
    // /7070 without "ip" answers nothing and sends nothing.
    CgiResult r = post("/7070", "{}");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
