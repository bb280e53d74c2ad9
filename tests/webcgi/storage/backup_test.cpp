// Recycle mode and eSATA use ("/6204", "/6205") and the automatic backup:
// settings ("/6220", "/6221"), state ("/6222"), export disk ("/6223"),
// eSATA format ("/6224"), running and stop ("/6225", "/6226").
#include <gtest/gtest.h>

#include "pages_fixture.h"

using namespace nvrtest;
using namespace storagetest;

namespace {

class BackupTest : public StoragePageTest {
protected:
    static EsataBackupRecord backup(int32_t enable, const char *time, int32_t stream, int32_t file, int32_t recycle,
                                    const char *channel, int32_t device, int32_t port)
    {
        EsataBackupRecord b = zeroed<EsataBackupRecord>();
        b.enable = enable;
        copy_text(b.backup_time, time);
        b.stream_type = stream;
        b.file_type = file;
        b.recycle = recycle;
        copy_text(b.channel, channel);
        b.device = device;
        b.port = port;
        return b;
    }
    static EsataBackupRecord stored_backup()
    {
        EsataBackupRecord b;
        read_esata_auto_backup(CONFIG_DB_PATH, &b);
        return b;
    }
};

TEST_F(BackupTest, RecycleModeIsPassedThrough)
{
    // Each body goes to "/6204". sent is the payload expected in request 3475: mode, then esata,
    // each as a 32-bit word. Numeric texts count as numbers, and absent members count as 0.
    struct Case {
        const char *body;
        Bytes sent;
    } cases[] = {
        {R"({"mode":1,"esata":2})", i32s({1, 2})},
        {R"({"mode":"0","esata":"1"})", i32s({0, 1})},
        {R"({})", i32s({0, 0})},
    };
    for (const Case &c : cases) {
        daemon.reply_status(3475, 9);  // any reply is taken as done
        CgiResult r = post("/6204", c.body);
        EXPECT_EQ(r.out, json(R"({ "status": "OK" })")) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3475})) << c.body;
        EXPECT_EQ(r.requests[0].payload, c.sent) << c.body;
    }
    // Even an empty reply body gives the OK answer.
    daemon.reply(3475, Bytes());
    EXPECT_EQ(post("/6204", R"({"mode":1})").out, json(R"({ "status": "OK" })"));
    // Non-numeric text, an array, non-JSON and an empty body are each refused.
    expect_refused("/6204", {R"({"mode":"x"})", R"({"esata":[1]})", "not json", ""});

    // "/6205" sends a zero word and maps the two words of the reply, in order, to mode and esata.
    daemon.reply(3431, i32s({1, 2}));
    CgiResult r = get("/6205");
    EXPECT_EQ(r.out, json(R"({ "mode": 1, "esata": 2 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3431}));
    EXPECT_EQ(r.requests[0].payload, le32(0));
}

TEST_F(BackupTest, ShortRecycleReplyIsNoReply)
{
    // A one-word reply is too short for the two words the route reads, so it gives the same JSON
    // error as no reply.
    daemon.reply(3431, le32(1));
    EXPECT_EQ(get("/6205").out, kJsonError);
}

TEST_F(BackupTest, SettingsAreStoredAndReadBack)
{
    // With nothing stored yet, the settings read as zeros and empty texts.
    EXPECT_EQ(get("/6220").out, json(R"({ "enable": 0, "streamType": 0, "fileType": 0, "recycle": 0, )"
                                     R"("channel": "", "backupTime": "", "device": 0, "port": 0 })"));

    daemon.reply_status(1316, 0);
    // port arrives as the text "5" and is stored as 5. With stopBackup 0 the settings are saved,
    // and 1316 then goes out with an empty payload.
    CgiResult r = post("/6221", R"({"stopBackup":0,"enable":1,"backupTime":"02:30","streamType":1,"fileType":2,
        "recycle":1,"channel":"1100","device":3,"port":"5"})");
    EXPECT_EQ(r.out, json(R"({ "result": 0 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1316}));
    EXPECT_EQ(r.requests[0].payload, "");
    EXPECT_EQ(hex(bytes_of(stored_backup())), hex(bytes_of(backup(1, "02:30", 1, 2, 1, "1100", 3, 5))));
    EXPECT_EQ(get("/6220").out, json(R"({ "enable": 1, "streamType": 1, "fileType": 2, "recycle": 1, )"
                                     R"("channel": "1100", "backupTime": "02:30", "device": 3, "port": 5 })"));

    // The settings are the request's alone; texts are cut to their fields.
    daemon.reply_status(1316, -4);
    // Only the two texts are given, so every other field is stored as 0. backupTime is cut to 31
    // characters and channel to 64.
    r = post("/6221", "{\"backupTime\":\"" + std::string(40, 't') + "\",\"channel\":\"" + std::string(70, '1') +
                          "\"}");
    // The answer carries the daemon's status -4, yet the store is still written, as the next check
    // shows.
    EXPECT_EQ(r.out, json(R"({ "result": -4 })"));
    EXPECT_EQ(hex(bytes_of(stored_backup())),
              hex(bytes_of(backup(0, std::string(31, 't').c_str(), 0, 0, 0, std::string(64, '1').c_str(), 0, 0))));
}

TEST_F(BackupTest, StopLeavesTheSettingsAlone)
{
    EsataBackupRecord b = backup(1, "03:00", 0, 1, 0, "1", 2, 4);
    write_esata_auto_backup(CONFIG_DB_PATH, &b);
    daemon.reply_status(1316, 0);
    // Any stopBackup other than 0 (1, true or "2") stops the backup. 1316 is still sent, but the
    // other members, even the out-of-range port 99, are neither checked nor stored.
    for (const char *body : {R"({"stopBackup":1,"enable":0,"backupTime":"x","port":99})",
                             R"({"stopBackup":true})", R"({"stopBackup":"2"})"}) {
        CgiResult r = post("/6221", body);
        EXPECT_EQ(r.out, json(R"({ "result": 0 })")) << body;
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1316})) << body;
        EXPECT_EQ(bytes_of(stored_backup()), bytes_of(b)) << body;
    }
}

