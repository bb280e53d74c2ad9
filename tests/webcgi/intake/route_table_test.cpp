// The route table in process: registration order, limits, removal.
#include <cstring>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dispatchreq/dispatchreq.h"
#include "harness.h"
#include "modules.h"
#include "route_listing.h"

namespace {

// Records which handler ran and with what text; it is cleared before negative checks, so an empty
// value means no handler ran.
std::string g_seen;
void h_a(const char *req) { g_seen = std::string("a:") + req; }
void h_b(const char *req) { g_seen = std::string("b:") + req; }

class RouteTableTest : public ::testing::Test {
protected:
    nvrtest::TestRoot root; // the refusal is logged under the root
    // The route table lives for the whole test process, so each test must unregister everything it
    // registered or the next SetUp fails.
    void SetUp() override { ASSERT_EQ(WebResCount(), 0); g_seen.clear(); }
};

TEST_F(RouteTableTest, FirstMatchWinsAndPathsMatchExactly)
{
    // "/1" appears twice: dispatch must reach h_a, the first row, never h_b.
    const WebRes rows[] = {{"/1", h_a}, {"/1", h_b}, {"/2", h_b}};
    ASSERT_EQ(WebResRegister(rows, 3), 0);
    DispatchWebReq("/1", "x");
    EXPECT_EQ(g_seen, "a:x");
    g_seen.clear();
    for (const char *p : {"/1 ", "/", "/10", "/1234567890"}) {
        DispatchWebReq(p, "x");
        EXPECT_EQ(g_seen, "") << p;
    }
    // A null path neither dispatches nor finds a row.
    DispatchWebReq(nullptr, "x");
    EXPECT_EQ(FindWebRes(nullptr), nullptr);
    EXPECT_EQ(WebResUnregister(rows, 3), 0);
    EXPECT_EQ(WebResCount(), 0);
}

TEST_F(RouteTableTest, RefusesEmptyArraysAndArraysThatReach512)
{
    const WebRes one[] = {{"/x", h_a}};
    // A count of zero or a null array is refused and adds nothing.
    EXPECT_EQ(WebResRegister(one, 0), -1);
    EXPECT_EQ(WebResRegister(nullptr, 1), -1);
    EXPECT_EQ(WebResCount(), 0);

    std::vector<WebRes> many(511);
    for (int i = 0; i < 511; i++)
        snprintf(many[i].path, sizeof many[i].path, "/%d", i), many[i].handler = h_a;
    EXPECT_EQ(WebResRegister(many.data(), 512 - 1), 0);
    EXPECT_EQ(WebResRegister(one, 1), -1); // 511 + 1 reaches 512
    EXPECT_EQ(WebResCount(), 511);
    EXPECT_EQ(FindWebRes("/x"), nullptr);
    // The refusal is logged into cgi_log.txt under the test root, which is why the fixture holds a
    // TestRoot.
    std::string log = root.read_file("/mnt/nand/cgi_log.txt");
    EXPECT_NE(log.find("dispatchreq.c:62 in : [ardo debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)\n"),
              std::string::npos)
        << log;
    WebResUnregister(many.data(), 511);
    EXPECT_EQ(WebResCount(), 0);
}

TEST_F(RouteTableTest, UnregisterFreesExactlyItsSlotsForLaterRows)
{
    const WebRes first[] = {{"/a", h_a}, {"/b", h_a}, {"/c", h_a}};
    // Unregistering compares paths only, so a null handler still removes the "/b" row.
    const WebRes remove[] = {{"/b", nullptr}};
    const WebRes later[] = {{"/d", h_b}};
    WebResRegister(first, 3);
    WebResUnregister(remove, 1);
    EXPECT_EQ(WebResCount(), 2);
    EXPECT_EQ(FindWebRes("/b"), nullptr);
    WebResRegister(later, 1);
    ASSERT_NE(WebResSlot(1), nullptr);
    // Slot 1, freed by "/b", is filled before any later slot, and "/c" keeps slot 2.
    EXPECT_STREQ(WebResSlot(1)->path, "/d"); // the freed slot is reused first
    EXPECT_STREQ(WebResSlot(2)->path, "/c");
    WebResUnregister(first, 3);
    WebResUnregister(later, 1);
    EXPECT_EQ(WebResCount(), 0);
}

TEST_F(RouteTableTest, UnregisterMatchesPathsUpToTheirEndOnly)
{
    const WebRes kept[] = {{"/60", h_a}, {"/6000", h_a}, {"/vb.htm", h_a}};
    WebResRegister(kept, 3);
    // Bytes after a path's end do not count; a prefix or a longer path is
    // another path.
    WebRes other[3] = {};
    // "/600" has bytes after its terminator plus a 'q' at index 7, yet matches no row; "/6" is a
    // prefix of "/60" and removes nothing; only "/vb.htm" goes, so the count drops from 3 to 2.
    memcpy(other[0].path, "/600\0zz", 7);
    memcpy(other[1].path, "/6\0\0\0\0\0\0", 8);
    memcpy(other[2].path, "/vb.htm\0", 8);
    other[0].path[7] = 'q';
    EXPECT_EQ(WebResUnregister(other, 3), 0);
    EXPECT_EQ(WebResCount(), 2);
    EXPECT_EQ(FindWebRes("/vb.htm"), nullptr);
    EXPECT_NE(FindWebRes("/60"), nullptr);
    EXPECT_NE(FindWebRes("/6000"), nullptr);
    WebRes same = {};
    // The junk after the terminator does not stop "/60" from matching.
    memcpy(same.path, "/60\0junk", 8);
    WebResUnregister(&same, 1);
    EXPECT_EQ(FindWebRes("/60"), nullptr);
    WebResUnregister(kept, 3);
    EXPECT_EQ(WebResCount(), 0);
}

TEST_F(RouteTableTest, ModulesRegisterInTheirOrderAndLeaveNothingBehind)
{
    webcgi_register_modules();
    // Rows appear module by module in the start-up order.
    int slot = 0;
    // Modules are walked in webcgi_modules() order up to its null entry, and slots must follow
    // that order row by row.
    for (const WebModule *const *m = webcgi_modules(); *m; m++)
        for (int i = 0; i < (*m)->count; i++, slot++) {
            ASSERT_NE(WebResSlot(slot), nullptr);
            EXPECT_STREQ(WebResSlot(slot)->path, (*m)->routes[i].path) << (*m)->name;
        }
    EXPECT_EQ(WebResCount(), slot);
    webcgi_unregister_modules();
    EXPECT_EQ(WebResCount(), 0);
}

TEST_F(RouteTableTest, EveryPathIsUnique)
{
    // The first row of a path wins: a second one would never run.
    std::vector<RouteListing> routes = list_routes();
    ASSERT_FALSE(routes.empty());
    std::map<std::string, std::string> first;
    for (const RouteListing &r : routes) {
        auto seen = first.emplace(r.path, r.module + " " + r.handler);
        EXPECT_TRUE(seen.second) << r.path << " of " << r.module << " " << r.handler << " is already taken by "
                                 << seen.first->second;
    }
    // Listing the routes must leave the table empty again.
    EXPECT_EQ(WebResCount(), 0);
}

} // namespace
