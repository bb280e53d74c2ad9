// Interface settings "/7040" and "/7041", the network mode "/7042", the
// restart "/7043" and the factory MAC "/7044".
#include <gtest/gtest.h>

#include <json-c/json.h>
#include <unistd.h>

#include "network_fixture.h"
#include "web_utils/file_utils.h"

using namespace nvrtest;
using namespace nettest;

namespace {

class InterfacesTest : public NetworkTest {
protected:
    // These are the two MAC texts the form is expected to show: mac1_ in the bonded form, and both
    // in the two-port form.
    std::string mac1_, mac2_;
    void SetUp() override
    {
        NetworkTest::SetUp();
        // The MAC lookup asks the host's kernel, so the expected texts are
        // the ones it gives this process.
        char m1[18], m2[18];
        // get_mac_addr fills two 18-byte buffers, room for the 17-character colon form plus a
        // terminator.
        get_mac_addr(m1, m2);
        mac1_ = m1;
        mac2_ = m2;
    }
};

void set4(NetIpv4Settings &s, int32_t enable, int32_t type, const char *ip, const char *mask, const char *gw,
          const char *dns1, const char *dns2, int32_t mtu)
{
    s.enable = enable;
    s.type = type;
    copy_text(s.ip, ip);
    copy_text(s.netmask, mask);
    copy_text(s.gateway, gw);
    copy_text(s.dns1, dns1);
    copy_text(s.dns2, dns2);
    s.mtu = mtu;
}

void set6(NetIpv6Settings &s, const char *addr, const char *prefix, const char *gw)
{
    copy_text(s.addr, addr);
    copy_text(s.prefix, prefix);
    copy_text(s.gateway, gw);
}

// Every set filled with values of its own.
NetworkRecord sample(int32_t mode)
{
    // The record is zeroed for byte comparisons. bond, port1 and port2 each get different
    // addresses, MTUs and DNS servers, so a test can tell which set a form shows or a change
    // wrote. port2 is disabled and its second DNS is empty.
    NetworkRecord n;
    memset(&n, 0, sizeof n);
    n.mode = mode;
    copy_text(n.host_name, "nvr-lobby");
    n.primary_net = 1;
    set4(n.bond, 1, 0, "10.0.0.10", "255.255.255.0", "10.0.0.1", "8.8.8.8", "8.8.4.4", 1500);
    set4(n.port1, 1, 1, "192.168.1.10", "255.255.255.0", "192.168.1.1", "1.1.1.1", "1.0.0.1", 1400);
    set4(n.port2, 0, 0, "172.16.0.10", "255.255.0.0", "172.16.0.1", "9.9.9.9", "", 9000);
    set6(n.bond_v6, "2001:db8::10", "64", "2001:db8::1");
    set6(n.port1_v6, "2001:db8:1::10", "64", "2001:db8:1::1");
    set6(n.port2_v6, "2001:db8:2::10", "48", "2001:db8:2::1");
    n.default_route = 1;
    return n;
}

// This reads back the network record now in the store.
NetworkRecord stored_network() { return nvrtest::read_stored(read_network); }

void store(const NetworkRecord &n)
{
    // A fatal assertion here returns from store only, and the calling test goes on.
    ASSERT_EQ(write_network(CONFIG_DB_PATH, &n), 0);
}

// A member of a JSON answer as text, "<absent>" when it is not there.
std::string member(const std::string &body, const char *key)
{
    // json_object_get_string renders a number as text, so "mode": 0 comes back as "0". A body that
    // cannot be parsed gives "<absent>".
    json_object *o = json_tokener_parse(body.c_str());
    json_object *v = nullptr;
    std::string out = "<absent>";
    // The text is copied before json_object_put, because the pointer it came from belongs to the
    // parsed object.
    if (o && json_object_object_get_ex(o, key, &v))
        out = json_object_get_string(v);
    if (o)
        json_object_put(o);
    return out;
}

TEST_F(InterfacesTest, BondedAndTwoPortForms)
{
    // The stored mode is 2. The query is the mode asked for: 1 or 2 shows the bonded form from the
    // bond set, and 0 shows the two-port form from port1 and port2.
    store(sample(2));
    const std::string bonded =
        "{ \"mode\": MODE, \"hostName\": \"nvr-lobby\", \"primaryNet\": 1, \"enableNetwork1\": 1, \"networkType\": 0, "
        "\"ipAddr\": \"10.0.0.10\", \"netmask\": \"255.255.255.0\", \"gateway\": \"10.0.0.1\", \"macAddr\": \"" +
        mac1_ +
        "\", \"DNS1\": \"8.8.8.8\", \"DNS2\": \"8.8.4.4\", \"mtu\": 1500, \"ip6networkType\": 0, "
        "\"ip6Addr\": \"2001:db8::10\", \"ip6netmask\": \"64\", \"ip6gateway\": \"2001:db8::1\", \"defaultRoute\": 1 }";
    const std::string two_port =
        "{ \"mode\": 0, \"hostName\": \"nvr-lobby\", \"enableNetwork1\": 1, \"networkType\": 1, "
        "\"ipAddr\": \"192.168.1.10\", \"netmask\": \"255.255.255.0\", \"gateway\": \"192.168.1.1\", "
        "\"ip6networkType\": 0, \"ip6Addr\": \"2001:db8:1::10\", \"ip6netmask\": \"64\", "
        "\"ip6gateway\": \"2001:db8:1::1\", \"macAddr\": \"" +
        mac1_ +
        "\", \"DNS1\": \"1.1.1.1\", \"DNS2\": \"1.0.0.1\", \"mtu\": 1400, \"enableNetwork2\": 0, "
        "\"networkType2\": 0, \"ipAddr2\": \"172.16.0.10\", \"netmask2\": \"255.255.0.0\", "
        "\"gateway2\": \"172.16.0.1\", \"ip6networkType2\": 0, \"ip6Addr2\": \"2001:db8:2::10\", "
        "\"ip6netmask2\": \"48\", \"ip6gateway2\": \"2001:db8:2::1\", \"macAddr2\": \"" +
        mac2_ + "\", \"DNS12\": \"9.9.9.9\", \"DNS22\": \"\", \"mtu2\": 9000, \"defaultRoute\": 1 }";
    // The bonded forms for modes 1 and 2 differ only in "mode", so a single template with a MODE
    // marker serves both.
    auto with_mode = [&](const char *m) {
        std::string s = bonded;
        return s.replace(s.find("MODE"), 4, m);
    };
    struct Case {
        const char *text;
        std::string out;
    } cases[] = {
        {"1", json_answer(with_mode("1"))},
        {"2", json_answer(with_mode("2"))},
        {"0", json_answer(two_port)},
        {"abc", json_answer(two_port)},   // not a number counts as 0
        {"5", json_answer(with_mode("2"))}, // other numbers: the stored mode
        {"-1", json_answer(with_mode("2"))},
        {"", ""},                          // no request text, no answer
    };
    // No case sends a daemon request, because showing the form only reads the store and the
    // kernel.
    for (const Case &c : cases) {
        CgiResult r = get("/7040", c.text);
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_TRUE(r.requests.empty()) << c.text;
    }
}

TEST_F(InterfacesTest, OtherModeWithoutStoredRecordShowsTwoPortForm)
{
    // With no stored record, an unknown mode gives the two-port form with mode 0.
    EXPECT_EQ(member(get("/7040", "7").body, "mode"), "0");
    EXPECT_EQ(member(get("/7040", "7").body, "enableNetwork2"), "0");
}

// Live IPv6 values of the interfaces, from the root's kernel tables.
const char *const kIfInet6 =
    "20010db8000100000000000000000099 02 40 00 80 eth0\n"      // fixed global address
    "20010db80001000002aabbfffecc0011 02 40 00 00 eth0\n"      // address given by the network
    "fe800000000000000000000000000001 02 40 20 80 eth0\n"      // link-local
    "20010db8000200000000000000000077 03 30 00 c0 eth1\n"      // still in duplicate detection
    "20010db8000400000000000000000005 04 38 00 80 bond0\n"
    "00000000000000000000000000000001 01 80 10 80 lo\n";
// The first row is the default route (destination all zero, length 0) via fe80::1 on eth0. The
// second is a route on eth1 with prefix length 0x30 (48) via fe80::2.
const char *const kIpv6Route =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000001 00000000 00450003 eth0\n"
    "20010db8000300000000000000000000 30 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000002 00000400 00000001 00000000 00000003 eth1\n";

TEST_F(InterfacesTest, LiveIpv6ValuesForAddressesFromTheNetwork)
{
    // In if_inet6 the prefix length is hex, so the bond0 row's 38 is the "56" expected below. The
    // eth1 row is the one still in duplicate detection, so port2 has no usable address.
    root.write_file("/proc/net/if_inet6", kIfInet6);
    root.write_file("/proc/net/ipv6_route", kIpv6Route);
    const char *absent = "<absent>";
    // Member pointers pick the type field and the IPv6 set, so one loop covers port1, port2 and
    // the bond. The suffix "2" reads the second port's members.
    struct Case {
        const char *name;
        const char *query;                 // mode asked for
        int32_t NetworkRecord::*type;
        NetIpv6Settings NetworkRecord::*v6;
        int32_t value;
        const char *addr, *prefix;         // stored
        const char *suffix;                // "" or "2"
        const char *want_addr, *want_prefix, *want_gw;
    } cases[] = {
        {"type 0 shows the stored texts, even empty ones", "0", &NetworkRecord::port1_v6_type,
         &NetworkRecord::port1_v6, 0, "", "", "", "", "", "2001:db8:1::1"},
        {"type 1 with an address and prefix stored shows them", "0", &NetworkRecord::port1_v6_type,
         &NetworkRecord::port1_v6, 1, "2001:db8:1::10", "64", "", "2001:db8:1::10", "64", "2001:db8:1::1"},
        {"type 1 without a stored prefix shows the given address", "0", &NetworkRecord::port1_v6_type,
         &NetworkRecord::port1_v6, 1, "2001:db8:1::10", "", "", "2001:db8:1:0:2aa:bbff:fecc:11", "64",
         "fe80::1"},
        {"type 2 shows any global address and the default route", "0", &NetworkRecord::port1_v6_type,
         &NetworkRecord::port1_v6, 2, "2001:db8:1::10", "64", "", "2001:db8:1::99", "64", "fe80::1"},
        {"no usable address: left out; gateway of another route", "0", &NetworkRecord::port2_v6_type,
         &NetworkRecord::port2_v6, 2, "", "", "2", absent, absent, "fe80::2"},
        {"the bonded set asks for bond0", "1", &NetworkRecord::bond_v6_type, &NetworkRecord::bond_v6, 2, "", "",
         "", "2001:db8:4::5", "56", absent},
    };
    for (const Case &c : cases) {
        NetworkRecord n = sample(0);
        // Only the type, address and prefix change from sample(0). The stored gateways stay, for
        // example "2001:db8:1::1" for port1.
        n.*c.type = c.value;
        copy_text((n.*c.v6).addr, c.addr);
        copy_text((n.*c.v6).prefix, c.prefix);
        store(n);
        CgiResult r = get("/7040", c.query);
        std::string s = c.suffix;
        EXPECT_EQ(member(r.body, ("ip6Addr" + s).c_str()), c.want_addr) << c.name;
        EXPECT_EQ(member(r.body, ("ip6netmask" + s).c_str()), c.want_prefix) << c.name;
        EXPECT_EQ(member(r.body, ("ip6gateway" + s).c_str()), c.want_gw) << c.name;
    }
}

TEST_F(InterfacesTest, BondedChangeKeepsThePortSets)
{
    store(sample(0));
    // In mode 1 the bond set is written. mtu is accepted as the text "1400", the empty DNS2 clears
    // the field, and the port key ipAddr2 is ignored.
    CgiResult r = post("/7041",
                       "{\"mode\": 1, \"enableNetwork1\": 0, \"networkType\": 1, \"ipAddr\": \"10.1.1.2\", "
                       "\"DNS2\": \"\", \"mtu\": \"1400\", \"ip6networkType\": 2, \"ip6Addr\": \"2001:db8::20\", "
                       "\"ip6gateway\": \"2001:db8::fe\", \"primaryNet\": 0, \"defaultRoute\": 0, "
                       "\"hostName\": \"other\", \"ipAddr2\": \"1.2.3.4\", \"slaveClear\": 1}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // 3023 carries the new mode, 1702 carries the text "network", and then an operation log entry
    // follows.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3023, 1702, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(1));
    EXPECT_EQ(r.requests[1].payload, text32("network"));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[2], 4, 204, 914, 0));

