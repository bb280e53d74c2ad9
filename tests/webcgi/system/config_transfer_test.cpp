// Configuration export ("/1007"), download ("/1013") and import ("/1008")
// with our qxprofile, and the file format qxprofile checks.
#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>

#include "system_fixture.h"

using namespace nvrtest;
using namespace systest;

namespace {

constexpr char kBoundary[] = "----nvrtestBoundary7MA4YWxkTrZu0gW";

class ConfigTransferTest : public SystemTest {
protected:
    // An upload of the given bytes under a client file name, as the browser
    // sends it.
    CgiResult upload(const std::string &path, const std::string &filename, const Bytes &data)
    {
        CgiRequest r = nvrtest::get(path);
        r.method = "POST";
        r.content_type = std::string("multipart/form-data; boundary=") + kBoundary;
        r.body = std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                 filename + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + kBoundary +
                 "--\r\n";
        return run(r);
    }

    // A stand-in profile tool: a shell script in place of ours.
    void fake_tool(const std::string &script) { stand_in("qxprofile", script); }

    // Runs our qxprofile directly; its exit status.
    int qxprofile(const std::string &args)
    {
        std::string cmd = std::string(QXPROFILE_BIN) + " " + args + " 2>/dev/null";
        int st = system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // An export of the store as it is (made first when there is none).
    Bytes export_file()
    {
        set_param_value(CONFIG_DB_PATH, "hostname", "exported");
        qxdb::close_all();
        CgiResult r = get("/1007");
        EXPECT_EQ(r.out, text_answer("OK filename=nvr_config.bin\r\n"));
        return root.read_file("/tmp/nvr_config.bin");
    }
};

std::string stored_param(const char *key)
{
    char v[64] = "";
    get_param_value(CONFIG_DB_PATH, key, v, sizeof v, "");
    return v;
}

TEST_F(ConfigTransferTest, ExportDownloadAndImportBringAChangedSettingBack)
{
    set_param_value(CONFIG_DB_PATH, "hostname", "front-door");
    DiskMaintainRecord m = {6, 2};
    ASSERT_EQ(write_disk_maintain_info(CONFIG_DB_PATH, &m), 0);
    qxdb::close_all();

    CgiResult ex = get("/1007");
    EXPECT_EQ(ex.out, text_answer("OK filename=nvr_config.bin\r\n"));
    ASSERT_EQ(codes_of(ex.requests), (std::vector<int32_t>{3485}));
    EXPECT_TRUE(oplog_is(ex.requests[0], 4, 213, 900, 0));
    EXPECT_EQ(root.read_file("/tmp/.export_down_file"), "/tmp/nvr_config.bin");
    Bytes exported = root.read_file("/tmp/nvr_config.bin");
    ASSERT_GT(exported.size(), 24u);
    EXPECT_EQ(exported.substr(0, 8), "QXPROFIL");

    CgiResult dl = get("/1013");
    EXPECT_EQ(dl.out, "Content-Type:application/octet-stream\r\n"
                      "Content-Disposition: attachment; filename= nvr_config.bin\r\n\r\n" + exported);
    EXPECT_FALSE(root.exists("/tmp/nvr_config.bin"));
    EXPECT_TRUE(root.exists("/tmp/.export_down_file"));
    EXPECT_EQ(get("/1013").out, "");   // served once

    set_param_value(CONFIG_DB_PATH, "hostname", "changed");
    DiskMaintainRecord m2 = {-1, 12};
    ASSERT_EQ(write_disk_maintain_info(CONFIG_DB_PATH, &m2), 0);
    qxdb::close_all();

    CgiResult im = upload("/1008", "C:\\Users\\me\\nvr_config.bin", exported);
    EXPECT_EQ(im.out, text_answer("OK"));
    ASSERT_EQ(codes_of(im.requests), (std::vector<int32_t>{3485}));
    EXPECT_TRUE(oplog_is(im.requests[0], 4, 214, 900, 0));
    EXPECT_EQ(stored_param("hostname"), "front-door");
    DiskMaintainRecord back;
    ASSERT_EQ(read_disk_maintain_info(CONFIG_DB_PATH, &back), 0);
    EXPECT_EQ(back.log_retention, 6);
    EXPECT_EQ(back.photo_retention, 2);
    EXPECT_FALSE(root.exists("/tmp/nvr_config.bin"));   // the upload is removed
}

TEST_F(ConfigTransferTest, ExportAnswersByWhatTheToolLeft)
{
    const struct {
        const char *script;
        const char *answer;
    } cases[] = {
        {"exit 3\n", "CGI ERROR"},
        {"exit 0\n", "OK"},   // no pointer file
        {"printf '/mnt/usb/x.bin' > \"$NVR_ROOT/tmp/.export_down_file\"\n", "OK filename=x.bin\r\n"},
        {"printf 'x.bin' > \"$NVR_ROOT/tmp/.export_down_file\"\n", "OK"},   // no "/"
        {"printf '/tmp/y.bin\\n' > \"$NVR_ROOT/tmp/.export_down_file\"\n", "OK filename=y.bin\r\n"},
    };
    for (const auto &c : cases) {
        unlink(root.path("/tmp/.export_down_file").c_str());
        fake_tool(c.script);
        CgiResult r = get("/1007");
        EXPECT_EQ(r.out, text_answer(c.answer)) << c.script;
        if (std::string(c.answer) == "CGI ERROR")
            EXPECT_TRUE(r.requests.empty());
        else
            EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3485})) << c.script;
    }
}

