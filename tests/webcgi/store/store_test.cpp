// Config store on SQLite: every test runs under a fresh temporary NVR_ROOT.
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_blob.h"
#include "outside/qxdb_store.h"
#include "store_cut.h"

// The process environment, passed to posix_spawn so each spawned helper runs with the same
// variables as the test; run_cut builds its own filtered list from it.
extern char **environ;

namespace {

// Fixture over nvrtest::StoreTest, whose root gives the store a temporary home. The helpers below
// look at the store file through SQLite directly, apart from the store's own connections.
class Store : public nvrtest::StoreTest {
protected:
    // CONFIG_DB_PATH mapped under the test root: the file the store itself writes to.
    std::string file() const { return root.path(CONFIG_DB_PATH); }
    bool file_exists() const
    {
        struct stat st;
        return stat(file().c_str(), &st) == 0;
    }

    // A second, independent look at the file, as the sqlite3 shell sees it.
    sqlite3 *raw()
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        // Waits up to five seconds for a lock the store may hold, instead of failing at once with
        // SQLITE_BUSY. The caller must close the handle.
        sqlite3_busy_timeout(db, 5000);
        return db;
    }
    // Runs one query on a fresh connection and returns the first column of the first row. It
    // returns -1 when the query fails or gives no row, so a missing table also reads as -1.
    int64_t query_int(const std::string &sql)
    {
        sqlite3 *db = raw();
        sqlite3_stmt *st = nullptr;
        int64_t v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    }
    // Runs SQL behind the store's back, for example to add a trigger or drop a table, and fails
    // the test if SQLite refuses it.
    void exec(const std::string &sql)
    {
        sqlite3 *db = raw();
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Quotes the name, so a table name is counted exactly as given.
    int64_t rows(const char *table) { return query_int(std::string("SELECT count(*) FROM \"") + table + "\""); }
};

// True when every byte of r from offset from onward is zero. With from = 4 it skips an int32 key
// member at the front, as the motion reads below rely on.
template <typename R>
bool all_zero_from(const R &r, size_t from)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&r);
    for (size_t i = from; i < sizeof r; i++)
        if (p[i])
            return false;
    return true;
}

// A motion record with text and numeric members set, so byte-wise comparisons cover more than
// zeros; later tests check that its sensitivity of 4 survives.
MotionRecord sample_motion(int chn)
{
    MotionRecord m;
    memset(&m, 0, sizeof m);
    m.chnid = chn;
    m.enable = 1;
    m.sensitivity = 4;
    m.tri_alarms = 3;
    copy_text(m.motion_table, "ffff0000");
    copy_text(m.tri_channels, "1010");
    copy_text(m.tri_chn_alarms[1], "01");
    m.audio_id = 7;
    m.http_notification_interval = 30;
    return m;
}

// The store file does not exist until first use. The first call, even a read of a named parameter,
// creates it with its tables and records each kind's record size in qxdb_kinds.
TEST_F(Store, FileAndTablesAreMadeUnderTheRootOnFirstUse)
{
    EXPECT_FALSE(file_exists());
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "max_cameras", 32), 32);
    ASSERT_TRUE(file_exists());
    EXPECT_EQ(rows("motion"), 0);
    EXPECT_EQ(query_int("SELECT size FROM qxdb_kinds WHERE name='motion'"), 700);
    EXPECT_EQ(query_int("SELECT size FROM qxdb_kinds WHERE name='disk'"), 348);

    // A path already under the root names the same file.
    MotionRecord m = sample_motion(2);
    // file() is already the full path under the root, and the store maps it to the same file, as
    // the row count shows.
    ASSERT_EQ(write_motion(file().c_str(), &m), 0);
    EXPECT_EQ(rows("motion"), 1);

    // The other store files are separate.
    ASSERT_EQ(set_param_int(OEM_DB_PATH, "x", 1), 0);
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "x", -5), -5);
    struct stat st;
    EXPECT_EQ(stat(root.path(OEM_DB_PATH).c_str(), &st), 0);
}

// A read of a key never written succeeds, with a zeroed record whose key member is the key asked
// for. A schedule has no key member, so it reads as all zeros. The 0xAB and 0x5A fills show that
// every byte was written.
TEST_F(Store, MissingRecordsReadAsZerosWithTheirKey)
{
    MotionRecord m;
    memset(&m, 0xAB, sizeof m);
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 5), 0);
    EXPECT_EQ(m.chnid, 5);
    EXPECT_TRUE(all_zero_from(m, 4));

    ScheduleRecord s;
    memset(&s, 0x5A, sizeof s);
    ASSERT_EQ(read_motion_audible_schedule(CONFIG_DB_PATH, &s, 63), 0);
    EXPECT_TRUE(all_zero_from(s, 0));

    // A record read, changed and written back lands on its own key (the key
    // member comes from the read, not from zeros).
    DiskRecord d;
    // Slot 9 comes back in d's key member, so write_disk stores under key 9 even though only
    // property was set by hand.
    ASSERT_EQ(read_disk(CONFIG_DB_PATH, &d, 9), 0);
    d.property = 1;
    ASSERT_EQ(write_disk(CONFIG_DB_PATH, &d), 0);
    EXPECT_EQ(query_int("SELECT key FROM disk"), 9);
}

// Records come back identical, byte for byte, after their stored form is packed and unpacked.
TEST_F(Store, RecordsRoundTripByteForByte)
{
    MotionRecord m = sample_motion(17);
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    MotionRecord back;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &back, 17), 0);
    EXPECT_EQ(memcmp(&m, &back, sizeof m), 0);
    // Kept compact: marked, and far smaller than the 700-byte record.
    EXPECT_EQ(query_int("SELECT hex(substr(data, 1, 3)) = 'FF515A' FROM motion WHERE key=17"), 1);
    EXPECT_LT(query_int("SELECT length(data) FROM motion WHERE key=17"), 100);

    // Members far apart in the schedule are set, so the round trip covers its whole length.
    ScheduleRecord s{};
    copy_text(s.day[7].seg[47].end_time, "24:00");
    s.day[3].seg[11].action_type = 2;
    s.day[0].valid = 1;
    ASSERT_EQ(write_motion_ptz_schedule(CONFIG_DB_PATH, &s, 0), 0);
    ScheduleRecord sb;
    ASSERT_EQ(read_motion_ptz_schedule(CONFIG_DB_PATH, &sb, 0), 0);
    EXPECT_EQ(memcmp(&s, &sb, sizeof s), 0);
    // Each schedule kind is its own table.
    ASSERT_EQ(read_motion_email_schedule(CONFIG_DB_PATH, &sb, 0), 0);
    EXPECT_TRUE(all_zero_from(sb, 0));
}

