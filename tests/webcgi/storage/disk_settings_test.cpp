// "/6101" disk property and group, "/6103" disk number, "/6207" removing a
// disk entry.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage_fixture.h"

using namespace nvrtest;
using namespace storagetest;

namespace {

class DiskSettingsTest : public RouteTest {};

// Joins le32() of each value in order, to build expected payloads of several words.
Bytes words(std::initializer_list<int32_t> v)
{
    Bytes b;
    for (int32_t x : v)
        b += le32(x);
    return b;
}

TEST_F(DiskSettingsTest, PropertyIsStoredAnnouncedAndLogged)
{
    DiskRecord s = stored(3, 1, "WDC", "", "", "", "");
    s.group = 1;
    write_disk(CONFIG_DB_PATH, &s);

    // The cookie's userName becomes the user of the log request checked below.
    CgiRequest req = post_json("/6101", "{\"portId\": 3, \"property\": 1, \"group\": 2}");
    req.cookie = "userName=admin";
    CgiResult r = run(req);
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3435, 3485}));
    // The payload of 3435 is slot 3, property 1, group 2 and a trailing 0.
    EXPECT_EQ(r.requests[0].payload, words({3, 1, 2, 0}));
    // The second request, 3485, is checked by expect_oplog against 204, 919 and slot 3.
    expect_oplog(r.requests[1], 204, 919, 3);
    EXPECT_EQ(oplog_of(r.requests[1]).user, "admin");

    DiskRecord after;
    read_disk(CONFIG_DB_PATH, &after, 3);
    DiskRecord want = s;
    want.group = 2;
    want.property = 1;
    EXPECT_EQ(bytes_of(after), bytes_of(want)); // the rest of the record is kept
}

TEST_F(DiskSettingsTest, PropertyOfAnUnstoredSlotWritesARecordWithThatSlot)
{
    // A page may send numbers as texts; without "group" the stored one stays.
    EXPECT_EQ(post("/6101", "{\"portId\": \"0\", \"property\": 0}").out, text_answer("OK"));
    // Slot 35 is accepted. With no stored record, the new one has group 0 and enable 0 besides its
    // slot and property.
    EXPECT_EQ(post("/6101", "{\"portId\": 35, \"property\": 1}").out, text_answer("OK"));
    DiskRecord disks[QXDB_MAX_DISKS];
    int32_t n = 0;
    read_disks(CONFIG_DB_PATH, disks, &n);
    // Both slots were unstored, so exactly two records now exist.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(disks[0].slot, 0);
    EXPECT_EQ(disks[1].slot, 35);
    EXPECT_EQ(disks[1].property, 1);
    EXPECT_EQ(disks[1].group, 0);
    EXPECT_EQ(disks[1].enable, 0);
}

TEST_F(DiskSettingsTest, RefusedPropertyRequestsDoNothing)
{
    DiskRecord s = stored(3, 1, "WDC");
    write_disk(CONFIG_DB_PATH, &s);
    // property must be 0 or 1 and portId 0 to 35. Both are required, each as a number or numeric
    // text, and the body must be a JSON object.
    expect_refused("/6101", {
             "{\"portId\": 3, \"property\": 2}",
             "{\"portId\": 3, \"property\": -1}",
             "{\"portId\": 36, \"property\": 1}",
             "{\"portId\": -1, \"property\": 1}",
             "{\"property\": 1}",
             "{\"portId\": 3}",
             "{\"portId\": \"abc\", \"property\": 1}",
             "{\"portId\": 3, \"property\": \"x\"}",
             "{\"portId\": 3, \"property\": 1, \"group\": \"x\"}",
             "{\"portId\": [3], \"property\": 1}",
             "[3, 1]",
             "not json",
             "",
         });
}