TEST_F(BackupTest, InvalidSettingsDoNothing)
{
    EsataBackupRecord b = backup(1, "03:00", 0, 1, 0, "1", 2, 4);
    write_esata_auto_backup(CONFIG_DB_PATH, &b);
    daemon.reply_status(1316, 0);
    // Ports 37 and -1 fall outside 0 to 36, "main" and "x" are not numbers, and the last two
    // bodies are not JSON objects; after each, the record written above is unchanged.
    expect_refused("/6221", {R"({"enable":1,"port":37})", R"({"enable":1,"port":-1})", R"({"streamType":"main"})",
                             R"({"stopBackup":"x"})", "not json", ""});
    EXPECT_EQ(bytes_of(stored_backup()), bytes_of(b));
}

TEST_F(BackupTest, ABrokenStoreFailsTheReadButNotTheStop)
{
    // After break_store() the settings read gives the JSON error, but a stop still returns the
    // daemon's status.
    break_store();
    daemon.reply_status(1316, 0);
    EXPECT_EQ(get("/6220").out, kJsonError);
    // Stopping touches no store.
    CgiResult r = post("/6221", R"({"stopBackup":1})");
    EXPECT_EQ(r.out, json(R"({ "result": 0 })"));
}

TEST_F(BackupTest, BackupState)
{
    // percent is printed with one decimal and then cut to 7 characters. For example, 123456789.0f
    // is the float 123456792, printed as "123456792.0", whose first seven characters are
    // "1234567"; -1.25f prints as "-1.2".
    struct Case {
        float percent;
        const char *text;
    } cases[] = {
        {12.345f, "12.3"}, {100.0f, "100.0"}, {0.0f, "0.0"}, {-1.25f, "-1.2"},
        // Never more than 7 characters.
        {123456789.0f, "1234567"},
    };
    for (const Case &c : cases) {
        BackupStateReply st = zeroed<BackupStateReply>();
        st.status = 1;
        copy_text(st.last_time, "2024-05-01 02:30:00");
        st.percent = c.percent;
        st.capacity = 500;
        daemon.reply(1317, bytes_of(st));
        CgiResult r = get("/6222");
        EXPECT_EQ(r.out, json(std::string(R"({ "status": 1, "percent": ")") + c.text +
                              R"(", "last_time": "2024-05-01 02:30:00", "capacity": 500 })"))
            << c.text;
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1317}));
    }
    // A last-time text filling its field is read within it.
    BackupStateReply st = zeroed<BackupStateReply>();
    memset(st.last_time, 'x', sizeof st.last_time);
    daemon.reply(1317, bytes_of(st));
    EXPECT_EQ(get("/6222").out, json(R"({ "status": 0, "percent": "0.0", "last_time": ")" + std::string(32, 'x') +
                                     R"(", "capacity": 0 })"));
    // A reply cut to 40 bytes is shorter than a BackupStateReply and is treated as no reply.
    daemon.reply(1317, bytes_of(st).substr(0, 40));
    EXPECT_EQ(get("/6222").out, kJsonError);
}