// Written in the order 7, 1, 3; the array read returns them sorted by key.
TEST_F(Store, ArrayReadsFillStoredRecordsInKeyOrderWithinTheRoom)
{
    for (int slot : {7, 1, 3}) {
        DiskRecord d{};
        d.slot = slot;
        d.enable = 1;
        copy_text(d.vendor, "WD");
        ASSERT_EQ(write_disk(CONFIG_DB_PATH, &d), 0);
    }
    DiskRecord disks[QXDB_MAX_DISKS];
    // The 0xFF fill shows that the read clears entries past the count: disks[3] comes back zero.
    memset(disks, 0xFF, sizeof disks);
    int32_t count = -1;
    ASSERT_EQ(read_disks(CONFIG_DB_PATH, disks, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(disks[0].slot, 1);
    EXPECT_EQ(disks[1].slot, 3);
    EXPECT_EQ(disks[2].slot, 7);
    EXPECT_STREQ(disks[2].vendor, "WD");
    EXPECT_TRUE(all_zero_from(disks[3], 0));

    DiskRecord two[2];
    // With room for two records, the read stops after keys 1 and 3 and reports 2.
    ASSERT_EQ(read_disks(CONFIG_DB_PATH, two, 2, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[1].slot, 3);

    // An empty store fills nothing.
    MotionRecord motions[QXDB_MAX_CHANNELS];
    ASSERT_EQ(read_motions(CONFIG_DB_PATH, motions, &count), 0);
    EXPECT_EQ(count, 0);
}

// Each case gives a key, kind or table name the store does not take: channel 64 or -1, disk slot
// 37, user 100, white LED -3, PTZ kind or event 64, or a table name holding SQL. Each must get -1
// before the store file is even made.
TEST_F(Store, KeysOutsideTheRangeAreRefusedWithoutTouchingTheStore)
{
    MotionRecord m = sample_motion(0);
    DiskRecord d{};
    UserRecord u{};
    ScheduleRecord s{};
    HttpNotificationParams h{};
    PtzActionRecord p{};
    WhiteLedParams w{};
    struct Case {
        const char *what;
        int32_t (*call)(MotionRecord &, DiskRecord &, UserRecord &, ScheduleRecord &, HttpNotificationParams &,
                        PtzActionRecord &, WhiteLedParams &);
    };
    // The lambdas capture nothing, so each converts to the shared function-pointer type, and one
    // table drives every call with the same record objects.
    const Case cases[] = {
        {"motion 64", [](auto &m, auto &, auto &, auto &, auto &, auto &, auto &) { m.chnid = 64; return write_motion(CONFIG_DB_PATH, &m); }},
        {"motion -1", [](auto &m, auto &, auto &, auto &, auto &, auto &, auto &) { m.chnid = -1; return write_motion(CONFIG_DB_PATH, &m); }},
        {"disk 37", [](auto &, auto &d, auto &, auto &, auto &, auto &, auto &) { d.slot = 37; return write_disk(CONFIG_DB_PATH, &d); }},
        {"user 100", [](auto &, auto &, auto &u, auto &, auto &, auto &, auto &) { u.id = 100; return write_user(CONFIG_DB_PATH, &u); }},
        {"schedule 64", [](auto &, auto &, auto &, auto &s, auto &, auto &, auto &) { return write_motion_audible_schedule(CONFIG_DB_PATH, &s, 64); }},
        {"http 64", [](auto &, auto &, auto &, auto &, auto &h, auto &, auto &) { h.channel = 64; return write_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h); }},
        {"white -3", [](auto &, auto &, auto &, auto &, auto &, auto &, auto &w) { return write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", -3, &w); }},
        {"ptz kind 64", [](auto &, auto &, auto &, auto &, auto &, auto &p, auto &) { return write_ptz_params_all(CONFIG_DB_PATH, &p, 64, 0); }},
        // event 64 of kind 1 must not land on event 0 of kind 2
        {"ptz event 64", [](auto &, auto &, auto &, auto &, auto &, auto &p, auto &) { return write_ptz_params_all(CONFIG_DB_PATH, &p, 1, 64); }},
        {"bad table", [](auto &, auto &, auto &, auto &, auto &h, auto &, auto &) { h.channel = 1; return write_http_notification_params(CONFIG_DB_PATH, "x\"; DROP TABLE motion; --", &h); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(m, d, u, s, h, p, w), -1) << c.what;
    EXPECT_FALSE(file_exists()) << "a refused call must not even create the store";

    // Reads are refused too, and still hand back a cleared record.
    memset(&m, 0x11, sizeof m);
    // Refused reads still clear the whole record, key member included, and set the count to 0, all
    // without making a file.
    EXPECT_EQ(read_motion(CONFIG_DB_PATH, &m, 64), -1);
    EXPECT_TRUE(all_zero_from(m, 0));
    int32_t count = 99;
    EXPECT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 1, 64, &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(file_exists());
}

// Text and integers share one store: a text read formats an integer, and an integer read parses
// text. Leading spaces are allowed. Words, empty text and values beyond int32 give the default.
// "0123456789abcdefXYZ" reads as 123456789, the digits before the first letter, while its text
// read fits the 16-byte buffer as 15 characters plus a terminator.
TEST_F(Store, NamedParametersConvertBetweenIntegerAndText)
{
    char buf[16];
    struct Case {
        const char *key;
        const char *text;    // written with set_param_value, or nullptr
        int32_t number;      // written with set_param_int when text is nullptr
        int32_t as_int;      // read with default -7
        const char *as_text; // read with default "dflt"
    } cases[] = {
        {"int", nullptr, 42, 42, "42"},
        {"negative", nullptr, -1, -1, "-1"},
        {"numeric_text", "16", 0, 16, "16"},
        {"padded_text", " 8", 0, 8, " 8"},
        {"word", "V1.1", 0, -7, "V1.1"},
        {"empty", "", 0, -7, ""},
        {"too_big", "99999999999", 0, -7, "99999999999"},
        {"long_text", "0123456789abcdefXYZ", 0, 123456789, "0123456789abcde"},
    };
    for (const auto &c : cases) {
        if (c.text)
            ASSERT_EQ(set_param_value(CONFIG_DB_PATH, c.key, c.text), 0) << c.key;
        else
            ASSERT_EQ(set_param_int(CONFIG_DB_PATH, c.key, c.number), 0) << c.key;
    }
    for (const auto &c : cases) {
        EXPECT_EQ(get_param_int(CONFIG_DB_PATH, c.key, -7), c.as_int) << c.key;
        EXPECT_EQ(get_param_value(CONFIG_DB_PATH, c.key, buf, sizeof buf, "dflt"), 0) << c.key;
        EXPECT_STREQ(buf, c.as_text) << c.key;
    }

    // Unset keys give the caller's default (cut like a value).
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "max_cameras", 32), 32);
    get_param_value(CONFIG_DB_PATH, "hardware_version", buf, 5, "V1.1-long");
    EXPECT_STREQ(buf, "V1.1");
    get_param_value(CONFIG_DB_PATH, "model", buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(get_param_value(CONFIG_DB_PATH, "model", nullptr, 10, "x"), -1);

    // Overwrite changes the type as well.
    ASSERT_EQ(set_param_value(CONFIG_DB_PATH, "int", "abc"), 0);
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "int", 5), 5);
}

// check_param_key returns 0 when the key exists and nonzero otherwise. add_param_value writes only
// a new key; for a key already there it returns -1 and changes nothing. Integer keys count as
// present too.
TEST_F(Store, CheckAndAddParameterKeys)
{
    EXPECT_NE(check_param_key(CONFIG_DB_PATH, "p2p_id"), 0);
    EXPECT_EQ(add_param_value(CONFIG_DB_PATH, "p2p_id", "first"), 0);
    EXPECT_EQ(check_param_key(CONFIG_DB_PATH, "p2p_id"), 0);
    // Adding an existing key keeps what is there.
    EXPECT_EQ(add_param_value(CONFIG_DB_PATH, "p2p_id", "second"), -1);
    char buf[16];
    get_param_value(CONFIG_DB_PATH, "p2p_id", buf, sizeof buf, "");
    EXPECT_STREQ(buf, "first");
    // An integer key is present too.
    set_param_int(CONFIG_DB_PATH, "n", 0);
    EXPECT_EQ(check_param_key(CONFIG_DB_PATH, "n"), 0);
}

// A copy writes the source record to each channel whose mask bit is set, with its key member
// replaced by that channel. Bits 0, 5 and 63 give three rows; the source's own channel 3 is not in
// the mask and gets no row.
TEST_F(Store, CopiesGoToTheMaskedChannelsUnderTheirOwnKeys)
{
    MotionRecord m = sample_motion(3);
    const uint64_t mask = (1ull << 0) | (1ull << 5) | (1ull << 63);
    ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &m, mask), 0);
    EXPECT_EQ(rows("motion"), 3);
    for (int chn : {0, 5, 63}) {
        MotionRecord back;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &back, chn), 0);
        EXPECT_EQ(back.chnid, chn);
        back.chnid = 3;
        EXPECT_EQ(memcmp(&back, &m, sizeof m), 0) << chn;
    }
    EXPECT_EQ(query_int("SELECT count(*) FROM motion WHERE key=3"), 0);

    // An empty mask writes nothing and still succeeds.
    ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &m, 0), 0);
    EXPECT_EQ(rows("motion"), 3);

    ScheduleRecord s{};
    copy_text(s.day[1].seg[2].start_time, "08:00");
    ASSERT_EQ(copy_motion_audible_schedules(CONFIG_DB_PATH, &s, 1ull << 40), 0);
    ScheduleRecord back;
    read_motion_audible_schedule(CONFIG_DB_PATH, &back, 40);
    EXPECT_STREQ(back.day[1].seg[2].start_time, "08:00");

    // Entry lists take the target channel as their owner / event number.
    WhiteLedParams w{};
    w.entry[0] = {3, 9, 1, 10};
    w.entry[1] = {3, 10, 2, 20};
    ASSERT_EQ(copy_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", &w, 1ull << 6), 0);
    WhiteLedParams wb;
    int32_t count = 0;
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", 6, &wb, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(wb.entry[1].owner, 6);
    EXPECT_EQ(wb.entry[1].chnid, 10);
    EXPECT_EQ(wb.entry[1].time, 20);

    // PTZ entries get the target channel in chn_id only where an entry is used; entry 1 is all
    // zeros and keeps chn_id 0. The count is the full list length, and kind 2 at the same channel
    // stays empty.
    PtzActionRecord p{};
    p.entry[0] = {3, 2, 0, 1, 5, 0, 0};
    ASSERT_EQ(copy_ptz_params_all(CONFIG_DB_PATH, &p, 1, (1ull << 4) | (1ull << 7)), 0);
    PtzActionRecord pb;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &pb, 1, 7, &count), 0);
    EXPECT_EQ(count, PTZ_ACTION_ENTRIES);
    EXPECT_EQ(pb.entry[0].chn_id, 7);
    EXPECT_EQ(pb.entry[0].acto_ptz_preset, 5);
    EXPECT_EQ(pb.entry[1].chn_id, 0);
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &pb, 2, 7, &count), 0);
    EXPECT_EQ(pb.entry[0].acto_ptz_channel, 0) << "another event kind";
}