    NetworkRecord want = sample(0);
    want.mode = 1;
    want.bond.enable = 0;
    want.bond.type = 1;
    copy_text(want.bond.ip, "10.1.1.2");
    copy_text(want.bond.dns2, "");
    want.bond.mtu = 1400;
    want.bond_v6_type = 2;
    copy_text(want.bond_v6.addr, "2001:db8::20");
    // type 2: the gateway stays; mode 1: no primary port; no default route,
    // host name or port key is taken.
    EXPECT_EQ(bytes_of(stored_network()), bytes_of(want));
}

TEST_F(InterfacesTest, ModeTwoTakesThePrimaryPort)
{
    store(sample(0));
    EXPECT_EQ(post("/7041", "{\"mode\": 2, \"primaryNet\": 0}").out, text_answer("OK"));
    NetworkRecord want = sample(0);
    want.mode = 2;
    want.primary_net = 0;
    EXPECT_EQ(bytes_of(stored_network()), bytes_of(want));
}

TEST_F(InterfacesTest, TwoPortChangeKeepsTheBondedSet)
{
    // port2 keeps IPv6 type 2, because no ip6networkType2 is sent. So ip6gateway2 is ignored,
    // while ip6netmask2 is taken.
    NetworkRecord before = sample(1);
    before.port2_v6_type = 2;
    store(before);
    CgiResult r = post("/7041",
                       "{\"mode\": 0, \"ipAddr\": \"192.168.5.5\", \"ipAddr2\": \"172.16.5.5\", \"mtu2\": 1280, "
                       "\"ip6networkType\": 0, \"ip6gateway\": \"2001:db8:1::fe\", "
                       "\"ip6gateway2\": \"2001:db8:2::fe\", \"ip6netmask2\": \"56\", \"defaultRoute\": 0, "
                       "\"primaryNet\": 0, \"DNS12\": \"" +
                           many('9', 40) + "\", \"Conflict\": 1}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // This change sends two operation log entries, the second with values of its own.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3023, 1702, 3485, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(0));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[2], 4, 204, 914, 0));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[3], 32, 406, 914, 0));

    // In mode 0, defaultRoute is taken but primaryNet is not: port1 stays primary. The
    // 40-character DNS12 is kept as its first 15 characters.
    NetworkRecord want = before;
    want.mode = 0;
    copy_text(want.port1.ip, "192.168.5.5");
    copy_text(want.port2.ip, "172.16.5.5");
    want.port2.mtu = 1280;
    copy_text(want.port1_v6.gateway, "2001:db8:1::fe");
    copy_text(want.port2_v6.prefix, "56");
    copy_text(want.port2.dns1, many('9', 15).c_str());  // cut to the field
    want.default_route = 0;
    EXPECT_EQ(bytes_of(stored_network()), bytes_of(want));
}

TEST_F(InterfacesTest, RefusedChangesDoNothing)
{
    // An empty body, text that is not JSON, a JSON array, and modes outside 0 to 2 are all
    // refused, and the record stays as it was.
    store(sample(0));
    expect_refused("/7041", {"", "not json", "[1]", "{\"mode\": 3}", "{\"mode\": -1}"});
    EXPECT_EQ(bytes_of(stored_network()), bytes_of(sample(0)));
}

TEST_F(InterfacesTest, NetworkMode)
{
    // -1 is the answer when no network record is stored.
    EXPECT_EQ(get("/7042").out, text_answer("-1"));
    store(sample(2));
    EXPECT_EQ(get("/7042").out, text_answer("2"));
}

TEST_F(InterfacesTest, StoreThatFails)
{
    break_store();
    CgiResult set = post("/7041", "{\"mode\": 0, \"ipAddr\": \"192.168.5.5\"}");
    EXPECT_EQ(set.out, kTextError);
    EXPECT_TRUE(set.requests.empty());
    // Both a valid mode and an unknown one need the store, the unknown one to fall back to the
    // stored mode, so both answer with the JSON error.
    EXPECT_EQ(get("/7040", "0").out, kJsonError);
    EXPECT_EQ(get("/7040", "9").out, kJsonError);
    EXPECT_EQ(get("/7042").out, kTextError);
}

TEST_F(InterfacesTest, RestartTellsTheDaemon)
{
    // The restart goes out as request 1712 with 32 zero bytes.
    CgiResult r = get("/7043");
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1712}));
    EXPECT_EQ(r.requests[0].payload, Bytes(32, '\0'));
}

// The address file of eth0 is shown in capitals without its newline. A short "02:4b:7d" passes
// through as it is. Text that is not a MAC, an empty file or a missing file gives the JSON error.
TEST_F(InterfacesTest, FactoryMacAsColonSeparatedPairs)
{
    const std::string err = kJsonError;
    struct Case {
        const char *file;   // nullptr: no such interface
        std::string out;
    } cases[] = {
        {"02:4b:7d:11:22:30\n", json_answer("{ \"mac0\": \"02:4B:7D:11:22:30\" }")},
        {"00:00:00:00:00:00", json_answer("{ \"mac0\": \"00:00:00:00:00:00\" }")},
        {"02:4b:7d", json_answer("{ \"mac0\": \"02:4B:7D\" }")},
        {"not a mac\n", err},
        {"", err},
        {nullptr, err},
    };
    for (const Case &c : cases) {
        if (c.file)
            root.write_file("/sys/class/net/eth0/address", c.file);
        else
            unlink(root.path("/sys/class/net/eth0/address").c_str());
        CgiResult r = get("/7044");
        EXPECT_EQ(r.out, c.out) << (c.file ? c.file : "none");
        EXPECT_TRUE(r.requests.empty());
    }
}

} // namespace