TEST_F(BackupTest, ExportDiskIsTheFirstOfKind5)
{
    // disk builds one ExportDiskRecord as raw bytes; each reply is such records placed back to
    // back.
    auto disk = [](uint8_t slot, int32_t kind) {
        ExportDiskRecord d = zeroed<ExportDiskRecord>();
        d.slot = slot;
        d.kind = kind;
        return bytes_of(d);
    };
    // The first record of kind 5 gives its slot as port with result 0 (17, not the later 18). No
    // kind-5 record, or no record at all, gives result -1.
    struct Case {
        Bytes reply;
        const char *out;
    } cases[] = {
        {disk(1, 0) + disk(17, 5) + disk(18, 5), R"({ "port": 17, "result": 0 })"},
        {disk(1, 0) + disk(2, 4), R"({ "result": -1 })"},
        {Bytes(), R"({ "result": -1 })"},
        // A record cut short is not read.
        {disk(1, 0) + disk(17, 5).substr(0, 160), R"({ "result": -1 })"},
    };
    for (const Case &c : cases) {
        daemon.reply(3457, c.reply);
        CgiResult r = get("/6223");
        EXPECT_EQ(r.out, json(c.out)) << c.out;
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3457}));
    }
}

TEST_F(BackupTest, EsataFormat)
{
    // Ports 0 and 36 bound the accepted range. Each goes to 3535 as one word, and the daemon's
    // status -2 comes back as result.
    daemon.reply_status(3535, -2);
    for (int32_t port : {0, 36}) {
        CgiResult r = post("/6224", "{\"port\":" + std::to_string(port) + "}");
        EXPECT_EQ(r.out, json(R"({ "result": -2 })"));
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3535}));
        EXPECT_EQ(r.requests[0].payload, le32(port));
    }
    // Refused at once with the JSON error, without the daemon.
    for (const char *body : {R"({"port":37})", R"({"port":-1})", R"({"port":"x"})", R"({})", "not json", ""}) {
        CgiResult r = post("/6224", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(r.requests.empty()) << body;
    }
}

TEST_F(BackupTest, RunningAndStop)
{
    // "/6225" returns the status of 3536 as status, and "/6226" returns that of 3537 as result.
    daemon.reply_status(3536, 1);
    daemon.reply_status(3537, 0);
    CgiResult r = get("/6225");
    EXPECT_EQ(r.out, json(R"({ "status": 1 })"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3536}));
    r = get("/6226");
    EXPECT_EQ(r.out, json(R"({ "result": 0 })"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3537}));
    // A two-byte reply holds no whole status word, so the stop answers the JSON error.
    daemon.reply(3537, Bytes(2, '\0'));
    EXPECT_EQ(get("/6226").out, kJsonError);
}

} // namespace
