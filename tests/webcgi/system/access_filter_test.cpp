// IP access filter ("/6300", "/6301").
#include "sysinfo_fixture.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

// Tests the IP access filter routes on top of the shared system-info fixture.
class AccessFilterTest : public SysinfoTest {
protected:
    // Reads the stored filter list straight from the config store as (address_type, address)
    // pairs. The buffer has room for five entries past the maximum, so a store holding too many
    // entries shows up in the count instead of being cut off by the read. The store is closed
    // again before the next request runs.
    std::vector<std::pair<int32_t, std::string>> stored()
    {
        AccessFilterEntry e[QXDB_MAX_ACCESS_FILTERS + 5];
        int32_t n = 0;
        EXPECT_EQ(read_access_filter(CONFIG_DB_PATH, e, QXDB_MAX_ACCESS_FILTERS + 5, &n), 0);
        qxdb::close_all();
        std::vector<std::pair<int32_t, std::string>> v;
        for (int32_t i = 0; i < n; i++)
            v.emplace_back(e[i].address_type, text_of(e[i].address));
        return v;
    }
};

TEST_F(AccessFilterTest, DefaultsWhenNothingIsStored)
{
    EXPECT_EQ(get("/6300").out, json_answer(R"({ "filterEnable": 0, "filterType": 1, "filterList": [ ] })"));
}

TEST_F(AccessFilterTest, ListIsReplacedWholeAndReadBack)
{
    CgiResult r = post("/6301", R"({"filterEnable": 1, "filterType": 0, "filterList": [)"
                                R"({"address_type": 0, "address": "192.168.1.5"}, 7, null,)"
                                R"({"address_type": 1, "address": "10.0.0.1-10.0.0.99"},)"
                                R"({"address_type": 2, "address": ")" + std::string(40, 'f') + R"("}]})");
    EXPECT_EQ(r.out, kOk);
    // Saving the list sends the daemon a single request, 1722, with an empty payload.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1722}));
    EXPECT_EQ(r.requests[0].payload, "");
    using V = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(stored(), (V{{0, "192.168.1.5"}, {1, "10.0.0.1-10.0.0.99"}, {2, std::string(31, 'f')}}));
    EXPECT_EQ(param("access_filter_enable"), "1");
    EXPECT_EQ(param("access_filter_type"), "0");
    EXPECT_EQ(get("/6300").out,
              json_answer(R"({ "filterEnable": 1, "filterType": 0, "filterList": [ )"
                          R"({ "address_type": 0, "address": "192.168.1.5" }, )"
                          R"({ "address_type": 1, "address": "10.0.0.1-10.0.0.99" }, )"
                          R"({ "address_type": 2, "address": ")" + std::string(31, 'f') + R"(" } ] })"));

    // A shorter list leaves nothing of the longer one behind.
    EXPECT_EQ(post("/6301", R"({"filterEnable": 1, "filterType": 0, "filterList": [{"address": "1.2.3.4"}]})").out,
              kOk);
    // An entry without "address_type" is stored with type 0.
    EXPECT_EQ(stored(), (V{{0, "1.2.3.4"}}));

    // At most 100 entries.
    std::string list;
    for (int i = 0; i < 105; i++)
        list += std::string(i ? "," : "") + R"({"address_type": 0, "address": "10.0.)" + std::to_string(i / 200) +
                "." + std::to_string(i) + "\"}";
    EXPECT_EQ(post("/6301", R"({"filterEnable": 1, "filterType": 1, "filterList": [)" + list + "]}").out, kOk);
    V many = stored();
    ASSERT_EQ(many.size(), 100u);
    EXPECT_EQ(many.back().second, "10.0.0.99");

    // Without a list the stored one stays.
    EXPECT_EQ(post("/6301", R"({"filterEnable": 0})").out, kOk);
    EXPECT_EQ(stored().size(), 100u);
    EXPECT_EQ(param("access_filter_enable"), "0");
    EXPECT_EQ(param("access_filter_type"), "1");
    // An explicit empty list does clear the stored entries.
    EXPECT_EQ(post("/6301", R"({"filterList": []})").out, kOk);
    EXPECT_TRUE(stored().empty());
}

TEST_F(AccessFilterTest, RefusedAndFailedChanges)
{
    // Bodies that are not an object, or whose "filterEnable" is not a number, get no answer at all
    // and leave no trace.
    for (const char *bad : {"", "x", "[]", R"({"filterEnable": "on"})"}) {
        auto before = trace();
        CgiResult e = post("/6301", bad);
        EXPECT_EQ(e.out, "") << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
    // With the store broken, saving answers the text error without asking the daemon, and reading
    // answers the JSON error.
    break_store();
    CgiResult r = post("/6301", R"({"filterEnable": 1, "filterType": 0, "filterList": [{"address": "1.2.3.4"}]})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/6300").out, kJsonError);
}

} // namespace
