// Searching for cameras and changing their network settings: "/2006"
// search, "/2011" single change, "/2032" batch change, "/2033" batch results.
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

// Adds nothing to RouteTest; every test drives a page with scripted daemon replies and checks the
// answer along with each request sent.
class CameraSearchTest : public RouteTest {};

// One camera found record of reply 8200 (760 bytes).
struct Found {
    std::string ip, mac;
    int32_t port = 0, protocol = 0;
    std::string vendor, sn, fw, model;
    int32_t model_id = 0;
    std::string netmask, dns, gateway, netif;
    int32_t active = 0;
    std::string name, sn_real;

    // Writes each field into a zeroed 760-byte record at its fixed offset; each text gets the room
    // up to the next offset, so ip has 32 bytes, netif 8 (620 to 628) and sn_real 64 (696 to the
    // end).
    Bytes bytes() const
    {
        return Buf(760)
            .text(0, ip)
            .text(32, mac)
            .i32(64, port)
            .i32(68, protocol)
            .text(72, vendor)
            .text(264, sn)
            .text(392, fw)
            .text(456, model)
            .i32(520, model_id)
            .text(524, netmask)
            .text(556, dns)
            .text(588, gateway)
            .text(620, netif)
            .i32(628, active)
            .text(632, name)
            .text(696, sn_real)
            .b;
    }
};

size_t occurrences(const std::string &s, const std::string &what)
{
    size_t n = 0;
    // Counts overlapping matches as well, since each search restarts one byte past the previous
    // hit.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

// ---- search -----------------------------------------------------------------

TEST_F(CameraSearchTest, SearchListsEachFoundCamera)
{
    Found a;
    a.ip = "192.168.1.64";
    a.mac = "00:12:41:a0:01:01";
    a.port = 80;
    a.protocol = 2;
    a.vendor = "ACME";
    a.sn = "SN1";
    a.fw = "V5.6";
    a.model = "IPC-B2M";
    a.model_id = 12;
    a.netmask = "255.255.255.0";
    a.dns = "8.8.8.8";
    a.gateway = "192.168.1.1";
    a.netif = "eth0";
    a.active = 1;
    a.name = "Front door";
    a.sn_real = "SN1-FULL";

    // A name with a byte of 128 or more is listed as ""; texts that fill
    // their fields are read within them; a trailing partial record is left out.
    Found b;
    b.ip = std::string(32, '1');
    b.netif = std::string(8, 'e');
    // The name is valid UTF-8, yet its two-byte e-acute is enough to blank it.
    b.name = "Caf\xc3\xa9";
    b.sn_real = std::string(64, 's');
    // Two whole records are followed by 300 bytes that cannot form a third; b's unset fields
    // answer as empty texts and zeros.
    daemon.reply(3200, a.bytes() + b.bytes() + Bytes(300, 'x'));

    // The "nic" member is accepted but never reaches the request, whose payload is only the
    // protocol word.
    CgiResult r = post("/2006", "{\"protocol\": 2, \"nic\": \"eth0\"}");
    EXPECT_EQ(r.out,
              json_answer("{ \"resultString\": \"OK\", \"IPC\": [ "
                          "{ \"ipAddr\": \"192.168.1.64\", \"managePort\": 80, \"protocol\": 2, "
                          "\"macAddr\": \"00:12:41:a0:01:01\", \"vendor\": \"ACME\", \"sn\": \"SN1\", "
                          "\"fwVersion\": \"V5.6\", \"model\": \"IPC-B2M\", \"modelId\": 12, "
                          "\"netmask\": \"255.255.255.0\", \"dns\": \"8.8.8.8\", \"gateway\": \"192.168.1.1\", "
                          "\"netif\": \"eth0\", \"active_status\": 1, \"name\": \"Front door\", "
                          "\"snReal\": \"SN1-FULL\" }, "
                          "{ \"ipAddr\": \"" + std::string(32, '1') + "\", \"managePort\": 0, \"protocol\": 0, "
                          "\"macAddr\": \"\", \"vendor\": \"\", \"sn\": \"\", \"fwVersion\": \"\", \"model\": \"\", "
                          "\"modelId\": 0, \"netmask\": \"\", \"dns\": \"\", \"gateway\": \"\", "
                          "\"netif\": \"eeeeeeee\", \"active_status\": 0, \"name\": \"\", "
                          "\"snReal\": \"" + std::string(64, 's') + "\" } ] }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3200);
    EXPECT_EQ(r.requests[0].payload, le32(2));
}

TEST_F(CameraSearchTest, SearchThatFindsNothingAnswersNo)
{
    // No records at all, and a payload too short for one.
    for (const Bytes &reply : {Bytes(), Bytes(759, '\x01')}) {
        daemon.reply(3200, reply);
        CgiResult r = post("/2006", "{\"protocol\": 0}");
        EXPECT_EQ(r.out, json_answer("{ \"resultString\": \"NO\", \"IPC\": [ ] }")) << reply.size();
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3200}));
    }
}