// A trigger makes the insert for channel 5 fail, the third of the three channels copied. The copy
// then returns -1 and none of its writes stay: channel 1 keeps sensitivity 4, and channels 2 and 5
// have no row.
TEST_F(Store, ACopyThatFailsPartWayLeavesNoRecordChanged)
{
    MotionRecord m = sample_motion(1);
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    exec("CREATE TRIGGER refuse5 BEFORE INSERT ON motion WHEN NEW.key = 5 BEGIN SELECT RAISE(ABORT, 'no'); END");
    MotionRecord changed = sample_motion(9);
    changed.sensitivity = 99;
    EXPECT_EQ(copy_motions(CONFIG_DB_PATH, &changed, (1ull << 1) | (1ull << 2) | (1ull << 5)), -1);
    MotionRecord back;
    read_motion(CONFIG_DB_PATH, &back, 1);
    EXPECT_EQ(back.sensitivity, 4);
    EXPECT_EQ(rows("motion"), 1);
}

// Sets one integer member in each masked row and keeps every other byte. A masked channel with no
// row (4) gets a new zero record holding its key member and the value. The key argument must be
// the name the kind uses for its key, here id.
TEST_F(Store, ColumnCopySetsOneFieldInTheMaskedRows)
{
    MotionRecord m = sample_motion(2);
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    ASSERT_EQ(copy_table_column_int(CONFIG_DB_PATH, "motion", "tri_alarms", 12, (1ull << 2) | (1ull << 4), "id"), 0);
    MotionRecord back;
    read_motion(CONFIG_DB_PATH, &back, 2);
    EXPECT_EQ(back.tri_alarms, 12);
    back.tri_alarms = m.tri_alarms;
    EXPECT_EQ(memcmp(&back, &m, sizeof m), 0) << "other fields kept";
    read_motion(CONFIG_DB_PATH, &back, 4);
    EXPECT_EQ(back.tri_alarms, 12);
    EXPECT_EQ(back.chnid, 4);

    struct {
        const char *table, *column, *key;
    } refused[] = {
        {"motion", "tri_alarms", "chnid"},     // not the table's key
        {"motion", "no_such_column", "id"},
        {"motion", "motion_table", "id"},      // a text, not an integer
        {"no_such_table", "enable", "id"},
        {"motion; --", "enable", "id"},
    };
    // Every refused call returns -1 and leaves row 2 unchanged.
    for (const auto &r : refused)
        EXPECT_EQ(copy_table_column_int(CONFIG_DB_PATH, r.table, r.column, 1, 1ull << 2, r.key), -1)
            << r.table << "." << r.column;
    read_motion(CONFIG_DB_PATH, &back, 2);
    EXPECT_EQ(back.enable, 1);
}

TEST_F(Store, StoredRecordsOfAnotherSizeReadAsFarAsTheyGo)
{
    // Makes the schema, so the raw inserts below find the motion table.
    get_param_int(CONFIG_DB_PATH, "make", 0);
    // An older, shorter motion record and a newer, longer one.
    exec("INSERT INTO motion (key, data) VALUES (1, x'0100000001000000070000')");
    // An 800-byte row, longer than the 700-byte record; its random tail past the record is dropped
    // by the read.
    exec("INSERT INTO motion (key, data) VALUES (2, zeroblob(800))");
    exec("UPDATE motion SET data = x'02000000' || x'01000000' || randomblob(792) WHERE key = 2");
    MotionRecord m;
    memset(&m, 0xEE, sizeof m);
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 1), 0);
    EXPECT_EQ(m.chnid, 1);
    EXPECT_EQ(m.enable, 1);
    EXPECT_EQ(m.sensitivity, 7);
    EXPECT_TRUE(all_zero_from(m, 11));
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 2), 0);
    EXPECT_EQ(m.enable, 1);

    // Writing it back stores the current size, compact.
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    EXPECT_EQ(query_int("SELECT hex(substr(data, 1, 8)) = 'FF515A01BC020000' FROM motion WHERE key=2"), 1);
}

// A family table is named by the caller and made on first write; reading it before that gives a
// zero record with the key member set. The new table is registered in qxdb_kinds with its record
// type. An empty name and a SQLite system table are refused.
TEST_F(Store, TablesNamedByTheCallerAreMadeOnFirstWrite)
{
    HttpNotificationParams h;
    memset(&h, 0x33, sizeof h);
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, "videoloss_http_notification_params", &h, 4), 0);
    EXPECT_EQ(h.channel, 4);
    EXPECT_TRUE(all_zero_from(h, 4));

    copy_text(h.url, "http://a/b%20c");
    ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, "videoloss_http_notification_params", &h), 0);
    EXPECT_EQ(rows("videoloss_http_notification_params"), 1);
    EXPECT_EQ(query_int("SELECT count(*) FROM qxdb_kinds WHERE name='videoloss_http_notification_params' "
                        "AND record='HttpNotificationParams'"),
              1);
    // Two tables of the same record type keep separate rows.
    HttpNotificationParams other;
    read_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &other, 4);
    EXPECT_STREQ(other.url, "");
    read_http_notification_params(CONFIG_DB_PATH, "videoloss_http_notification_params", &other, 4);
    EXPECT_STREQ(other.url, "http://a/b%20c");

    EXPECT_EQ(read_http_notification_params(CONFIG_DB_PATH, "", &other, 4), -1);
    EXPECT_EQ(read_http_notification_params(CONFIG_DB_PATH, "sqlite_master", &other, 4), -1);
}

// The count runs to the last entry in use: with entries 0 and 2 set it is 3, and the zero entry
// between them is counted.
TEST_F(Store, EntryListsReportTheEntriesInUse)
{
    WhiteLedParams w{};
    int32_t count = -1;
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", 1, &w, &count), 0);
    EXPECT_EQ(count, 0);
    w.entry[0] = {1, 2, 1, 5};
    w.entry[2] = {1, 4, 0, 0};
    ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", 1, &w), 0);
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", 1, &w, &count), 0);
    EXPECT_EQ(count, 3);

    // People counting keeps 8 PTZ entries of a full list.
    PtzActionRecord p{};
    for (int i = 0; i < 10; i++)
        p.entry[i] = {2, i + 1, 0, 1, i, 0, 0};
    ASSERT_EQ(write_peoplecnt_ptz_params_ex(CONFIG_DB_PATH, &p, 2), 0);
    PeoplecntPtzRecord pc;
    ASSERT_EQ(read_peoplecnt_ptz_params(CONFIG_DB_PATH, &pc, 2, &count), 0);
    EXPECT_EQ(count, PTZ_PEOPLECNT_ENTRIES);
    EXPECT_EQ(pc.entry[7].acto_ptz_channel, 8);

    // Audio files sit at their id, whatever is stored below them.
    AlarmAudioFile f{};
    f.id = 6;
    f.enable = 1;
    copy_text(f.name, "ding");
    ASSERT_EQ(write_alarm_audio_file(CONFIG_DB_PATH, &f), 0);
    AlarmAudioFile files[QXDB_MAX_AUDIO_FILES];
    ASSERT_EQ(read_alarm_audio_file(CONFIG_DB_PATH, files, &count), 0);
    EXPECT_EQ(count, QXDB_MAX_AUDIO_FILES);
    EXPECT_EQ(files[6].enable, 1);
    EXPECT_STREQ(files[6].name, "ding");
    EXPECT_EQ(files[0].enable, 0);
}

// Many processes at once, each changing its own records in read-modify-write
// rounds: nothing may be lost and no call may fail with the file locked.
TEST_F(Store, ConcurrentProcessesLoseNoWrite)
{
    // Enough contention to lose writes without a busy timeout, small enough
    // to stay far from that timeout on a loaded or emulated machine.
    const int kProcs = 16, kRounds = 10;
    get_param_int(CONFIG_DB_PATH, "make", 0);    // schema first, as on a running recorder
    std::vector<pid_t> pids;
    std::string rounds = std::to_string(kRounds);
    // Each child gets its index, which picks its own channel and keys, and the round count. The
    // test then expects each of its records to show all kRounds rounds.
    for (int i = 0; i < kProcs; i++) {
        std::string n = std::to_string(i);
        char *argv[] = {const_cast<char *>(STORE_HAMMER), const_cast<char *>(n.c_str()),
                        const_cast<char *>(rounds.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, STORE_HAMMER, nullptr, nullptr, argv, environ), 0);
        pids.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed++;
    }
    EXPECT_EQ(failed, 0);
    // Every round of every child must be visible: sensitivity, the hammer_i parameter and the PTZ
    // preset must equal kRounds. The schedule's start time holds the channel and the last round;
    // for example, channel 3 with 10 rounds gives 03:09.
    for (int i = 0; i < kProcs; i++) {
        MotionRecord m;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, i), 0);
        EXPECT_EQ(m.sensitivity, kRounds) << "channel " << i;
        EXPECT_EQ(get_param_int(CONFIG_DB_PATH, ("hammer_" + std::to_string(i)).c_str(), 0), kRounds);
        ScheduleRecord s;
        read_motion_email_schedule(CONFIG_DB_PATH, &s, i);
        char want[16];
        snprintf(want, sizeof want, "%02d:%02d", i, kRounds - 1);
        EXPECT_STREQ(s.day[0].seg[0].start_time, want);
        PtzActionRecord p;
        int32_t count = 0;
        read_ptz_params(CONFIG_DB_PATH, &p, 2, i, &count);
        EXPECT_EQ(p.entry[0].chn_id, i);
        EXPECT_EQ(p.entry[0].acto_ptz_preset, kRounds);
    }
}

} // namespace

