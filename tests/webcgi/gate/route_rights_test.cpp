// The rights table and the route table must stay alike: a route without a
// row would be closed to everyone, a row without a route is a typo.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dispatchreq/dispatchreq.h"
#include "gate/route_rights.h"
#include "modules.h"

namespace {

class RightsTableTest : public ::testing::Test {
protected:
    void SetUp() override { webcgi_register_modules(); }
    void TearDown() override { webcgi_unregister_modules(); }
};

TEST_F(RightsTableTest, EveryRouteHasAnEntry)
{
    ASSERT_GT(WebResCount(), 0);
    for (int i = 0; i < MAX_WEBREQ_COUNT; i++) {
        const WebRes *row = WebResSlot(i);
        if (row)
            EXPECT_NE(gate_route_need(row->path), NEED_UNKNOWN) << row->path << " has no rights entry";
    }
}

TEST_F(RightsTableTest, EveryEntryDecidesForARoute)
{
    int count = 0;
    const GateRightRow *rows = gate_right_rows(&count);
    std::set<int> used;
    for (int i = 0; i < MAX_WEBREQ_COUNT; i++)
        if (const WebRes *row = WebResSlot(i))
            used.insert(gate_route_row(row->path));
    for (int r = 0; r < count; r++)
        EXPECT_TRUE(used.count(r)) << "row " << rows[r].first << " " << rows[r].last << " decides for no route";
}

// The rights the design names, one route of each page kind.
TEST(RouteRightsTest, PagesNeedTheirRight)
{
    struct Case {
        const char *path;
        GateNeed need;
    } cases[] = {
        {"/1000", NEED_PUBLIC},   {"/1018", NEED_PUBLIC},    {"/json", NEED_PUBLIC},    {"/1015", NEED_PUBLIC},
        {"/1014", NEED_SESSION},  {"/4010", NEED_LIVE_VIEW}, {"/4013", NEED_PLAYBACK},  {"/1002", NEED_RETRIEVE},
        {"/6138", NEED_SMART},    {"/6012", NEED_EVENT},     {"/2001", NEED_CAMERA},    {"/6100", NEED_STORAGE},
        {"/8000", NEED_STATUS},   {"/7041", NEED_SETTINGS},  {"/1004", NEED_SHUTDOWN},  {"/1006", NEED_SHUTDOWN},
        {"/1010", NEED_SHUTDOWN}, {"/6070", NEED_ADMIN},     {"/6071", NEED_ADMIN},     {"/6072", NEED_ADMIN},
        {"/6073", NEED_ADMIN},    {"/6074", NEED_ADMIN},     {"/vb.htm", NEED_ADMIN},   {"/oem", NEED_ADMIN},
        {"/1008", NEED_ADMIN},    {"/1007", NEED_ADMIN},     {"/1013", NEED_ADMIN},
        // Not routes, or not quite: no entry.
        {"", NEED_UNKNOWN},       {"/100", NEED_UNKNOWN},    {"/10000", NEED_UNKNOWN},  {"/1a00", NEED_UNKNOWN},
        {"/6000 ", NEED_UNKNOWN}, {"/JSON", NEED_UNKNOWN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gate_route_need(c.path), c.need) << "'" << c.path << "'";
}

} // namespace