// A large site holds more cameras than the recorder has channels: every
// whole record of the reply is listed, in reply order; a cut-off record at
// the end is not.
TEST_F(CameraSearchTest, SearchListsEveryCameraTheReplyHolds)
{
    Bytes reply;
    // Seventy 760-byte records are followed by the first 300 bytes of a seventy-first.
    for (int i = 1; i <= 70; i++) {
        Found f;
        f.ip = "10.0.1." + std::to_string(i);
        reply += f.bytes();
    }
    Found cut;
    cut.ip = "10.0.9.9";
    reply += cut.bytes().substr(0, 300);
    daemon.reply(3200, reply);
    CgiResult r = post("/2006", "{\"protocol\": 7}");
    EXPECT_EQ(r.body.rfind("{ \"resultString\": \"OK\", \"IPC\": [ ", 0), 0u);
    EXPECT_EQ(occurrences(r.body, "\"ipAddr\": \"10.0.1."), 70u);
    size_t at = 0;
    for (int i = 1; i <= 70; i++) {
        size_t next = r.body.find("\"ipAddr\": \"10.0.1." + std::to_string(i) + "\"", at);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
    EXPECT_EQ(r.body.find("10.0.9.9"), std::string::npos);
    // Protocol 7, the highest one accepted, goes out as the payload word.
    EXPECT_EQ(r.requests[0].payload, le32(7));
}

TEST_F(CameraSearchTest, SearchWithoutAUsableProtocolDoesNothing)
{
    daemon.reply(3200, "");
    expect_refused("/2006", {"", "{", "[2]", "{\"nic\": \"eth0\"}", "{\"protocol\": 8}", "{\"protocol\": -1}",
                             "{\"protocol\": \"x\"}", "{\"protocol\": null}"});
}

TEST_F(CameraSearchTest, SearchWithoutAReplyIsTheJsonError)
{
    // No reply is set for 3200 here, so the page answers the JSON error even though the request
    // went out.
    CgiResult r = post("/2006", "{\"protocol\": 1}");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3200}));
}

// ---- single change ----------------------------------------------------------

// The network change record of request 3205 (388 bytes); the batch record
// of request 3229 adds the channel and the batch number (396 bytes).
Bytes change_record(const std::string &mac, const std::string &old_ip, const std::string &new_ip,
                    const std::string &mask, const std::string &gw, const std::string &dns, int32_t port,
                    const std::string &user, const std::string &pw, int32_t protocol, const std::string &netif)
{
    // Each text gets the room up to the next offset: mac 48 bytes, each address 32 and user 64;
    // bytes 316 to 380 stay zero, and netif starts at 380 in the last 8 bytes.
    return Buf(388)
        .text(0, mac)
        .text(48, old_ip)
        .text(80, new_ip)
        .text(112, mask)
        .text(144, gw)
        .text(176, dns)
        .i32(208, port)
        .text(212, user)
        .text(276, pw)
        .i32(312, protocol)
        .text(380, netif)
        .b;
}

// A complete, valid body whose values map one to one onto the change_record built in
// SingleChangeResultsBecomeCompactTexts.
const char *kChange =
    "{\"macAddr\": \"00:12:41:a0:01:01\", \"oldIpcAddr\": \"192.168.1.64\", \"newIpcAddr\": \"10.0.0.64\", "
    "\"netmask\": \"255.0.0.0\", \"gateway\": \"10.0.0.1\", \"primaryDNS\": \"10.0.0.2\", \"port\": 8000, "
    "\"username\": \"admin\", \"password\": \"pw\", \"protocol\": 2, \"netif\": \"eth1\"}";