namespace {

// A batch left without a commit undoes every write made in it when it goes out of scope: the
// single write, the copy to channels 2 and 3 (mask 0xC) and the parameter.
TEST_F(Store, BatchCommitsAllOrNothing)
{
    MotionRecord m;
    memset(&m, 0, sizeof m);
    m.chnid = 1;
    m.sensitivity = 3;
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        ASSERT_TRUE(batch.ok());
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
        ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &m, 0xCull), 0);
        set_param_int(CONFIG_DB_PATH, "in_batch", 1);
        // Not committed: none of it stays.
    }
    MotionRecord r;
    for (int chn : {1, 2, 3}) {
        read_motion(CONFIG_DB_PATH, &r, chn);
        EXPECT_EQ(r.sensitivity, 0) << chn;
    }
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "in_batch", 0), 0);

    {
        qxdb::Batch outer(CONFIG_DB_PATH);
        write_motion(CONFIG_DB_PATH, &m);
        {
            // An inner batch joins the outer one, so its commit returns true but commits nothing
            // by itself. Its copy stays pending until the outer commit.
            qxdb::Batch inner(CONFIG_DB_PATH); // joins the outer one
            EXPECT_TRUE(inner.commit());
            copy_motions(CONFIG_DB_PATH, &m, 0xCull);
        }
        // A refused call inside the batch changes nothing and spoils nothing.
        EXPECT_EQ(read_motion(CONFIG_DB_PATH, &r, 99), -1);
        EXPECT_TRUE(outer.commit());
    }
    for (int chn : {1, 2, 3}) {
        read_motion(CONFIG_DB_PATH, &r, chn);
        EXPECT_EQ(r.sensitivity, 3) << chn;
        EXPECT_EQ(r.chnid, chn);
    }

    // An inner batch left uncommitted undoes its own part only; what the
    // outer one wrote before and after it stays with the outer commit.
    {
        qxdb::Batch outer(CONFIG_DB_PATH);
        m.sensitivity = 4;
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
        {
            qxdb::Batch inner(CONFIG_DB_PATH);
            ASSERT_TRUE(inner.ok());
            MotionRecord other = m;
            other.sensitivity = 9;
            // Mask 0x6 covers channels 1 and 2. The inner rollback therefore returns channel 1 to
            // the 4 the outer batch wrote just before it, not to the 3 from the earlier block.
            ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &other, 0x6ull), 0);
        }
        set_param_int(CONFIG_DB_PATH, "after_inner", 1);
        EXPECT_TRUE(outer.commit());
    }
    read_motion(CONFIG_DB_PATH, &r, 1);
    EXPECT_EQ(r.sensitivity, 4);
    for (int chn : {2, 3}) {
        read_motion(CONFIG_DB_PATH, &r, chn);
        EXPECT_EQ(r.sensitivity, 3) << chn;
    }
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "after_inner", 0), 1);
}

// A family table made inside a batch goes with it when the batch (or the
// inner part that made it) is rolled back: a later write makes it again.
TEST_F(Store, FamilyTableOfARolledBackBatchIsMadeAgain)
{
    const char *table = "motion_http_notification_params";
    HttpNotificationParams h{};
    h.channel = 2;
    copy_text(h.url, "http://x/");
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, table, &h), 0);
        // Mask 0x18 copies to channels 3 and 4, inside the same uncommitted batch.
        ASSERT_EQ(copy_http_notification_params(CONFIG_DB_PATH, table, &h, 0x18), 0);
    }
    // Making the table was rolled back along with its rows, so the table is gone from the file.
    EXPECT_EQ(query_int(std::string("SELECT count(*) FROM sqlite_master WHERE name='") + table + "'"), 0);
    {
        qxdb::Batch outer(CONFIG_DB_PATH);
        {
            qxdb::Batch inner(CONFIG_DB_PATH);
            ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, table, &h), 0);
        }
        // The inner part that made the table was rolled back, so this write must make it again
        // inside the outer batch. The rows end as channel 2 from the write and channel 3 from the
        // copy with mask 0x8, and qxdb_kinds holds one entry for the table.
        EXPECT_EQ(write_http_notification_params(CONFIG_DB_PATH, table, &h), 0);
        EXPECT_EQ(copy_http_notification_params(CONFIG_DB_PATH, table, &h, 0x8), 0);
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(rows(table), 2);
    EXPECT_EQ(query_int(std::string("SELECT count(*) FROM qxdb_kinds WHERE name='") + table + "'"), 1);
    HttpNotificationParams r{};
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, table, &r, 3), 0);
    EXPECT_STREQ(r.url, "http://x/");
    EXPECT_EQ(r.channel, 3);
}

// Inside a batch a record read again comes from memory: it must follow the
// batch's own writes and forget what a rolled-back part wrote.
TEST_F(Store, ReadsInsideABatchFollowItsWritesAndRollbacks)
{
    MotionRecord m{};
    m.chnid = 1;
    m.sensitivity = 3;
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    MotionRecord r{};
    {
        qxdb::Batch outer(CONFIG_DB_PATH);
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &r, 1), 0);
        EXPECT_EQ(r.sensitivity, 3);
        {
            qxdb::Batch inner(CONFIG_DB_PATH);
            m.sensitivity = 7;
            ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
            ASSERT_EQ(read_motion(CONFIG_DB_PATH, &r, 1), 0);
            EXPECT_EQ(r.sensitivity, 7);
            // Mask 0x2 is channel 1, so the copy writes over the same record inside the inner
            // batch.
            ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &m, 0x2ull), 0);
        }
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &r, 1), 0);
        EXPECT_EQ(r.sensitivity, 3) << "the rolled-back write is gone";
        m.sensitivity = 5;
        // The copy writes channel 1 again, so a later read must see 5, not the 3 read back after
        // the rollback.
        ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &m, 0x2ull), 0);
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &r, 1), 0);
        EXPECT_EQ(r.sensitivity, 5) << "a copy replaces what was read before";
        EXPECT_TRUE(outer.commit());
    }
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &r, 1), 0);
    EXPECT_EQ(r.sensitivity, 5);
}

// A family table that another process makes after this one found it
// missing is read, rows and all.
TEST_F(Store, FamilyTableMadeByAnotherProcessIsFound)
{
    const char *table = "motion_http_notification_params";
    HttpNotificationParams h{};
    // The first read finds no table; the later read must not rely on that answer.
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, table, &h, 2), 0);
    EXPECT_EQ(h.url[0], '\0');
    // A row in the raw form of older stores, put there behind the store's back.
    HttpNotificationParams other{};
    other.channel = 2;
    copy_text(other.url, "http://z/");
    // Made through another connection: the table in the plain key/data form, and the row as raw
    // record bytes with no compact mark.
    sqlite3 *db = raw();
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE motion_http_notification_params (key INTEGER PRIMARY KEY, data BLOB)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO motion_http_notification_params VALUES (2, ?)", -1, &st, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC is enough here, since other outlives the step.
    sqlite3_bind_blob(st, 1, &other, sizeof other, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, table, &h, 2), 0);
    EXPECT_STREQ(h.url, "http://z/");
}

} // namespace

namespace {

// SQLite's file change counter (header bytes 24-27) moves with every
// transaction that changed the file.
uint32_t change_counter()
{
    // Reads the first 28 bytes of the store file. A missing or shorter file leaves the counter
    // bytes zero, so the result is then 0. The four counter bytes are combined big-endian.
    char file[512];
    qxdb::store_file(CONFIG_DB_PATH, file, sizeof file);
    FILE *f = fopen(file, "rb");
    unsigned char h[28] = {};
    if (f) {
        if (fread(h, 1, sizeof h, f) != sizeof h)
            h[24] = h[25] = h[26] = h[27] = 0;
        fclose(f);
    }
    return static_cast<uint32_t>(h[24]) << 24 | h[25] << 16 | h[26] << 8 | h[27];
}

// Writing or copying a record equal to what is stored leaves the file untouched, so the change
// counter stays the same; a real change moves it. Mask 0xF0 covers channels 4 to 7.
TEST_F(Store, UnchangedRecordsAreNotWrittenAgain)
{
    MotionRecord m;
    memset(&m, 0, sizeof m);
    m.chnid = 5;
    m.sensitivity = 2;
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    ASSERT_EQ(copy_motions(CONFIG_DB_PATH, &m, 0xF0ull), 0);
    uint32_t before = change_counter();
    EXPECT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    EXPECT_EQ(copy_motions(CONFIG_DB_PATH, &m, 0xF0ull), 0);
    EXPECT_EQ(change_counter(), before);

    m.sensitivity = 3;
    EXPECT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    EXPECT_NE(change_counter(), before);
    MotionRecord r;
    read_motion(CONFIG_DB_PATH, &r, 5);
    EXPECT_EQ(r.sensitivity, 3);
}

} // namespace

