// Upgrade request ("/1010"), preparation ("/1034") and the state questions
// asked while the recorder upgrades or restarts ("/1011", "/1005").
#include "system_fixture.h"

using namespace nvrtest;
using namespace systest;

namespace {

class UpgradeTest : public SystemTest {};

// The text the intake hands "/1010" for an upload with this query.
CgiRequest upgrade_request(const std::string &query)
{
    CgiRequest r = nvrtest::get("/1010");
    r.method = "POST";
    r.content_type = "multipart/form-data; boundary=xyz";
    r.query = query;
    r.body = "--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fw.bin\"\r\n\r\nIMAGE\r\n--xyz--\r\n";
    return r;
}

TEST_F(UpgradeTest, TheResetOptionAndTheDaemonsAnswer)
{
    const struct {
        const char *query;
        Bytes reply;      // "" = no reply
        int32_t flag;
        const char *answer;
        bool restarts;
    } cases[] = {
        {"", le32(1), 0, "OK", true},
        {"reset", le32(0), 1, "OK", true},         // 0 accepts like 1
        {"xxreset", le32(1), 1, "OK", true},       // within the first seven characters
        {"xxxreset", le32(1), 0, "OK", true},      // past them
        {"keep", le32(2), 0, "2", false},
        {"reset", le32(-5), 1, "-5", false},
        {"reset", "", 1, "0", false},              // no reply in time
        {"", Bytes("\x01\x00", 2), 0, "0", false}, // too short to hold a status
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + hex(c.reply));
        if (!c.reply.empty())
            daemon.reply(1713, c.reply);
        else
            daemon.on(1713, {});
        CgiResult r = run(upgrade_request(c.query));
        EXPECT_EQ(r.out, text_answer(c.answer));
        std::vector<int32_t> want = {3485, 1713};
        if (c.restarts)
            want.insert(want.end(), {3485, 1703});
        ASSERT_EQ(codes_of(r.requests), want);
        EXPECT_TRUE(oplog_is(r.requests[0], 4, 203, 900, 0));
        EXPECT_EQ(r.requests[1].payload, le32(c.flag));
        if (c.restarts)
            EXPECT_TRUE(oplog_is(r.requests[2], 4, 200, 900, 0));
    }
}

TEST_F(UpgradeTest, NoRequestTextIsAnError)
{
    CgiResult r = get("/1010", "");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(UpgradeTest, ImageStateNeverRemovesTheImage)
{
    EXPECT_EQ(get("/1011").out, text_answer("OK"));
    root.mkdirs("/dev/shm");
    root.write_file("/dev/shm/updateFM.bin", "IMAGE");
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(get("/1011").out, text_answer("Error"));
    EXPECT_EQ(root.read_file("/dev/shm/updateFM.bin"), "IMAGE");
}

TEST_F(UpgradeTest, PrepareTellsTheDaemonAndAnswersRes0)
{
    CgiResult r = get("/1034");
    EXPECT_EQ(r.out, json_answer(R"({ "res": 0 })"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1721}));
    EXPECT_EQ(r.requests[0].payload, "");
}

TEST_F(UpgradeTest, StateAnswersWhetherTheCoreIsUpAndRepairsChannel0Motion)
{
    const struct {
        int32_t interval, email_interval;
        int32_t want_interval, want_email;
    } cases[] = {{0, 0, 20, 20}, {0, 7, 20, 7}, {9, 0, 9, 20}, {5, 6, 5, 6}};
    for (const auto &c : cases) {
        MotionRecord m;
        memset(&m, 0, sizeof m);
        m.enable = 1;
        m.sensitivity = 4;
        m.interval = c.interval;
        m.email_interval = c.email_interval;
        copy_text(m.tri_channels, "1010");
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
        qxdb::close_all();

        EXPECT_EQ(get("/1005").out, text_answer("NO OK"));
        MotionRecord after;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &after, 0), 0);
        MotionRecord want = m;
        want.interval = c.want_interval;
        want.email_interval = c.want_email;
        EXPECT_EQ(bytes_of(after), bytes_of(want)) << c.interval << " " << c.email_interval;
    }
    root.write_file("/tmp/qxcore", "1");
    CgiResult r = get("/1005");
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_TRUE(r.requests.empty());
}

// The page polls the state while a restore rewrites the store: a store that
// cannot be read skips the repair (no empty record is written over it) and
// the answer still says whether the core is up.
TEST_F(UpgradeTest, StateWithAStoreItCannotReadStillAnswersTheCoreState)
{
    for (bool up : {false, true}) {
        if (up)
            root.write_file("/tmp/qxcore", "1");
        break_store();
        Trace before = trace();
        CgiResult r = get("/1005");
        EXPECT_EQ(r.out, text_answer(up ? "OK" : "NO OK"));
        EXPECT_TRUE(r.requests.empty());
        EXPECT_EQ(trace().stores, before.stores);
    }
}

} // namespace