TEST_F(CameraSearchTest, SingleChangeResultsBecomeCompactTexts)
{
    // Results 0 to 4 each have their own text, while 5, 7 and -1 answer ERROR; the answer is
    // compact JSON, unlike the spaced answers of the other pages.
    const struct {
        int32_t result;
        const char *answer;
    } cases[] = {
        {0, "{\"resultString\":\"OK\"}"},           {1, "{\"resultString\":\"NETWORK_ERR\"}"},
        {2, "{\"resultString\":\"INVALID_USER\"}"}, {3, "{\"resultString\":\"UNKNOWN_ERR\"}"},
        {4, "{\"resultString\":\"PROTO_NOT_SUPPORT\"}"}, {5, "{\"resultString\":\"ERROR\"}"},
        {7, "{\"resultString\":\"ERROR\"}"},        {-1, "{\"resultString\":\"ERROR\"}"},
    };
    const Bytes want = change_record("00:12:41:a0:01:01", "192.168.1.64", "10.0.0.64", "255.0.0.0", "10.0.0.1",
                                     "10.0.0.2", 8000, "admin", "pw", 2, "eth1");
    for (const auto &c : cases) {
        daemon.reply_status(3205, c.result);
        CgiResult r = post("/2011", kChange);
        EXPECT_EQ(r.out, json_answer(c.answer)) << c.result;
        ASSERT_EQ(r.requests.size(), 1u);
        EXPECT_EQ(r.requests[0].code, 3205);
        // The same record is sent whatever result comes back.
        EXPECT_EQ(hex(r.requests[0].payload), hex(want));
    }
}

TEST_F(CameraSearchTest, SingleChangeCutsTextsToTheirFields)
{
    daemon.reply_status(3205, 0);
    // Texts are cut as follows: 60 m to 47, 40 o to 31, 70 u to 63, 40 p to 32 and 9 i to 5;
    // gateway given as the number 1 goes out as the text "1", and port given as the string "65535"
    // is taken as 65535.
    const std::string body = "{\"macAddr\": \"" + std::string(60, 'm') + "\", \"oldIpcAddr\": \"" +
                             std::string(40, 'o') + "\", \"newIpcAddr\": \"n\", \"netmask\": \"\", \"gateway\": 1, "
                             "\"primaryDNS\": \"d\", \"port\": \"65535\", \"username\": \"" + std::string(70, 'u') +
                             "\", \"password\": \"" + std::string(40, 'p') + "\", \"protocol\": 0, \"netif\": \"" +
                             std::string(9, 'i') + "\"}";
    CgiResult r = post("/2011", body);
    EXPECT_EQ(r.out, json_answer("{\"resultString\":\"OK\"}"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(change_record(std::string(47, 'm'), std::string(31, 'o'), "n", "", "1", "d", 65535,
                                std::string(63, 'u'), std::string(32, 'p'), 0, std::string(5, 'i'))));

    // Without "netif" the field stays empty.
    r = post("/2011", "{\"macAddr\": \"a\", \"oldIpcAddr\": \"b\", \"newIpcAddr\": \"c\", \"netmask\": \"d\", "
                      "\"gateway\": \"e\", \"primaryDNS\": \"f\", \"port\": 0, \"username\": \"g\", "
                      "\"password\": \"h\", \"protocol\": 7}");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(hex(r.requests[0].payload), hex(change_record("a", "b", "c", "d", "e", "f", 0, "g", "h", 7, "")));
}

TEST_F(CameraSearchTest, SingleChangeWithAnIncompleteRequestDoesNothing)
{
    daemon.reply_status(3205, 0);
    std::vector<std::string> bodies = {"", "{", "[]"};
    // Each required member left out in turn.
    for (const char *key : {"macAddr", "oldIpcAddr", "newIpcAddr", "netmask", "gateway", "primaryDNS", "port",
                            "username", "password", "protocol"}) {
        std::string body = kChange;
        // Replacing the key's opening quote with "x turns, for example, "macAddr" into "xmacAddr",
        // so the member goes missing while the JSON stays valid.
        size_t at = body.find(std::string("\"") + key + "\"");
        ASSERT_NE(at, std::string::npos);
        body.replace(at, 1, "\"x");
        bodies.push_back(body);
    }
    // Ports above 65535 or below 0, a port with trailing text, protocols outside 0 to 7 and a
    // fractional protocol must be refused just like a missing member.
    for (const char *bad : {"\"port\": 65536", "\"port\": -1", "\"port\": \"80x\"", "\"protocol\": 8",
                            "\"protocol\": -1", "\"protocol\": 1.5"}) {
        std::string body = kChange;
        // key is the text before the colon, quotes included; the member is replaced from that key
        // up to the next comma or closing brace, so only its value changes.
        const std::string key = std::string(bad).substr(0, std::string(bad).find(':'));
        size_t at = body.find(key);
        size_t end = body.find_first_of(",}", at);
        body.replace(at, end - at, bad);
        bodies.push_back(body);
    }
    expect_refused("/2011", bodies);
}

TEST_F(CameraSearchTest, SingleChangeWithoutAResultIsTheJsonError)
{
    // An empty reply holds no result; no reply at all is the same.
    daemon.reply(3205, "");
    CgiResult r = post("/2011", kChange);
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3205}));
}