namespace {

// A user record at the given slot with the given enable and name; every other member is zero.
UserRecord user_in(int32_t slot, int32_t enable, const char *name)
{
    UserRecord u{};
    u.id = slot;
    u.enable = enable;
    copy_text(u.name, name);
    return u;
}

// The predicate first_free_slot uses to tell that a slot is in use: the user is enabled, not
// merely stored.
bool enabled(const UserRecord &u)
{
    return u.enable != 0;
}

// for_each visits rows in key order (2, 5, 9, though they were written 9, 2, 5), each with its
// key. It stops after the callback returns true, so returning true at key 5 ends the walk there.
TEST_F(Store, WalkVisitsStoredRecordsInKeyOrderAndStopsWhenAsked)
{
    for (int slot : {9, 2, 5}) {
        UserRecord u = user_in(slot, 1, "u");
        ASSERT_EQ(write_user(CONFIG_DB_PATH, &u), 0);
    }
    std::vector<int32_t> keys;
    ASSERT_EQ(qxdb::for_each(CONFIG_DB_PATH, qxdb::kUser, [&](const UserRecord &u, int32_t key) {
                  EXPECT_EQ(u.id, key);
                  keys.push_back(key);
                  return false;
              }),
              0);
    EXPECT_EQ(keys, (std::vector<int32_t>{2, 5, 9}));
    keys.clear();
    qxdb::for_each(CONFIG_DB_PATH, qxdb::kUser, [&](const UserRecord &, int32_t key) {
        keys.push_back(key);
        return key == 5;
    });
    EXPECT_EQ(keys, (std::vector<int32_t>{2, 5}));

    // A family table nobody wrote yet has nothing to visit; a bad name is refused.
    int visits = 0;
    auto count = [&visits](const HttpNotificationParams &, int32_t) { return ++visits, false; };
    // A family table not made yet gives 0 and no visits; a name with a space gives -1.
    EXPECT_EQ(qxdb::for_each(CONFIG_DB_PATH, qxdb::kHttpNotificationTable, count, "alarm_http_notification_params"), 0);
    EXPECT_EQ(qxdb::for_each(CONFIG_DB_PATH, qxdb::kHttpNotificationTable, count, "a b"), -1);
    EXPECT_EQ(visits, 0);
}

// first_free_slot returns the lowest slot that has no row or that the predicate rejects. Slot 2 is
// stored but disabled, so it comes first. add_user takes that slot, writes its number into id and
// stores the user there: d takes 2, e takes the never-written 3, and f takes 5 since 4 is enabled.
TEST_F(Store, FirstFreeSlotSkipsSlotsInUseAndAddTakesIt)
{
    // Slots 0, 1 and 4 in use, 2 disabled, 3 never written.
    for (const UserRecord &u : {user_in(0, 1, "a"), user_in(1, 1, "b"), user_in(2, 0, "gone"), user_in(4, 1, "c")}) {
        UserRecord w = u;
        ASSERT_EQ(write_user(CONFIG_DB_PATH, &w), 0);
    }
    EXPECT_EQ(qxdb::first_free_slot(CONFIG_DB_PATH, qxdb::kUser, enabled), 2);
    struct {
        const char *name;
        int32_t slot;
    } adds[] = {{"d", 2}, {"e", 3}, {"f", 5}};
    for (const auto &a : adds) {
        UserRecord u = user_in(-1, 1, a.name);
        ASSERT_EQ(add_user(CONFIG_DB_PATH, &u), 0) << a.name;
        EXPECT_EQ(u.id, a.slot) << a.name;
        UserRecord back;
        ASSERT_EQ(read_user_by_name(CONFIG_DB_PATH, a.name, &back), 0);
        EXPECT_EQ(back.id, a.slot);
    }
    // Slots 0 to 5 now all hold users.
    EXPECT_EQ(read_user_count(CONFIG_DB_PATH), 6);

    // Every slot taken: nothing free, nothing written.
    for (int32_t slot = 0; slot < QXDB_MAX_USERS; slot++) {
        UserRecord u = user_in(slot, 1, "x");
        ASSERT_EQ(write_user(CONFIG_DB_PATH, &u), 0);
    }
    EXPECT_EQ(qxdb::first_free_slot(CONFIG_DB_PATH, qxdb::kUser, enabled), -1);
    uint32_t before = change_counter();
    UserRecord extra = user_in(-1, 1, "extra");
    EXPECT_EQ(add_user(CONFIG_DB_PATH, &extra), -1);
    EXPECT_EQ(read_user_by_name(CONFIG_DB_PATH, "extra", &extra), -1);
    EXPECT_EQ(change_counter(), before);
    EXPECT_EQ(read_user_count(CONFIG_DB_PATH), QXDB_MAX_USERS);
}

// Each kind lives in one store file. Motion records, and column copies of them, are refused in the
// OEM and ANPR stores, and OEM users are refused in the config store. Refused calls return -1,
// reset the count to 0 and make no file.
TEST_F(Store, KindsAreRefusedInAnotherStoreFile)
{
    MotionRecord m = sample_motion(1);
    PresetUserRecord p{};
    p.id = 1;
    HttpNotificationParams h{};
    int32_t count = 7;
    EXPECT_EQ(write_motion(OEM_DB_PATH, &m), -1);
    EXPECT_EQ(copy_motions(ANPR_DB_PATH, &m, 1), -1);
    EXPECT_EQ(read_motion(OEM_DB_PATH, &m, 1), -1);
    EXPECT_EQ(write_http_notification_params(OEM_DB_PATH, "motion_http_notification_params", &h), -1);
    EXPECT_EQ(copy_table_column_int(OEM_DB_PATH, "motion", "enable", 1, 1, "id"), -1);
    EXPECT_EQ(write_user_oem(CONFIG_DB_PATH, &p), -1);
    EXPECT_EQ(read_users_oem(CONFIG_DB_PATH, &p, 1, &count), -1);
    EXPECT_EQ(count, 0);
    struct stat st;
    EXPECT_FALSE(file_exists()) << "refused before any file is opened";
    EXPECT_NE(stat(root.path(ANPR_DB_PATH).c_str(), &st), 0);

    // Each kind in its own file, by device path or by the same path under the root.
    ASSERT_EQ(write_user_oem(OEM_DB_PATH, &p), 0);
    ASSERT_EQ(read_users_oem(root.path(OEM_DB_PATH).c_str(), &p, 1, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(copy_table_column_int(OEM_DB_PATH, "oem_user", "enable", 1, 2, "id"), 0);
}

// Family tables also skip unchanged rows. This holds both when the process has seen the tables
// already and after close_all, when it must find them registered in the file.
TEST_F(Store, UnchangedFamilyRowsAreNotWrittenAgain)
{
    HttpNotificationParams h{};
    h.channel = 3;
    copy_text(h.url, "http://x/");
    WhiteLedParams w{};
    w.entry[0] = {3, 1, 1, 5};
    ScheduleRecord s{};
    copy_text(s.day[0].seg[0].start_time, "01:00");
    // Each call rewrites the same values: the HTTP record to channel 3, and by copy with mask 0x18
    // to channels 3 and 4. It also rewrites the white LED list and the schedule for channel 3, and
    // sets the channel column to 4 in row 4, where it already is 4.
    auto write_all = [&] {
        EXPECT_EQ(write_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h), 0);
        EXPECT_EQ(copy_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h, 0x18), 0);
        EXPECT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", 3, &w), 0);
        EXPECT_EQ(write_whiteled_effective_schedule(CONFIG_DB_PATH, "motion_whiteled_esche", &s, 3), 0);
        EXPECT_EQ(copy_table_column_int(CONFIG_DB_PATH, "motion_http_notification_params", "channel", 4, 0x10,
                                        "channel"),
                  0);
    };
    write_all();
    uint32_t before = change_counter();
    write_all();
    EXPECT_EQ(change_counter(), before) << "same process, tables known";
    // close_all drops this process's store state, so the next calls start as a new process would.
    qxdb::close_all();
    write_all();
    EXPECT_EQ(change_counter(), before) << "a new process finds the tables registered";
    EXPECT_EQ(query_int("SELECT count(*) FROM qxdb_kinds WHERE name='motion_whiteled_esche'"), 1);

    // A changed row is written, and a family table dropped behind the
    // store's back is made again by a new process.
    copy_text(h.url, "http://y/");
    EXPECT_EQ(write_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h), 0);
    EXPECT_NE(change_counter(), before);
    qxdb::close_all();
    // The table is dropped behind the store's back after close_all; the next write finds it
    // missing and makes it again.
    exec("DROP TABLE motion_white_led_params");
    EXPECT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", 3, &w), 0);
    EXPECT_EQ(rows("motion_white_led_params"), 1);
}

} // namespace

