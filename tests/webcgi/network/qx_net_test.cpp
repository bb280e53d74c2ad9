// The interface facts layer, in this process under a test root.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "outside/qx_net.h"

namespace {

// gtest builds a new fixture for each TEST_F, so every test starts with its own root; the files
// written through root are the ones the net functions read.
class QxNetTest : public ::testing::Test {
protected:
    nvrtest::TestRoot root;
};

TEST_F(QxNetTest, UnderARootTheHostIsNeverAsked)
{
    // The host has a loopback address; the root's table has none.
    root.write_file("/proc/net/if_inet4", "eth0 10.0.0.2\n");
    // The buffer starts as "x" so the test can see that a failed lookup clears it, not just that
    // it returns -1.
    char addr[16] = "x";
    EXPECT_EQ(net_get_ifaddr("lo", addr, sizeof addr), -1);
    EXPECT_STREQ(addr, "");
    EXPECT_EQ(net_get_ifaddr("eth0", addr, sizeof addr), 0);
    EXPECT_STREQ(addr, "10.0.0.2");
}

TEST_F(QxNetTest, NamesThatAreNoInterfaceFindNothing)
{
    // Each file holds an entry that a lookup joining the name straight into a path or matching it
    // as text could reach; none of the names below may find it.
    root.write_file("/proc/net/if_inet4", "../x 10.0.0.1\n");
    root.write_file("/proc/net/if_inet6", "20010db8000000000000000000000001 02 40 00 80 ..\n");
    // An empty name or "." joined into /sys/class/net/<name>/address would resolve to this file.
    root.write_file("/sys/class/net/address", "02:00:00:00:00:01\n");
    // Sixteen characters leave no room for the terminator within a 16-byte interface name
    // (IFNAMSIZ), so this name is refused.
    const std::string long_name(16, 'e');
    for (const char *name : {"", ".", "..", "../x", "a b", long_name.c_str()}) {
        // prefix also starts as "x", but only text is checked after the calls.
        char text[64] = "x", prefix[16] = "x";
        EXPECT_EQ(net_get_ifaddr(name, text, sizeof text), -1) << name;
        EXPECT_EQ(net_get_ipv6_ifaddr(0, name, text, sizeof text, prefix, sizeof prefix), -1) << name;
        EXPECT_EQ(net_get_ipv6_gateway2(1, name, text, sizeof text), -1) << name;
        EXPECT_EQ(net_get_hwaddr(name, text, sizeof text), -1) << name;
        EXPECT_STREQ(text, "") << name;
    }
    char text[16];
    // A null name fails with -1, like the empty one.
    EXPECT_EQ(net_get_ifaddr(nullptr, text, sizeof text), -1);
}

TEST_F(QxNetTest, Ipv6AddressesSkipWhatIsNotUsable)
{
    // In /proc/net/if_inet6 the third column is the prefix length in hex and the fifth the flags.
    // 0x81 is 129, 0x08 is the duplicate-detection-failed flag, and the last line has prefix 0x40
    // with the permanent flag 0x80, so only that line survives.
    root.write_file("/proc/net/if_inet6",
                    "garbage line\n"
                    "20010db8000000000000000000000001 02 81 00 80 eth0\n"    // prefix beyond 128
                    "20010db8000000000000000000000002 02 40 00 08 eth0\n"    // duplicate detection failed
                    "20010db8000000000000000000000003 02 40 00 80 eth0\n");  // fixed
    char addr[64], prefix[16];
    // Only one line passes the filters, so asking with 1 finds nothing and still clears addr,
    // while 0 finds the third address.
    EXPECT_EQ(net_get_ipv6_ifaddr(1, "eth0", addr, sizeof addr, prefix, sizeof prefix), -1);
    EXPECT_STREQ(addr, "");
    EXPECT_EQ(net_get_ipv6_ifaddr(0, "eth0", addr, sizeof addr, prefix, sizeof prefix), 0);
    // 20010db8…0003 written with the zero run compressed; the prefix 0x40 is shown in decimal as
    // "64".
    EXPECT_STREQ(addr, "2001:db8::3");
    EXPECT_STREQ(prefix, "64");
}

TEST_F(QxNetTest, Ipv6GatewayIsANextHop)
{
    // Columns are destination, its length, source, its length, next hop, metric, refcount, use,
    // flags and device. Flags 1 is route-up only; flags 3 adds the gateway bit, and only that
    // route has a non-zero next hop.
    root.write_file("/proc/net/ipv6_route",
                    // default route without a next hop (on-link)
                    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                    "00000000000000000000000000000000 00000400 00000001 00000000 00000001 eth0\n"
                    // a prefix through a router
                    "20010db8000500000000000000000000 40 00000000000000000000000000000000 00 "
                    "fe8000000000000000000000000000aa 00000400 00000001 00000000 00000003 eth0\n");
    char gw[64];
    EXPECT_EQ(net_get_ipv6_gateway2(0, "eth0", gw, sizeof gw), -1);
    EXPECT_EQ(net_get_ipv6_gateway2(1, "eth0", gw, sizeof gw), 0);
    // fe80 followed by zeros and aa, compressed.
    EXPECT_STREQ(gw, "fe80::aa");
}

TEST_F(QxNetTest, FactoryMacIsTheFirstPortsAddressWithoutSeparators)
{
    char mac[64];
    // No eth0 address file exists under the root yet, so there is no factory address.
    EXPECT_EQ(read_mac_conf(mac, sizeof mac), -1);
    root.write_file("/sys/class/net/eth0/address", "02:4b:7d:aa:22:3f\n");
    EXPECT_EQ(read_mac_conf(mac, sizeof mac), 0);
    // Colons are dropped and hex letters upper-cased: "02:4b:7d:aa:22:3f" becomes "024B7DAA223F".
    EXPECT_STREQ(mac, "024B7DAA223F");
    char small[5];
    // A 5-byte buffer keeps 4 characters and the terminator, and the call still reports success.
    EXPECT_EQ(read_mac_conf(small, sizeof small), 0);
    EXPECT_STREQ(small, "024B");
}

} // namespace