TEST_F(ConfigTransferTest, DownloadServesOnlyAnExportInTmp)
{
    root.mkdirs("/mnt/nand/app");
    root.write_file("/mnt/nand/app/secret.bin", "SECRET");
    for (const char *pointer : {"/mnt/nand/app/secret.bin", "/tmp/../mnt/nand/app/secret.bin", "/tmp/", "/tmp/..", ""}) {
        root.write_file("/tmp/.export_down_file", pointer);
        CgiResult r = get("/1013");
        EXPECT_EQ(r.out, "") << pointer;
    }
    EXPECT_EQ(root.read_file("/mnt/nand/app/secret.bin"), "SECRET");
    unlink(root.path("/tmp/.export_down_file").c_str());
    EXPECT_EQ(get("/1013").out, "");
    root.write_file("/tmp/.export_down_file", "/tmp/missing.bin");
    EXPECT_EQ(get("/1013").out, "");

    // Larger than one read, with every byte value.
    Bytes big;
    for (int i = 0; i < 10000; i++)
        big += static_cast<char>(i * 7);
    root.write_file("/tmp/z.bin", big);
    root.write_file("/tmp/.export_down_file", "/tmp/z.bin");
    EXPECT_EQ(get("/1013").out, "Content-Type:application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename= z.bin\r\n\r\n" + big);
    EXPECT_FALSE(root.exists("/tmp/z.bin"));
}

TEST_F(ConfigTransferTest, ImportRefusesFilesThatAreNotOurExports)
{
    Bytes good = export_file();
    set_param_value(CONFIG_DB_PATH, "hostname", "kept");
    qxdb::close_all();
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    Bytes other_version = good;
    other_version[8] = 3;
    const struct {
        const char *what;
        Bytes data;
    } cases[] = {
        {"plain text", "NVR demo configuration\n"},
        {"empty", ""},
        {"damaged", flipped},
        {"cut short", good.substr(0, good.size() - 100)},
        {"longer", good + "x"},
        {"another version", other_version},
        {"header only", good.substr(0, 24)},
    };
    for (const auto &c : cases) {
        CgiResult r = upload("/1008", "cfg.bin", c.data);
        EXPECT_EQ(r.out, kTextError) << c.what;
        EXPECT_TRUE(r.requests.empty()) << c.what;
        EXPECT_FALSE(root.exists("/tmp/cfg.bin")) << c.what;
        qxdb::close_all();
        EXPECT_EQ(stored_param("hostname"), "kept") << c.what;
    }
}