namespace {

// Checks the metadata each kind describes itself with: every member lies inside the record, 32-bit
// integer members are 4 bytes, and member names are unique within a kind. A keyed kind must name
// its key column after a member, not the generic key.
TEST(StoreKinds, MemberListsLieInsideTheirRecordsWithOneNameEach)
{
    size_t n = 0;
    const qxdb::Kind *const *kinds = qxdb::all_kinds(&n);
    for (size_t i = 0; i < n; i++) {
        const qxdb::Kind &k = *kinds[i];
        // Kinds without a table name are reported by their record name.
        const char *name = k.table ? k.table : k.record;
        for (uint32_t f = 0; f < k.field_count; f++) {
            const qxdb::Field &m = k.fields[f];
            EXPECT_LE(m.offset + m.size, k.size) << name << "." << m.name;
            if (m.type == qxdb::FIELD_I32 || m.type == qxdb::FIELD_U32) {
                EXPECT_EQ(m.size, 4u) << name << "." << m.name;
            }
            for (uint32_t g = 0; g < f; g++) {
                EXPECT_STRNE(k.fields[g].name, m.name) << name;
            }
        }
        // Column copies and seed lines find a keyed kind's key by its member.
        if (k.field_count && k.key_offset >= 0) {
            EXPECT_STRNE(qxdb::key_column(k), "key") << name;
        }
    }
}

} // namespace

// read_records fills every one of the QXDB_MAX_CHANNELS entries, entry c with key member c. Only
// channels 5 and 63 were written, so the rest read as zero records with their key.
TEST_F(Store, ReadByKeyPlacesEachRecordAtItsKey)
{
    RecordRecord r{};
    r.chnid = 5;
    r.mode = 2;
    r.record_exp_date = 30;
    ASSERT_EQ(write_record(CONFIG_DB_PATH, &r), 0);
    r.chnid = 63;
    ASSERT_EQ(write_record(CONFIG_DB_PATH, &r), 0);

    static RecordRecord all[QXDB_MAX_CHANNELS];
    int32_t count = 0;
    ASSERT_EQ(read_records(CONFIG_DB_PATH, all, &count), 0);
    EXPECT_EQ(count, QXDB_MAX_CHANNELS);
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++) {
        EXPECT_EQ(all[c].chnid, c);
        EXPECT_EQ(all[c].mode, c == 5 || c == 63 ? 2 : 0) << c;
    }

    // From a base key, for a kind keyed by the caller: names of camera input
    // index 1 are keys 64-127.
    AlarmChnInNameRecord name{};
    // Channel 3 of input index 1 lands at key 64 + 3 = 67, and the read from base index 1 puts it
    // back at names[3]. Index 4 has no keys, so that read is refused and the array is cleared down
    // to its keys.
    name.chnid = 3;
    name.index = 1;
    copy_text(name.name, "Gate");
    ASSERT_EQ(write_alarm_chnIn_event_name(CONFIG_DB_PATH, &name), 0);
    name.index = 0;
    copy_text(name.name, "Other index");
    ASSERT_EQ(write_alarm_chnIn_event_name(CONFIG_DB_PATH, &name), 0);
    static AlarmChnInNameRecord names[QXDB_MAX_CHANNELS];
    ASSERT_EQ(read_alarm_chnIn_event_names(CONFIG_DB_PATH, 1, names), 0);
    EXPECT_STREQ(names[3].name, "Gate");
    EXPECT_EQ(names[3].index, 1);
    EXPECT_STREQ(names[4].name, "");
    EXPECT_EQ(names[4].chnid, 4);
    EXPECT_EQ(read_alarm_chnIn_event_names(CONFIG_DB_PATH, 4, names), -1) << "no input index 4";
    EXPECT_EQ(names[3].chnid, 3);
    EXPECT_STREQ(names[3].name, "");

    // Alarm outputs: entry i = output i, all four.
    AlarmOutRecord outs[QXDB_MAX_ALARM_OUTS];
    AlarmOutRecord out{};
    out.id = 2;
    out.hold_time = 9;
    ASSERT_EQ(write_alarm_out(CONFIG_DB_PATH, &out), 0);
    ASSERT_EQ(read_alarm_outs(CONFIG_DB_PATH, outs, &count), 0);
    EXPECT_EQ(count, QXDB_MAX_ALARM_OUTS);
    EXPECT_EQ(outs[1].id, 1);
    EXPECT_EQ(outs[2].hold_time, 9);
}

// Array writes are all or nothing: one record too many, or one record with an out-of-range key,
// and nothing is stored.
TEST_F(Store, WriteAllStoresEveryRecordOrNone)
{
    AlarmInRecord ins[QXDB_MAX_ALARM_INS + 1] = {};
    for (int32_t i = 0; i <= QXDB_MAX_ALARM_INS; i++) {
        ins[i].id = i;
        ins[i].interval = 10 + i;
    }
    // QXDB_MAX_ALARM_INS + 1 records are more than the inputs, and the call fails before writing
    // any of them.
    EXPECT_EQ(write_alarm_ins(CONFIG_DB_PATH, ins, QXDB_MAX_ALARM_INS + 1), -1) << "more than the 16 inputs";
    EXPECT_EQ(write_alarm_ins(CONFIG_DB_PATH, ins, 3), 0);
    EXPECT_EQ(rows("alarm_in"), 3);

    // Video loss: the third record names a channel outside 0-63, so none is kept.
    VideoLostRecord v[3] = {};
    v[0].chnid = 1;
    v[1].chnid = 2;
    v[2].chnid = 64;
    v[0].enable = v[1].enable = 1;
    EXPECT_EQ(write_video_losts(CONFIG_DB_PATH, v, 3), -1);
    EXPECT_EQ(rows("video_loss"), 0);
    EXPECT_EQ(write_video_losts(CONFIG_DB_PATH, v, 2), 0);
    EXPECT_EQ(rows("video_loss"), 2);
}

TEST_F(Store, ColumnCopiesReachTheModulesKinds)
{
    // Recording modes and video-loss alarm outputs are set by column, the
    // rest of each record kept.
    RecordRecord r{};
    r.chnid = 7;
    r.audio_enable = 1;
    r.post_record_duration = 30;
    ASSERT_EQ(write_record(CONFIG_DB_PATH, &r), 0);
    // Mask bits 7 and 9: channel 7 keeps its other members, and channel 9 gets a new zero record
    // with its key.
    ASSERT_EQ(copy_table_column_int(CONFIG_DB_PATH, "record", "mode", 2, (1ull << 7) | (1ull << 9), "id"), 0);
    RecordRecord back;
    ASSERT_EQ(read_record(CONFIG_DB_PATH, &back, 7), 0);
    EXPECT_EQ(back.mode, 2);
    back.mode = 0;
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
    ASSERT_EQ(read_record(CONFIG_DB_PATH, &back, 9), 0);
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(back.chnid, 9);

    VideoLostRecord v{};
    v.chnid = 0;
    v.interval = 5;
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &v), 0);
    ASSERT_EQ(copy_table_column_int(CONFIG_DB_PATH, "video_loss", "tri_alarms", 3, 1, "id"), 0);
    VideoLostRecord vb;
    ASSERT_EQ(read_video_lost(CONFIG_DB_PATH, &vb, 0), 0);
    EXPECT_EQ(vb.tri_alarms, 3);
    EXPECT_EQ(vb.interval, 5);
    // Only integer members can be set by column, so a text member is refused.
    EXPECT_EQ(copy_table_column_int(CONFIG_DB_PATH, "video_loss", "tri_chn_alarms0", 3, 1, "id"), -1)
        << "a text member";
}

