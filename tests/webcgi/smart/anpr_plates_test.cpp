// Licence-plate lists: delete ("/6183"), add ("/6184") and update ("/6185")
// through the routes, and the plate-list store underneath them.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <unordered_map>

#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

// Time allowed for importing a full list: under a second on the machine
// itself; builds with sanitizers or run under ARM emulation are slower by
// a known factor and get more room.
#if defined(__SANITIZE_ADDRESS__) || defined(__arm__)
constexpr double kImportLimitMs = 5000.0;
#else
constexpr double kImportLimitMs = 1000.0;
#endif

// The listed entries as "type:plate", sorted.
std::set<std::string> listed()
{
    // The buffer is static so 20000 entries do not sit on the stack. 20000 leaves room for the
    // full list of 10000 plus an add request of up to 10000 more.
    static AnprPlateEntry entries[20000];
    int32_t n = 0;
    EXPECT_EQ(read_anpr_lists(ANPR_DB_PATH, entries, 20000, &n), 0);
    std::set<std::string> out;
    for (int32_t i = 0; i < n; i++)
        out.insert(std::string(entries[i].type) + ":" + entries[i].plate);
    return out;
}

AnprPlateEntry entry(const std::string &type, const std::string &plate)
{
    AnprPlateEntry e;
    // Zeroing first leaves every byte after the copied texts zero, so each field is terminated and
    // the other fields are empty.
    memset(&e, 0, sizeof e);
    copy_text(e.type, type.c_str());
    copy_text(e.plate, plate.c_str());
    return e;
}

void add(const std::vector<AnprPlateEntry> &entries)
{
    // An ASSERT inside a void helper ends only the helper. The calling test goes on after a failed
    // write.
    ASSERT_EQ(write_anpr_list_replace_batch(ANPR_DB_PATH, entries.data(), static_cast<int32_t>(entries.size())), 0);
}

// found_type separates a read that failed, "(failed)", from one that succeeded but left the plate
// empty, "(none)". Otherwise it checks that the stored plate is the one asked for and returns its
// type.
std::string found_type(const std::string &plate)
{
    AnprPlateEntry e;
    if (read_anpr_list_plate(ANPR_DB_PATH, &e, plate.c_str()) != 0)
        return "(failed)";
    if (!e.plate[0])
        return "(none)";
    EXPECT_EQ(std::string(e.plate), plate);
    return e.type;
}

// The plate field keeps 63 characters, so the cut falls inside the escape "%42". The stored plate
// ends in the undecoded "%4".
const std::string kLongPlate = std::string(61, 'A') + "%42%43";   // cut to 63: 61 A and "%4"

// Add decodes percent escapes (%20 is a space, %2F a slash, %58%31 is "X1"). It takes entries
// until cnt is reached or the first element that is not a pair, and answers the number it took.
// Case 1: cnt 3 but only two pairs gives count 2. Case 3: ["white"] stops the list after X1. Case
// 4: the type is cut to 15 characters, and the numbers 1 and 2 are stored as text.
TEST_F(SmartTest, AddStoresDecodedPlatesUpToTheFirstMissingElement)
{
    struct Case {
        std::string body;
        std::string answer;
        std::set<std::string> list;
    } cases[] = {
        {R"({"cnt":3,"plate":[["black","AB%2012"],["white","C%2FD"]]})", json_answer(R"({ "count": 2 })"),
         {"black:AB 12", "white:C/D"}},
        {R"({"cnt":1,"plate":[["black","X1"],["black","X2"]]})", json_answer(R"({ "count": 1 })"), {"black:X1"}},
        {R"({"cnt":5,"plate":[["black","X1"],["white"],["black","X2"]]})", json_answer(R"({ "count": 1 })"),
         {"black:X1"}},
        {R"({"cnt":2,"plate":[["a-type-of-20-chars!!",")" + kLongPlate + R"("],[1,2]]})",
         json_answer(R"({ "count": 2 })"), {"a-type-of-20-ch:" + std::string(61, 'A') + "%4", "1:2"}},
        // A plate listed again takes its new type: one entry per plate.
        {R"({"cnt":3,"plate":[["black","X1"],["white","X1"],["visitor","%58%31"]]})", json_answer(R"({ "count": 3 })"),
         {"visitor:X1"}},
    };
    for (const Case &c : cases) {
        // Handles are closed before the file is removed, so every case starts from an empty plate
        // store.
        qxdb::close_all();
        std::remove(root.path(ANPR_DB_PATH).c_str());
        CgiResult r = post("/6184", c.body);
        EXPECT_EQ(r.out, c.answer) << c.body;
        // Plate adds send no daemon request.
        EXPECT_TRUE(r.requests.empty());
        EXPECT_EQ(listed(), c.list) << c.body;
    }
}