TEST_F(ConfigTransferTest, ImportTakesOnlyItsUploadAndNeverRunsItsName)
{
    // The tool stand-in records the words it was given.
    fake_tool("for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$NVR_ROOT/args\"\nexit 0\n");
    const char *names[] = {
        "a b.bin", "$(touch pwned)", "`touch pwned`", "x';touch pwned;'", "x|touch pwned", "x&touch pwned",
    };
    for (const char *name : names) {
        unlink(root.path("/args").c_str());
        CgiResult h = upload("/1008", name, "x");
        EXPECT_EQ(h.out, text_answer("OK")) << name;
        EXPECT_EQ(root.read_file("/args"), std::string("[-i][/tmp/") + name + "]") << name;
        EXPECT_FALSE(root.exists("/pwned")) << name;
        EXPECT_FALSE(root.exists(std::string("/tmp/") + name)) << name;
    }

    // A path the text merely names is no upload: nothing is imported or
    // removed, in /tmp (another upload, the daemon's marker) or elsewhere.
    root.mkdirs("/mnt/nand/app");
    root.write_file("/mnt/nand/app/keep.bin", "x");
    root.write_file("/tmp/other.bin", "x");
    root.write_file("/tmp/qxcore", "up");
    for (const char *outside : {"/tmp/other.bin", "/tmp/qxcore", "/mnt/nand/app/keep.bin",
                                "/tmp/../mnt/nand/app/keep.bin", "/tmp/", "/tmp/..", "tmp/keep.bin",
                                "/tmp/sub/x.bin"}) {
        unlink(root.path("/args").c_str());
        Trace before = trace();
        CgiResult o = post("/1008", outside);
        EXPECT_EQ(o.out, kTextError) << outside;
        EXPECT_TRUE(o.requests.empty()) << outside;
        EXPECT_TRUE(no_trace(before, o)) << outside;
    }
    EXPECT_EQ(post("/1008", "").out, "");
}

// The database an export carries (version 2: unpacked).
Bytes export_image(const Bytes &file)
{
    if (file.size() < 24 || word_at(file, 8) != 2)
        return "";
    Bytes image(static_cast<size_t>(word_at(file, 20)), '\0');
    size_t got = ZSTD_decompress(&image[0], image.size(), file.data() + 24, file.size() - 24);
    return ZSTD_isError(got) || got != image.size() ? "" : image;
}