namespace {

// The stored bytes of one row, and a way to put any bytes there.
std::string stored_blob(const std::string &file, const char *table, int key)
{
    // Returns the raw data column of one row, or an empty string when the row or the table is
    // missing.
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *st = nullptr;
    std::string out;
    std::string sql = std::string("SELECT data FROM \"") + table + "\" WHERE key = ?";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, key);
        if (sqlite3_step(st) == SQLITE_ROW)
            out.assign(static_cast<const char *>(sqlite3_column_blob(st, 0)),
                       static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// INSERT OR REPLACE overwrites an existing row. SQLITE_TRANSIENT makes SQLite copy the bytes, so
// the string need not outlive the call.
void put_blob(const std::string &file, const char *table, int key, const std::string &bytes)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *st = nullptr;
    std::string sql = std::string("INSERT OR REPLACE INTO \"") + table + "\" (key, data) VALUES (?, ?)";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int(st, 1, key);
    sqlite3_bind_blob(st, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Every day is valid, with 12 segments and action types cycling through 1 to 3, so many bytes are
// nonzero; the compact form must still be far smaller than the raw one.
ScheduleRecord sample_schedule()
{
    ScheduleRecord s{};
    for (int d = 0; d < 8; d++) {
        s.day[d].valid = 1;
        for (int g = 0; g < 12; g++) {
            copy_text(s.day[d].seg[g].start_time, g ? "08:00" : "00:00");
            copy_text(s.day[d].seg[g].end_time, "24:00");
            s.day[d].seg[g].action_type = 1 + g % 3;
        }
    }
    return s;
}

// Rows stored as the raw record read back exactly, and the first save converts such a row to the
// compact form once.
TEST_F(Store, RawRowsOfOlderStoresReadAndAreWrittenCompactOnce)
{
    // Makes the schema, so put_blob finds the tables.
    get_param_int(CONFIG_DB_PATH, "make", 0);
    MotionRecord m = sample_motion(3);
    put_blob(file(), "motion", 3, std::string(reinterpret_cast<const char *>(&m), sizeof m));
    ScheduleRecord s = sample_schedule();
    put_blob(file(), "motion_email_schedule", 0, std::string(reinterpret_cast<const char *>(&s), sizeof s));

    MotionRecord back;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &back, 3), 0);
    EXPECT_EQ(memcmp(&back, &m, sizeof m), 0);
    ScheduleRecord sb;
    ASSERT_EQ(read_motion_email_schedule(CONFIG_DB_PATH, &sb, 0), 0);
    EXPECT_EQ(memcmp(&sb, &s, sizeof s), 0);

    // Saved unchanged, the raw row is written once in the compact form ...
    ASSERT_EQ(write_motion_email_schedule(CONFIG_DB_PATH, &s, 0), 0);
    std::string blob = stored_blob(file(), "motion_email_schedule", 0);
    // The mark opens the compact row, and the size bound holds whichever compressed form is
    // chosen.
    EXPECT_EQ(blob.compare(0, 3, "\xFFQZ"), 0);
    EXPECT_LT(blob.size(), sizeof s / 50) << "a weekly schedule packs to a few hundred bytes at most";
    ASSERT_EQ(read_motion_email_schedule(CONFIG_DB_PATH, &sb, 0), 0);
    EXPECT_EQ(memcmp(&sb, &s, sizeof s), 0);
    // ... and after that saving it unchanged writes nothing.
    uint32_t before = change_counter();
    ASSERT_EQ(write_motion_email_schedule(CONFIG_DB_PATH, &s, 0), 0);
    // Mask 1 is channel 0 itself, which already holds this same schedule, so nothing changes.
    ASSERT_EQ(copy_motion_email_schedules(CONFIG_DB_PATH, &s, 1), 0);
    EXPECT_EQ(change_counter(), before);
}

// Every record packs and unpacks to itself, whichever form it takes, and
// reads as far as it goes into a record of another size.
TEST(Blob, RecordsOfEveryShapeComeBackExactly)
{
    using Bytes = std::vector<unsigned char>;
    // Packs rec, then unpacks the blob into its exact size, half of it, and 16 bytes more. Bytes
    // beyond rec must come back zero, a shorter target takes only the start, and the guard byte at
    // back[size] must stay 0xEE. Returns the form byte at offset 3: 2 for runs, 1 for a zstd
    // frame.
    auto round_trip = [](const Bytes &rec) {
        size_t n = 0;
        const void *p = qxdb::blob::pack(rec.data(), static_cast<uint32_t>(rec.size()), &n);
        EXPECT_NE(p, nullptr);
        if (!p)
            return -1;
        std::string blob(static_cast<const char *>(p), n);
        for (size_t size : {rec.size(), rec.size() / 2, rec.size() + 16}) {
            Bytes back(size + 1, 0xEE);
            EXPECT_TRUE(qxdb::blob::unpack(blob.data(), blob.size(), back.data(), static_cast<uint32_t>(size)));
            for (size_t i = 0; i < size; i++)
                if (back[i] != (i < rec.size() ? rec[i] : 0)) {
                    ADD_FAILURE() << "unpacked into " << size << " bytes: byte " << i << " differs";
                    break;
                }
            EXPECT_EQ(back[size], 0xEE) << "wrote past a record of " << size << " bytes";
        }
        return static_cast<int>(static_cast<unsigned char>(blob[3]));
    };
    // A zeroed record of size bytes with the given offsets set.
    auto with = [](size_t size, std::initializer_list<std::pair<size_t, unsigned char>> set) {
        Bytes r(size, 0);
        for (auto [at, v] : set)
            r[at] = v;
        return r;
    };
    // Shapes at the edges: all zeros, a value at the last or the first byte, values one to three
    // zeros apart, a large record with values deep inside, and no zeros at all.
    struct Case {
        const char *what;
        Bytes rec;
    } cases[] = {
        {"an empty weekly schedule", Bytes(sizeof(ScheduleRecord), 0)},
        {"its last byte set", with(sizeof(ScheduleRecord), {{sizeof(ScheduleRecord) - 1, 0x80}})},
        {"its first byte set", with(680, {{0, 1}})},
        {"runs one, two and three zeros apart", with(680, {{10, 1}, {12, 2}, {15, 3}, {19, 4}, {679, 0xFF}})},
        {"a key far in", with(70000, {{0x4000, 7}, {0x4001, 0}, {0x4002, 9}})},
        {"every byte set", Bytes(700, 0x5A)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        round_trip(c.rec);
    }

    // More and more single bytes apart: the runs form, then zstd from some
    // count on, and never back; every one comes back exactly.
    int last = 2;
    for (size_t set = 1; set <= 60; set++) {
        SCOPED_TRACE(set);
        Bytes r(680, 0);
        for (size_t i = 0; i < set; i++)
            r[i * 11] = static_cast<unsigned char>(i + 1);
        int form = round_trip(r);
        EXPECT_TRUE(form == 2 || form == 1);
        // Runs coming after zstd would mean the choice went back.
        EXPECT_FALSE(last == 1 && form == 2);
        last = form;
    }
    EXPECT_EQ(last, 1) << "a record with many values set packs as a zstd frame";
}

// Records that read the same as no row (zeros but for the key member),
// saved or copied to a family table not made yet, write nothing; once the
// table is there, they are written like any other (a set row is emptied).
TEST_F(Store, EmptyRecordsLeaveFamilyTablesUnmade)
{
    get_param_int(CONFIG_DB_PATH, "make", 0);
    const char *http = "region9_http_notification_params", *sched = "region9_http_schedule",
               *led = "region9_whiteled_params";
    // 1 when the table exists in the file, 0 otherwise.
    auto made = [&](const char *table) {
        return query_int(std::string("SELECT count(*) FROM sqlite_master WHERE name='") + table + "'");
    };
    HttpNotificationParams h{};
    h.channel = 3;
    ScheduleRecord empty_week{};
    WhiteLedParams w{};
    // Every call below writes zero records holding only the key member, so the file must stay
    // unchanged and none of the three tables may be made.
    uint32_t before = change_counter();
    ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, http, &h), 0);
    ASSERT_EQ(copy_http_notification_params(CONFIG_DB_PATH, http, &h, ~0ull), 0);
    ASSERT_EQ(write_http_notification_schedule(CONFIG_DB_PATH, sched, &empty_week, 3), 0);
    ASSERT_EQ(copy_http_notification_schedules(CONFIG_DB_PATH, sched, &empty_week, ~0ull), 0);
    ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, led, 3, &w), 0);
    ASSERT_EQ(copy_whiteled_params(CONFIG_DB_PATH, led, &w, ~0ull), 0);
    EXPECT_EQ(change_counter(), before);
    EXPECT_EQ(made(http) + made(sched) + made(led), 0);
    HttpNotificationParams back;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, http, &back, 5), 0);
    EXPECT_EQ(back.channel, 5);
    EXPECT_TRUE(all_zero_from(back, sizeof back.channel));

    // A record with a value makes the table; emptying it again is written.
    copy_text(h.url, "http://a/b");
    // Mask 0x30 is channels 4 and 5. The URL makes the record nonempty, so the table is made.
    ASSERT_EQ(copy_http_notification_params(CONFIG_DB_PATH, http, &h, 0x30), 0);
    ScheduleRecord week = sample_schedule();
    ASSERT_EQ(write_http_notification_schedule(CONFIG_DB_PATH, sched, &week, 4), 0);
    EXPECT_EQ(made(http) + made(sched), 2);
    h.url[0] = '\0';
    // Channel 4 is emptied; now that the table exists, the empty record is written and replaces
    // the URL, while channel 5 keeps it.
    ASSERT_EQ(copy_http_notification_params(CONFIG_DB_PATH, http, &h, 0x10), 0);
    ASSERT_EQ(write_http_notification_schedule(CONFIG_DB_PATH, sched, &empty_week, 4), 0);
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, http, &back, 4), 0);
    EXPECT_STREQ(back.url, "");
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, http, &back, 5), 0);
    EXPECT_STREQ(back.url, "http://a/b");
    ScheduleRecord sb;
    ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, sched, &sb, 4), 0);
    EXPECT_EQ(memcmp(&sb, &empty_week, sizeof sb), 0);
}