TEST_F(DiskSettingsTest, DiskNumberCheck)
{
    // "/6103" reads its query text: whole numbers 0 to 16 answer OK. Anything else, including "3x"
    // with trailing characters, leaves the output empty, and no case reaches the daemon.
    struct Case {
        const char *text;
        std::string out;
    } cases[] = {
        {"0", text_answer("OK")}, {"16", text_answer("OK")}, {"17", ""}, {"-1", ""},
        {"abc", ""},              {"", ""},                  {"3x", ""},
    };
    for (const Case &c : cases) {
        CgiResult r = get("/6103", c.text);
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_TRUE(r.requests.empty()) << c.text;
    }
}

TEST_F(DiskSettingsTest, RemoveSendsTheRequestOfTheDiskType)
{
    RaidRequest raid;
    memset(&raid, 0, sizeof raid);
    raid.id = 12;
    SlotList nas;
    memset(&nas, 0, sizeof nas);
    nas.count = 1;
    nas.slots[0] = 6;
    // hddType 4 sends 3421 with a RaidRequest whose id is the port. Types 3 and 10 send 3508 with
    // a one-slot SlotList, and types 1 and 0 send 3496 with the port as one word. A nonzero status
    // answers "Error", and only types 3 and 10 go unlogged.
    struct Case {
        std::string body;
        int32_t code, reply, status;
        Bytes payload;
        std::string out;
        bool logged;
    } cases[] = {
        {"{\"port\": 12, \"hddType\": 4}", 3421, 8421, 0, bytes_of(raid), "OK", true},
        {"{\"port\": 12, \"hddType\": 4}", 3421, 8421, -1, bytes_of(raid), "Error", true},
        {"{\"port\": 6, \"hddType\": 3}", 3508, 8508, 0, bytes_of(nas), "OK", false},
        {"{\"port\": 6, \"hddType\": 10}", 3508, 8508, 2, bytes_of(nas), "Error", false},
        {"{\"port\": 6, \"hddType\": 1}", 3496, 8496, 0, le32(6), "OK", true},
        {"{\"port\": \"6\", \"hddType\": \"0\"}", 3496, 8496, 1, le32(6), "Error", true},
    };
    for (const Case &c : cases) {
        daemon.reply_status(c.code, c.status);
        CgiResult r = post("/6207", c.body);
        EXPECT_EQ(r.out, text_answer(c.out)) << c.body;
        ASSERT_GE(r.requests.size(), 1u) << c.body;
        EXPECT_EQ(r.requests[0].code, c.code) << c.body;
        EXPECT_EQ(r.requests[0].payload, c.payload) << c.body;
        ASSERT_EQ(r.requests.size(), c.logged ? 2u : 1u) << c.body;
        // The logged slot is the RAID id 12 or port 6.
        if (c.logged)
            expect_oplog(r.requests[1], 224, 900, c.code == 3421 ? 12 : 6);
    }
}

TEST_F(DiskSettingsTest, RemovingALocalDiskResetsItsStoredRecord)
{
    DiskRecord s = stored(6, 1, "WDC", "", "", "", "");
    s.group = 3;
    write_disk(CONFIG_DB_PATH, &s);
    DiskRecord raid = stored(12, HDD_TYPE_RAID, "R");
    DiskRecord nas = stored(7, HDD_TYPE_NFS, "N", "srv", "/x");
    write_disk(CONFIG_DB_PATH, &raid);
    write_disk(CONFIG_DB_PATH, &nas);
    daemon.reply_status(3496, 0);
    EXPECT_EQ(post("/6207", "{\"port\": 6, \"hddType\": 1}").out, text_answer("OK"));
    DiskRecord after;
    read_disk(CONFIG_DB_PATH, &after, 6);
    DiskRecord want;
    memset(&want, 0, sizeof want);
    want.slot = 6;
    // After removal, the local disk's record is all zero except slot 6 and property 1, so its
    // vendor and group 3 are gone.
    want.property = 1;
    EXPECT_EQ(bytes_of(after), bytes_of(want));

    // RAID arrays and network disks are removed by the daemon; their records stay.
    daemon.reply_status(3421, 0);
    daemon.reply_status(3508, 0);
    // Comparing trace().stores before and after shows that neither removal writes the store.
    const Trace before = trace();
    post("/6207", "{\"port\": 12, \"hddType\": 4}");
    post("/6207", "{\"port\": 7, \"hddType\": 3}");
    EXPECT_EQ(trace().stores, before.stores);
}