// Counts must lie in 1..10000, and plate must be a non-empty array whose first element is usable.
// Add answers every refusal with the JSON error. Delete and update answer the text error for bad
// contents, and the JSON error or text error for unparseable bodies as listed per case.
TEST_F(SmartTest, PlateRequestsRefusedWithTheirOwnAnswers)
{
    add({entry("black", "KEEP")});
    struct Case {
        const char *path;
        std::string body;
        std::string answer;
    } cases[] = {
        {"/6184", R"({"cnt":0,"plate":[["b","P"]]})", kJsonError},
        {"/6184", R"({"cnt":10001,"plate":[["b","P"]]})", kJsonError},
        {"/6184", R"({"plate":[["b","P"]]})", kJsonError},
        {"/6184", R"({"cnt":1,"plate":[]})", kJsonError},
        {"/6184", R"({"cnt":1,"plate":[["b"]]})", kJsonError},
        {"/6184", R"({"cnt":1,"plate":"P"})", kJsonError},
        {"/6184", "{", kJsonError},
        {"/6184", "", kJsonError},
        {"/6183", R"({"cnt":0,"plate":["KEEP"]})", kTextError},
        {"/6183", R"({"cnt":10001,"plate":["KEEP"]})", kTextError},
        {"/6183", R"({"cnt":"many","plate":["KEEP"]})", kTextError},
        {"/6183", R"({"cnt":1,"plate":[]})", kTextError},
        {"/6183", R"({"cnt":1,"plate":[null,"KEEP"]})", kTextError},
        {"/6183", "{", kJsonError},
        {"/6183", "", kJsonError},
        {"/6185", R"({"cnt":0,"plate":[["KEEP","w","NEW"]]})", kTextError},
        {"/6185", R"({"cnt":10001,"plate":[["KEEP","w","NEW"]]})", kTextError},
        {"/6185", "{", kTextError},
        {"/6185", "", kJsonError},
    };
    Trace before = trace();
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answer) << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
    // The one stored plate survives every refused request.
    EXPECT_EQ(listed(), std::set<std::string>{"black:KEEP"});
}