// ---- batch change -----------------------------------------------------------

Bytes batch_record(const Bytes &change, int32_t chn, int32_t num)
{
    // Appends the channel and the batch number as little-endian words after the 388-byte change
    // record, giving the 396 bytes of request 3229.
    return change + le32(chn) + le32(num);
}

TEST_F(CameraSearchTest, BatchSendsOneRequestPerListedCamera)
{
    // The m1 entry has a 40-character password, which goes out cut to 32 as in the single change;
    // the m3 entry lacks most members and gives port as "x".
    const std::string body =
        "{\"cnt\": 3, \"oIPCAddr\": ["
        "{\"macAddr\": \"m1\", \"oldIpcAddr\": \"1.1.1.1\", \"newIpcAddr\": \"2.2.2.2\", \"netmask\": \"255.0.0.0\", "
        "\"gateway\": \"2.0.0.1\", \"primaryDNS\": \"2.0.0.2\", \"port\": 80, \"username\": \"admin\", "
        "\"password\": \"" + std::string(40, 'p') + "\", \"protocol\": 2, \"netif\": \"eth0\", \"channelId\": 4, "
        "\"modifynum\": 2}, "
        "7, "
        "{\"macAddr\": \"m3\", \"port\": \"x\", \"channelId\": \"5\"}, "
        "{\"macAddr\": \"m4\"}]}";
    CgiResult r = post("/2032", body);
    EXPECT_EQ(r.out, text_answer("OK"));
    // The third entry is beyond "cnt"; the second is no camera and is skipped.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3229, 3229}));
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(batch_record(change_record("m1", "1.1.1.1", "2.2.2.2", "255.0.0.0", "2.0.0.1", "2.0.0.2", 80,
                                             "admin", std::string(32, 'p'), 2, "eth0"),
                               4, 2)));
    // Unlike the single change, a batch entry with missing members is still sent: its texts stay
    // empty, port "x" becomes 0, channelId "5" is read as 5 and modifynum falls to 0.
    EXPECT_EQ(hex(r.requests[1].payload),
              hex(batch_record(change_record("m3", "", "", "", "", "", 0, "", "", 0, ""), 5, 0)));
}