TEST_F(DiskSettingsTest, RefusedRemoveRequestsDoNothing)
{
    DiskRecord s = stored(6, 1, "WDC");
    write_disk(CONFIG_DB_PATH, &s);
    // Port 37 and port 0 are refused for a local disk, and -2 for type 2, as are missing or
    // non-numeric members and bodies that are not JSON.
    expect_refused("/6207", {
             "not json",
             "",
             "{\"hddType\": 1}",
             "{\"port\": 6}",
             "{\"port\": \"abc\", \"hddType\": 1}",
             "{\"port\": 6, \"hddType\": \"abc\"}",
             // a local disk's port becomes a store key
             "{\"port\": 37, \"hddType\": 1}",
             "{\"port\": 0, \"hddType\": 1}",
             "{\"port\": -2, \"hddType\": 2}",
         });
}

TEST_F(DiskSettingsTest, RemoveWithoutReplyAnswersCgiErrorKeepsTheEntryAndStillLogs)
{
    DiskRecord s = stored(6, 1, "WDC");
    s.group = 3;
    write_disk(CONFIG_DB_PATH, &s);
    const Trace before = trace();
    CgiResult r = post("/6207", "{\"port\": 6, \"hddType\": 1}");
    // With no reply queued for 3496, the answer is kTextError, yet 3485 still logs the attempt.
    EXPECT_EQ(r.out, kTextError);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3496, 3485}));
    expect_oplog(r.requests[1], 224, 900, 6);
    // The daemon never said it dropped the disk: its entry stays.
    EXPECT_EQ(trace().stores, before.stores);
}

// Every table of the store refuses changes from now on (reads still work).
void refuse_store_writes(const TestRoot &root)
{
    // Opens the store file on its own connection. It collects every table name from sqlite_master,
    // then adds BEFORE INSERT, UPDATE and DELETE triggers on each that abort with "refused".
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(root.path(CONFIG_DB_PATH).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string &t : tables)
        for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
            std::string sql = "CREATE TRIGGER \"refuse_" + t + "_" + op + "\" BEFORE " + op + " ON \"" + t +
                              "\" BEGIN SELECT RAISE(ABORT, 'refused'); END";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
    sqlite3_close(db);
}

// The daemon is told first and the entry cleared on its reply: a store that
// refuses the entry then must not let the page believe the entry is gone.
TEST_F(DiskSettingsTest, RemoveAnswersCgiErrorWhenTheEntryCannotBeStoredAfterTheReply)
{
    DiskRecord s = stored(6, 1, "WDC");
    s.group = 3;
    write_disk(CONFIG_DB_PATH, &s);
    // Closes the test's store handles before the callback below changes the file's schema.
    qxdb::close_all();
    const TestRoot &r00t = root;
    // Every request gets a reply of code + 5000 with status 0. For 3496 the triggers go in first,
    // so the store refuses writes only once the daemon has answered.
    daemon.reply_default([&r00t](int32_t code) {
        if (code == 3496)
            refuse_store_writes(r00t);
        return std::vector<DaemonReply>{{code + 5000, le32(0)}};
    });
    CgiResult r = post("/6207", "{\"port\": 6, \"hddType\": 1}");
    // The daemon reported success, but the entry could not be cleared, so the page is told
    // kTextError.
    EXPECT_EQ(r.out, kTextError);
    ASSERT_GE(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3496);
    DiskRecord after;
    // Reads still succeed and return the record exactly as written before.
    ASSERT_EQ(read_disk(CONFIG_DB_PATH, &after, 6), 0);
    EXPECT_EQ(bytes_of(after), bytes_of(s));
}

} // namespace