// A damaged compact row is a failed read: -1 and a zero record, for the
// single read, the array read and the walk alike, never a record of
// garbage; the other rows still read. Both compact forms: the runs of an
// all but empty record and the zstd frame of a fuller one.
TEST_F(Store, DamagedCompactRowsAreFailedReads)
{
    // sparse is mostly zeros and packs as runs. full fills motion_table with varied hex digits so
    // it packs as a zstd frame, as the assertion on the form byte checks. A row at channel 6 must
    // keep reading through every kind of damage.
    MotionRecord sparse = sample_motion(4);
    MotionRecord full = sample_motion(4);
    for (size_t i = 0; i + 1 < sizeof full.motion_table; i++)
        full.motion_table[i] = "0123456789abcdef"[i * 7 % 16];
    MotionRecord other = sample_motion(6);
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &other), 0);
    for (const MotionRecord *m : {&sparse, &full}) {
        SCOPED_TRACE(m == &sparse ? "runs" : "zstd frame");
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, m), 0);
        const std::string good = stored_blob(file(), "motion", 4);
        ASSERT_GT(good.size(), 16u);
        ASSERT_EQ(good[3], m == &sparse ? '\x02' : '\x01') << "the record takes the form this case is for";
        // good with bytes written over it at position at, its length kept.
        auto with = [&](size_t at, const std::string &bytes) {
            return good.substr(0, at) + bytes + good.substr(at + bytes.size());
        };
        // Damage to the header or body: the form byte changed, the size field at offset 4 set too
        // high, too low or huge, the mark broken, the row cut short or extended, and its last byte
        // or the first byte after the header changed.
        struct Case {
            const char *what;
            std::string blob;
        } cases[] = {
            {"form unknown", with(3, "\x03")},
            {"the other form", with(3, m == &sparse ? "\x01" : "\x02")},
            {"size claims more", with(4, std::string("\xBD\x02\0\0", 4))},
            {"size claims less", with(4, std::string("\x10\0\0\0", 4))},
            {"size past any record", with(4, "\xFF\xFF\xFF\x7F")},
            {"mark damaged, rest whole", with(0, std::string(1, '\0'))},
            {"cut short", good.substr(0, good.size() - 5)},
            {"header only", good.substr(0, 8)},
            {"mark only", good.substr(0, 3)},
            {"bytes after the end", good + "x"},
            {"last byte wrong", with(good.size() - 1, std::string(1, static_cast<char>(good.back() ^ 0x40)))},
            {"magic after the header damaged", with(8, "\x29")},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            put_blob(file(), "motion", 4, c.blob);
            MotionRecord r;
            memset(&r, 0xEE, sizeof r);
            // The damaged row is a failed read that leaves a record of zeros except its key
            // member, whatever the 0xEE fill was before.
            EXPECT_EQ(read_motion(CONFIG_DB_PATH, &r, 4), -1);
            EXPECT_TRUE(all_zero_from(r, sizeof r.chnid));
            MotionRecord all[8];
            int32_t n = 0;
            // The array read fails too when any row is damaged, while the single read of channel 6
            // still succeeds.
            EXPECT_EQ(qxdb::read_all(CONFIG_DB_PATH, qxdb::kMotion, all, 8, &n), -1);
            EXPECT_EQ(read_motion(CONFIG_DB_PATH, &r, 6), 0);
            EXPECT_EQ(memcmp(&r, &other, sizeof r), 0);
        }

        // Any one byte changed anywhere: a failed read, or (a bit the frame
        // does not use) exactly the record that was stored.
        for (size_t at = 0; at < good.size(); at++) {
            for (int flip : {0x01, 0x10, 0x80, 0xFF}) {
                std::string bad = good;
                bad[at] = static_cast<char>(bad[at] ^ flip);
                put_blob(file(), "motion", 4, bad);
                MotionRecord r;
                int rc = read_motion(CONFIG_DB_PATH, &r, 4);
                EXPECT_TRUE(rc == -1 || memcmp(&r, m, sizeof r) == 0) << "byte " << at << " ^ " << flip;
            }
        }
    }
}

} // namespace

namespace {

// store_cut copying the settings of `value`, killed in place of its Nth
// store write (torn: after half of it) when kill_at > 0; its wait status.
int run_cut(int value, int kill_at, bool torn, bool full = false)
{
    // Drops every NVR_STORE_ variable from this environment, so the child gets only the kill
    // settings set here.
    std::vector<std::string> vars;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "NVR_STORE_", 10) != 0)
            vars.push_back(*e);
    if (kill_at > 0)
        vars.push_back("NVR_STORE_KILL_AT=" + std::to_string(kill_at));
    if (torn)
        vars.push_back("NVR_STORE_KILL_TORN=1");
    std::vector<char *> env;
    for (std::string &v : vars)
        env.push_back(&v[0]);
    env.push_back(nullptr);
    std::string arg = std::to_string(value);
    // Without full the third element is null, so argv ends after the value and store_cut sees two
    // arguments.
    char *argv[] = {const_cast<char *>(STORE_CUT), &arg[0], const_cast<char *>(full ? "full" : nullptr), nullptr};
    pid_t pid = 0;
    // Returns -1 when the child cannot be started, and otherwise the raw wait status for WIFEXITED
    // and WIFSIGNALED.
    if (posix_spawn(&pid, STORE_CUT, nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Which settings channels 1-63 hold: 1 all the old ones, 2 all the new
// ones, 0 a mix or a failed read.
int settings_held(int old_value, int new_value)
{
    ScheduleRecord s[2];
    MotionRecord m[2];
    store_cut::settings(old_value, &s[0], &m[0]);
    store_cut::settings(new_value, &s[1], &m[1]);
    // The first channel sets held; a later channel that matches the other value, or neither, gives
    // 0. For example, with channel 1 old and channel 2 new, the old comparison at channel 2 fails
    // while held is 1, so the result is 0.
    int held = -1;
    for (int chn = 1; chn < 64; chn++) {
        ScheduleRecord rs;
        MotionRecord rm;
        if (read_motion_email_schedule(CONFIG_DB_PATH, &rs, chn) != 0 || read_motion(CONFIG_DB_PATH, &rm, chn) != 0)
            return 0;
        for (int v = 0; v < 2; v++) {
            // The motion record read back carries the channel as its key member, so the expected
            // one must too; schedules have no key member.
            m[v].chnid = chn;
            bool same = memcmp(&rs, &s[v], sizeof rs) == 0 && memcmp(&rm, &m[v], sizeof rm) == 0;
            if (same && held < 0)
                held = v + 1;
            else if (same != (held == v + 1))
                return 0;
        }
        if (held < 0)
            return 0;
    }
    return held;
}

// A copy to 63 channels stopped by SIGKILL at every one of its writes,
// whole or torn: the store then passes SQLite's integrity check and the
// channels hold all the old settings or all the new ones, never a mix.
TEST_F(Store, ACopyKilledAtAnyWriteOrOutOfRoomLeavesAllOldOrAllNew)
{
    // A full run with value 1 stores the old settings, and its file becomes the start state every
    // cut begins from.
    ASSERT_EQ(run_cut(1, 0, false), 0);
    qxdb::close_all();
    ASSERT_EQ(settings_held(1, 2), 1);
    qxdb::close_all();
    const std::string start = nvrtest::read_host_file(file());
    ASSERT_FALSE(start.empty());
    for (bool torn : {false, true}) {
        int kills = 0, seen_old = 0;
        bool completed = false;
        // at is the store write to kill at. The first index past the copy's last write lets the
        // run exit normally, which ends the loop; 1000 bounds it.
        for (int at = 1; at < 1000 && !completed; at++) {
            SCOPED_TRACE(std::string(torn ? "torn " : "") + "write " + std::to_string(at));
            // The journal and the file are reset together, so each run starts from the same old
            // state with no hot journal left by the previous kill.
            unlink((file() + "-journal").c_str());
            nvrtest::write_host_file(file(), start);
            int status = run_cut(2, at, torn);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
                completed = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                kills++;
            }
            // Opening the store after the cut rolls a hot journal back.
            EXPECT_EQ(query_int("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
            int held = settings_held(1, 2);
            // Closes the store's handles before the next round overwrites the file under them.
            qxdb::close_all();
            EXPECT_NE(held, 0) << "channels hold a mix of old and new settings";
            // A completed copy must hold the new settings; a killed one may hold either set, as
            // long as it is whole.
            EXPECT_TRUE(held == 2 || !completed);
            seen_old += held == 1;
        }
        EXPECT_TRUE(completed);
        EXPECT_GT(kills, 1) << "the copy was never cut";
        // At least one kill came before the commit and left the old settings.
        EXPECT_GT(seen_old, 0);
    }

    // No room for the journal (a full flash): the copy fails and the old
    // settings stay, whole.
    unlink((file() + "-journal").c_str());
    nvrtest::write_host_file(file(), start);
    // With full, store_cut limits its files to 2 KiB, so its writes fail and it exits with 1.
    int status = run_cut(2, 0, false, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(query_int("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    EXPECT_EQ(settings_held(1, 2), 1);
    qxdb::close_all();
}

} // namespace