TEST_F(CameraSearchTest, BatchCountBeyondTheListSendsWhatTheListHolds)
{
    // Every body answers OK: a cnt larger than the list sends one request per listed entry, a
    // string cnt is read as a number, and a zero, negative or missing cnt, a missing list or an
    // oIPCAddr that is not an array sends nothing.
    const struct {
        const char *body;
        size_t sent;
    } cases[] = {
        {"{\"cnt\": 5, \"oIPCAddr\": [{\"macAddr\": \"a\"}, {\"macAddr\": \"b\"}]}", 2},
        {"{\"cnt\": \"1\", \"oIPCAddr\": [{\"macAddr\": \"a\"}, {\"macAddr\": \"b\"}]}", 1},
        {"{\"cnt\": 0, \"oIPCAddr\": [{\"macAddr\": \"a\"}]}", 0},
        {"{\"cnt\": -3, \"oIPCAddr\": [{\"macAddr\": \"a\"}]}", 0},
        {"{\"oIPCAddr\": [{\"macAddr\": \"a\"}]}", 0},
        {"{\"cnt\": 2, \"oIPCAddr\": {\"macAddr\": \"a\"}}", 0},
        {"{\"cnt\": 2}", 0},
        {"{}", 0},
    };
    for (const auto &c : cases) {
        CgiResult r = post("/2032", c.body);
        EXPECT_EQ(r.out, text_answer("OK")) << c.body;
        EXPECT_EQ(r.requests.size(), c.sent) << c.body;
        for (const DaemonMsg &m : r.requests) {
            EXPECT_EQ(m.code, 3229);
            // Each sent record is 396 bytes, the change record plus two words.
            EXPECT_EQ(m.payload.size(), 396u);
        }
    }
}

TEST_F(CameraSearchTest, BatchWithAnUnparsableTextDoesNothing)
{
    // Only bodies that are not readable JSON objects are refused; every readable object in the
    // test above answered OK.
    expect_refused("/2032", {"", "{", "{\"cnt\": 1, \"oIPCAddr\": [", "[1]"});
}

// ---- batch results ----------------------------------------------------------

// The batch result record of reply 8230 (3344 bytes).
Bytes results_record(int32_t count, const std::vector<std::pair<std::string, int32_t>> &entries)
{
    // Word 0 holds 99, which the page does not read, and word 4 holds the count; entries start at
    // 16 and take 52 bytes each, a 48-byte MAC then a result word, so 64 entries end exactly at
    // 3344.
    Buf b(3344);
    b.i32(0, 99).i32(4, count);
    // The helper stops at 64 entries, since a 65th would run past the 3344-byte record.
    for (size_t i = 0; i < entries.size() && i < 64; i++)
        b.text(16 + 52 * i, entries[i].first).i32(16 + 52 * i + 48, entries[i].second);
    return b.b;
}

TEST_F(CameraSearchTest, BatchResultsListTheCountedEntries)
{
    std::vector<std::pair<std::string, int32_t>> all;
    for (int i = 0; i < 64; i++)
        all.push_back({"mac" + std::to_string(i), i});
    all[1].first = std::string(48, 'f'); // a MAC filling its field
    const struct {
        int32_t count;
        size_t listed;
    } cases[] = {{2, 2}, {0, 0}, {-1, 0}, {64, 64}, {70, 64}};
    for (const auto &c : cases) {
        daemon.reply(3230, results_record(c.count, all));
        CgiResult r = get("/2033");
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3230}));
        EXPECT_EQ(r.requests[0].payload, "");
        EXPECT_EQ(occurrences(r.body, "\"mac\""), c.listed) << c.count;
        // The list is closed even with no entries, so in every case the answer ends with "] }".
        EXPECT_EQ(r.body.substr(r.body.size() - 3), "] }") << c.count;
    }
    daemon.reply(3230, results_record(2, all));
    // mac1 was replaced by 48 'f' characters that fill its field and are answered whole, and each
    // result word equals its entry index.
    EXPECT_EQ(get("/2033").out,
              json_answer("{ \"IPC\": [ { \"mac\": \"mac0\", \"result\": 0 }, { \"mac\": \"" + std::string(48, 'f') +
                          "\", \"result\": 1 } ] }"));
    daemon.reply(3230, results_record(0, all));
    EXPECT_EQ(get("/2033").out, json_answer("{ \"IPC\": [ ] }"));
}

TEST_F(CameraSearchTest, BatchResultsWithoutTheWholeRecordAreTheJsonError)
{
    // An empty reply and one a byte short of 3344 both answer the JSON error.
    for (const Bytes &reply : {Bytes(), Bytes(3343, '\0')}) {
        daemon.reply(3230, reply);
        CgiResult r = get("/2033");
        EXPECT_EQ(r.out, kJsonError) << reply.size();
    }
}

} // namespace