TEST_F(SmartTest, DeleteRemovesTheListedPlates)
{
    add({entry("black", "A 1"), entry("white", "B2"), entry("black", "C3"), entry("black", "D4")});
    // "A%201" decodes to "A 1". The unlisted plate is skipped without failing the request. cnt 3
    // stops before D4, so D4 stays.
    CgiResult r = post("/6183", R"({"cnt":3,"plate":["A%201","NOT-LISTED","C3","D4"]})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(listed(), (std::set<std::string>{"white:B2", "black:D4"}));
    // Up to the first missing element.
    r = post("/6183", R"({"cnt":5,"plate":["B2",null,"D4"]})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(listed(), std::set<std::string>{"black:D4"});
}

// Each triple is old plate, new type, new plate. OLD2 moves onto TAKEN and replaces the entry
// already there, one entry per plate. The unlisted GONE still yields FRESH. ["STAYS","x"] is
// short, so STAYS keeps its type and nothing after it is applied.
TEST_F(SmartTest, UpdateMovesAnEntryToItsNewPlate)
{
    add({entry("black", "OLD1"), entry("black", "OLD2"), entry("black", "TAKEN"), entry("black", "STAYS")});
    CgiResult r = post("/6185", R"({"cnt":4,"plate":[["OLD1","white","NEW%201"],["OLD2","visitor","TAKEN"],)"
                                R"(["GONE","white","FRESH"],["STAYS","x"],["STAYS","white","LOST"]]})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(listed(),
              (std::set<std::string>{"white:NEW 1", "visitor:TAKEN", "white:FRESH", "black:STAYS"}));
}

// Each route answers its own error instead of kOk, and none of them sends a daemon request.
TEST_F(SmartTest, BrokenPlateStoreIsNeverReportedAsDone)
{
    break_plate_store();
    struct Case {
        const char *path;
        const char *body;
        std::string answer;
    } cases[] = {
        {"/6183", R"({"cnt":1,"plate":["P1"]})", kTextError},
        {"/6184", R"({"cnt":1,"plate":[["b","P1"]]})", kJsonError},
        {"/6185", R"({"cnt":1,"plate":[["P1","b","P2"]]})", kTextError},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answer) << c.path;
        EXPECT_TRUE(r.requests.empty()) << c.path;
    }
}

// ---- The store underneath ------------------------------------------------------------

// Plates whose texts lead the store to the same row key, found with the
// store's own key function (FNV-1a of the text, modulo 2^31 - 1), so that
// the steps taken when two plates meet are exercised.
std::pair<std::string, std::string> colliding_plates()
{
    std::unordered_map<uint32_t, std::string> seen;
    // Tries "P0", "P1", ... and remembers each key. The loop ends only by returning the first two
    // plates whose keys match.
    for (uint32_t i = 0;; i++) {
        std::string plate = "P" + std::to_string(i);
        uint32_t h = 2166136261u;
        for (unsigned char c : plate) {
            h ^= c;
            h *= 16777619u;
        }
        h %= 0x7fffffffu;
        auto it = seen.find(h);
        if (it != seen.end())
            return {it->second, plate};
        seen.emplace(h, plate);
    }
}

TEST_F(SmartTest, PlatesSharingAKeyStayApart)
{
    const auto plates = colliding_plates();
    const std::string a = plates.first, b = plates.second;
    // The pass runs twice, deleting either the plate stored first or the one stored second, so
    // removal is checked whichever of the two holds the key's row.
    for (bool remove_first : {true, false}) {
        qxdb::close_all();
        std::remove(root.path(ANPR_DB_PATH).c_str());
        add({entry("black", a), entry("white", b)});
        EXPECT_EQ(found_type(a), "black");
        EXPECT_EQ(found_type(b), "white");
        AnprPlateEntry e = entry("visitor", b);
        // Updating b changes only b's type. a keeps "black".
        ASSERT_EQ(update_anpr_list(ANPR_DB_PATH, &e), 0);
        EXPECT_EQ(listed(), (std::set<std::string>{"black:" + a, "visitor:" + b}));

        const std::string gone = remove_first ? a : b, kept = remove_first ? b : a;
        // Delete matches on the plate alone, so the type is left empty.
        e = entry("", gone);
        ASSERT_EQ(delete_anpr_list(ANPR_DB_PATH, &e), 0);
        EXPECT_EQ(found_type(gone), "(none)") << gone;
        EXPECT_NE(found_type(kept), "(none)") << kept;
        // The plate that moved is still one entry: writing it again replaces it.
        e = entry("black", kept);
        ASSERT_EQ(write_anpr_list(ANPR_DB_PATH, &e), 0);
        EXPECT_EQ(listed(), std::set<std::string>{"black:" + kept});
        e = entry("x", gone);
        // Updating a plate that is no longer listed fails with -1 instead of adding it.
        EXPECT_EQ(update_anpr_list(ANPR_DB_PATH, &e), -1);
    }
}

TEST_F(SmartTest, AFullListImportsWellUnderASecond)
{
    std::vector<AnprPlateEntry> entries;
    for (int i = 0; i < 10000; i++)
        entries.push_back(entry(i % 2 ? "black" : "white", "PL" + std::to_string(100000 + i)));
    auto start = std::chrono::steady_clock::now();
    add(entries);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // RecordProperty puts the time into the test's XML report.
    RecordProperty("full_list_import_ms", static_cast<int>(ms));
    printf("10000 plates imported in %.0f ms\n", ms);
    EXPECT_LT(ms, kImportLimitMs);
    EXPECT_EQ(listed().size(), 10000u);
    EXPECT_EQ(found_type("PL100001"), "black");

    // The largest add request the intake takes, into the full list.
    std::string body = R"({"cnt":10000,"plate":[)";
    int n = 0;
    // Entries are added until the body passes 30000 bytes. cnt 10000 is above n, so all n entries
    // are taken and the answer's count is n.
    while (body.size() < 30000) {
        body += std::string(n ? "," : "") + R"(["visitor","NEW)" + std::to_string(n) + "\"]";
        n++;
    }
    body += "]}";
    // The test's own handles are closed before the route opens and writes the same file.
    qxdb::close_all();
    CgiResult r = post("/6184", body);
    EXPECT_EQ(r.out, json_answer(R"({ "count": )" + std::to_string(n) + " }"));
    printf("%d plates added by one request in %.0f ms\n", n, r.ms);
    EXPECT_LT(r.ms, kImportLimitMs);
    EXPECT_EQ(listed().size(), 10000u + static_cast<size_t>(n));

    // Deleting them all again in one request.
    body = R"({"cnt":10000,"plate":[)";
    for (int i = 0; i < n; i++)
        body += std::string(i ? "," : "") + "\"NEW" + std::to_string(i) + "\"";
    body += "]}";
    r = post("/6183", body);
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(listed().size(), 10000u);
}

} // namespace