uint32_t crc32_of(const Bytes &b)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : b) {
        c ^= ch;
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// An export in the first format: the database itself behind the header.
Bytes version1_export(const Bytes &image)
{
    return Bytes("QXPROFIL", 8) + le32(1) + le32(static_cast<int32_t>(image.size())) +
           le32(static_cast<int32_t>(crc32_of(image))) + le32(0) + image;
}

TEST_F(ConfigTransferTest, TheToolChecksHeaderChecksumAndStore)
{
    Bytes good = export_file();
    // Header: magic, version 2, payload size, CRC-32 of the payload, size of
    // the database; the payload is the database, compressed.
    EXPECT_EQ(word_at(good, 8), 2);
    EXPECT_EQ(static_cast<size_t>(word_at(good, 12)), good.size() - 24);
    EXPECT_EQ(static_cast<uint32_t>(word_at(good, 16)), crc32_of(good.substr(24)));
    Bytes image = export_image(good);
    EXPECT_EQ(image.substr(0, 16), std::string("SQLite format 3\0", 16));

    root.write_file("/tmp/good.bin", good);
    EXPECT_EQ(qxprofile("-i /tmp/good.bin"), 0);
    EXPECT_TRUE(root.exists("/tmp/good.bin"));   // the tool leaves the file to its caller

    // A payload that checks out but does not unpack to the size it claims.
    Bytes wrong_size = good.substr(0, 20) + le32(word_at(good, 20) + 1024) + good.substr(24);
    root.write_file("/tmp/wrong.bin", wrong_size);
    EXPECT_NE(qxprofile("-i /tmp/wrong.bin"), 0);

    EXPECT_NE(qxprofile("-i /tmp/missing.bin"), 0);
    // Nothing to export without a store.
    unlink(root.path(CONFIG_DB_PATH).c_str());
    EXPECT_NE(qxprofile("-e /tmp"), 0);
    EXPECT_NE(qxprofile("-x /tmp/good.bin"), 0);
    EXPECT_NE(qxprofile("-e relative"), 0);
}

// Exports of the first format (the database as it was) still import.
TEST_F(ConfigTransferTest, ImportTakesExportsOfTheFirstFormat)
{
    set_param_value(CONFIG_DB_PATH, "hostname", "old-format");
    DiskMaintainRecord m = {9, 3};
    ASSERT_EQ(write_disk_maintain_info(CONFIG_DB_PATH, &m), 0);
    qxdb::close_all();
    Bytes old = version1_export(root.read_file(CONFIG_DB_PATH));

    set_param_value(CONFIG_DB_PATH, "hostname", "changed");
    DiskMaintainRecord m2 = {1, 1};
    ASSERT_EQ(write_disk_maintain_info(CONFIG_DB_PATH, &m2), 0);
    qxdb::close_all();
    EXPECT_EQ(upload("/1008", "nvr_config.bin", old).out, text_answer("OK"));
    EXPECT_EQ(stored_param("hostname"), "old-format");
    DiskMaintainRecord back;
    ASSERT_EQ(read_disk_maintain_info(CONFIG_DB_PATH, &back), 0);
    EXPECT_EQ(back.log_retention, 9);
}

// A store an older program grew large with raw records (here past the
// 64 MiB an export once stopped at): the export succeeds, stays small, and
// imported it brings every record back.
TEST_F(ConfigTransferTest, AStoreGrownLargeWithRawRecordsExportsSmallAndComesBack)
{
    get_param_int(CONFIG_DB_PATH, "make", 0);
    qxdb::close_all();
    ScheduleRecord s{};
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
            snprintf(s.day[d].seg[g].start_time, sizeof s.day[d].seg[g].start_time, "%02d:00", g);
            snprintf(s.day[d].seg[g].end_time, sizeof s.day[d].seg[g].end_time, "%02d:30", g);
            s.day[d].seg[g].action_type = g % 3;
        }
    size_t n = 0;
    const qxdb::Kind *const *kinds = qxdb::all_kinds(&n);
    std::vector<std::string> tables;
    for (size_t i = 0; i < n; i++)
        if (kinds[i]->table && kinds[i]->size == sizeof s && kinds[i]->key_min == 0 && kinds[i]->key_max >= 63)
            tables.push_back(kinds[i]->table);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(root.path(CONFIG_DB_PATH).c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const std::string &t : tables) {
        // Rows past the keys' range too (an export takes every row): 2700
        // rows of 26 KB are 67 MB.
        for (int key = 0; key < std::max<int>(64, 2700 / static_cast<int>(tables.size()) + 1); key++) {
            s.day[0].valid = key;    // every row its own
            sqlite3_stmt *st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT OR REPLACE INTO \"" + t + "\" (key, data) VALUES (?, ?)").c_str(),
                                         -1, &st, nullptr),
                      SQLITE_OK);
            sqlite3_bind_int(st, 1, key);
            sqlite3_bind_blob(st, 2, &s, sizeof s, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
        }
    }
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_GT(root.read_file(CONFIG_DB_PATH).size(), 64u << 20);

    Bytes exported = export_file();
    EXPECT_LT(exported.size(), 2u << 20);
    // Every row of the export is compact.
    EXPECT_NE(export_image(exported).find("\xFFQZ"), std::string::npos);

    unlink(root.path(CONFIG_DB_PATH).c_str());
    // The browser fetched the export ("/1013" removes it); an upload never
    // replaces a file it did not make.
    unlink(root.path("/tmp/nvr_config.bin").c_str());
    ASSERT_EQ(upload("/1008", "nvr_config.bin", exported).out, text_answer("OK"));
    EXPECT_EQ(stored_param("hostname"), "exported");
    EXPECT_LT(root.read_file(CONFIG_DB_PATH).size(), 4u << 20);
    for (const std::string &t : tables) {
        const qxdb::Kind *k = qxdb::find_kind(t.c_str());
        ASSERT_NE(k, nullptr);
        for (int key = 0; key < 64; key += 21) {
            ScheduleRecord back;
            s.day[0].valid = key;
            ASSERT_EQ(qxdb::read_raw(CONFIG_DB_PATH, *k, nullptr, key, &back, sizeof back), 1) << t << " " << key;
            EXPECT_EQ(memcmp(&back, &s, sizeof s), 0) << t << " " << key;
        }
    }
}

} // namespace
