// Camera upgrade from an uploaded image and the online upgrade routes
// ("/6082" to "/6089").
#include "sysinfo_fixture.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

class OnlineUpgradeTest : public SysinfoTest {};

// Builds the 328-byte version record: state at offset 0, size at 4 and texts at 8, 72 and 200,
// which leaves 64 bytes for the version and 128 each for the URL and the description.
Bytes version_record(int32_t state, int32_t size, const std::string &ver, const std::string &url,
                     const std::string &desc)
{
    return Buf(328).i32(0, state).i32(4, size).text(8, ver).text(72, url).text(200, desc).b;
}

TEST_F(OnlineUpgradeTest, CameraImagePresenceAndRemoval)
{
    // Before any image is present the route answers Error.
    EXPECT_EQ(get("/6082").out, text_answer("Error"));
    root.mkdirs("/dev/shm");
    root.write_file("/dev/shm/updateIPCFM.bin", "CAMIMAGE");
    root.write_file("/dev/shm/updateFM.bin", "NVRIMAGE");
    // The upload route form: "temp & <query>".
    EXPECT_EQ(upload("/6082", "cam.bin", "x").out, text_answer("OK"));
    // The upload route answers OK and leaves the camera image in place.
    EXPECT_TRUE(root.exists("/dev/shm/updateIPCFM.bin"));

    CgiResult r = get("/6084");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3351}));
    EXPECT_EQ(r.requests[0].payload, "");
    // /6084 sends 3351 and removes only the camera image; the recorder image next to it is kept.
    EXPECT_FALSE(root.exists("/dev/shm/updateIPCFM.bin"));
    EXPECT_EQ(root.read_file("/dev/shm/updateFM.bin"), "NVRIMAGE");
}

TEST_F(OnlineUpgradeTest, CameraUpgradeSendsChannelResetAndImagePath)
{
    // The daemon's reply carries the channel and a status, and both are passed on in the answer.
    daemon.reply(3350, le32(3) + le32(-2));
    CgiResult r = post("/6083", R"({"chnid": 3, "reset": 1})");
    EXPECT_EQ(r.out, json_answer(R"({ "chnid": 3, "status": -2 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3350}));
    // 264-byte request: the channel at 0, the reset flag at 4 and the camera image path at 8.
    EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(264).i32(0, 3).i32(4, 1).text(8, "/dev/shm/updateIPCFM.bin").b));

    // With no reply from the daemon the route answers plain-text error, whereas refused input
    // answers the JSON error.
    daemon.on(3350, {});
    EXPECT_EQ(post("/6083", R"({"chnid": 0})").out, kTextError);

    // Channel 64 and channel -1 are refused, as are a missing chnid and a reset given as a word.
    for (const char *bad : {"", "x", "[1]", R"({"chnid": 64})", R"({"chnid": -1})", R"({"reset": 1})",
                            R"({"chnid": 2, "reset": "on"})"}) {
        auto before = trace();
        CgiResult e = post("/6083", bad);
        EXPECT_EQ(e.out, kJsonError) << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
}

TEST_F(OnlineUpgradeTest, RecorderVersionCheck)
{
    daemon.reply(1715, version_record(2, 123456, "V9.1.0", "http://up.example/fw.bin", "fixes"));
    CgiResult r = get("/6087");
    EXPECT_EQ(r.out, json_answer(R"({ "state": 2, "fileSize": 123456, "softversion": "V9.1.0", )"
                                 R"("url": "http:\/\/up.example\/fw.bin", "description": "fixes" })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1715}));
    EXPECT_EQ(r.requests[0].payload, "");

    // Texts that fill their fields are read within them.
    daemon.reply(1715, Buf(328).text(8, std::string(64, 'v')).b);
    // 64 'v' fill the version field with no terminator, and the answer still stops at the field's
    // end instead of running into the URL bytes.
    json_object *o = parse_answer(get("/6087"));
    ASSERT_TRUE(o);
    EXPECT_EQ(std::string(json_object_get_string(json_object_object_get(o, "softversion"))), std::string(64, 'v'));
    json_object_put(o);

    daemon.on(1715, {});
    EXPECT_EQ(get("/6087").out, kTextError);
}

TEST_F(OnlineUpgradeTest, DownloadNamesTheImageFileByType)
{
    daemon.reply(1716, le32(7));
    // A 209-character URL; only its first 127 characters fit in the 128-byte URL field with a
    // terminator.
    const std::string long_url = "http://x/" + std::string(200, 'u');
    const struct {
        std::string body;
        std::string url, path;
    } cases[] = {
        {R"({"type": 0, "url": "http://up/fw.bin"})", "http://up/fw.bin", "/dev/shm/updateFM.bin"},
        {R"({"type": "1", "url": "http://up/cam.bin"})", "http://up/cam.bin", "/dev/shm/updateIPCFM.bin"},
        {R"({"type": 0, "url": ")" + long_url + "\"}", long_url.substr(0, 127), "/dev/shm/updateFM.bin"},
    };
    // Type 0 names updateFM.bin and type 1 names updateIPCFM.bin; the type is accepted as a number
    // or as a numeric string.
    for (const auto &c : cases) {
        CgiResult r = post("/6085", c.body);
        EXPECT_EQ(r.out, json_answer(R"({ "res": 7 })")) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1716}));
        // 256-byte request: the URL at 0 and the target path at 128.
        EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(256).text(0, c.url).text(128, c.path).b));
    }
    // Type 2, type -1, a missing type, a non-numeric string, an empty body and broken JSON are
    // each refused before anything is sent.
    for (const char *bad : {"", "{", R"({"type": 2, "url": "u"})", R"({"type": -1})", R"({"url": "u"})",
                            R"({"type": "camera"})"}) {
        auto before = trace();
        CgiResult e = post("/6085", bad);
        EXPECT_EQ(e.out, kJsonError) << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
    daemon.on(1716, {});
    EXPECT_EQ(post("/6085", R"({"type": 1, "url": "u"})").out, kTextError);
}

TEST_F(OnlineUpgradeTest, RemovingADownload)
{
    root.mkdirs("/dev/shm");
    root.write_file("/dev/shm/updateFM.bin", "IMAGE");
    root.write_file("/dev/shm/updateIPCFM.bin", "CAM");
    // Type 0 removes the recorder image locally with res 0 and no request; the second pass shows
    // that a file already gone still answers 0.
    for (int i = 0; i < 2; i++) {   // with and without the file
        CgiResult r = post("/6086", R"({"type": 0})");
        EXPECT_EQ(r.out, json_answer(R"({ "res": 0 })"));
        EXPECT_TRUE(r.requests.empty());
        EXPECT_FALSE(root.exists("/dev/shm/updateFM.bin"));
    }
    // Type 1 is handed to the daemon with 1717, and the reply is answered as res; the camera file
    // stays.
    daemon.reply(1717, le32(3));
    CgiResult r = post("/6086", R"({"type": 1})");
    EXPECT_EQ(r.out, json_answer(R"({ "res": 3 })"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1717}));
    EXPECT_EQ(root.read_file("/dev/shm/updateIPCFM.bin"), "CAM");

    auto before = trace();
    CgiResult e = post("/6086", R"({"type": 2})");
    EXPECT_EQ(e.out, kJsonError);
    EXPECT_TRUE(no_trace(before, e));
}

TEST_F(OnlineUpgradeTest, OnlineUpgradeRestartsOnlyWhenAccepted)
{
    const struct {
        Bytes reply;   // "" = no reply
        std::string answer;
        bool restarts;
    } cases[] = {
        {le32(0), json_answer(R"({ "res": 0 })"), true},
        {le32(1), json_answer(R"({ "res": 0 })"), true},
        {le32(5), json_answer(R"({ "res": 5 })"), false},
        {le32(-1), json_answer(R"({ "res": -1 })"), false},
        // No reply: nothing is known, so no "res" 0 that reads as started.
        {"", kTextError, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(hex(c.reply));
        // daemon.on with an empty list leaves 1713 unanswered.
        if (c.reply.empty())
            daemon.on(1713, {});
        else
            daemon.reply(1713, c.reply);
        CgiResult r = get("/6088");
        EXPECT_EQ(r.out, c.answer);
        // Every case sends 1721, then a log entry, then 1713; only replies 0 and 1 add the restart
        // log entry and 1703.
        std::vector<int32_t> want = {1721, 3485, 1713};
        if (c.restarts)
            want.insert(want.end(), {3485, 1703});
        ASSERT_EQ(codes_of(r.requests), want);
        EXPECT_EQ(r.requests[0].payload, "");
        EXPECT_TRUE(oplog_is(r.requests[1], 4, 203, 900, 0));
        // 1713 carries a single 32-bit zero.
        EXPECT_EQ(r.requests[2].payload, le32(0));
        if (c.restarts)
            EXPECT_TRUE(oplog_is(r.requests[3], 4, 200, 900, 0));
    }
}

TEST_F(OnlineUpgradeTest, UploadedUpgradeStillAnswersAsText)
{
    // "/1010" shares the reply with "/6088".
    daemon.reply(1713, le32(0));
    // Built by hand because /1010 needs a multipart body that the get helper does not give.
    CgiRequest req = nvrtest::get("/1010");
    req.method = "POST";
    req.content_type = "multipart/form-data; boundary=b";
    req.body = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fw.bin\"\r\n\r\nX\r\n--b--\r\n";
    CgiResult r = run(req);
    EXPECT_EQ(r.out, kOk);
    // Unlike /6088, this route sends no 1721 before its log entry.
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3485, 1713, 3485, 1703}));
}

// Character i of "ch" sets bit i: "11011" sets bits 0, 1, 3 and 4, which is 1+2+8+16 = 0x1b;
// "1101x1" stops at the 'x' and gives 1+2+8 = 0xb.
TEST_F(OnlineUpgradeTest, CameraVersionCheckMaskAndShortReplies)
{
    const struct {
        const char *ch;
        uint64_t mask;
    } masks[] = {
        {"11011", 0x1b},
        {"1101x1", 0xb},              // up to the first other character
        {"", 0},
        {"0000000000000000000000000000000000000000000000000000000000000001", uint64_t{1} << 63},
    };
    // Two 328-byte records, which is fewer than the 64 channels the answer lists.
    Bytes two = version_record(1, 10, "A", "u0", "d0") + version_record(2, 20, "B", "u1", "d1");
    daemon.reply(3365, two);
    for (const auto &m : masks) {
        CgiResult r = post("/6089", std::string(R"({"ch": ")") + m.ch + "\"}");
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3365})) << m.ch;
        EXPECT_EQ(r.requests[0].payload, le64(m.mask)) << m.ch;
    }
    // A longer text: channels 0-63 only.
    CgiResult all = post("/6089", R"({"ch": ")" + std::string(80, '1') + "\"}");
    // Eighty '1' characters set all 64 bits; characters past the 64th are ignored.
    EXPECT_EQ(all.requests.at(0).payload, le64(~uint64_t{0}));

    // Two records: channels 2-63 read as zeros.
    json_object *o = parse_answer(all);
    ASSERT_TRUE(o);
    json_object *check = json_object_object_get(o, "check");
    ASSERT_TRUE(check && json_object_is_type(check, json_type_array));
    // The check array always has 64 entries, whatever number of records the daemon returned.
    ASSERT_EQ(json_object_array_length(check), 64u);
    EXPECT_STREQ(json_object_to_json_string(json_object_array_get_idx(check, 1)),
                 R"({ "state": 2, "fileSize": 20, "softversion": "B", "url": "u1", "description": "d1" })");
    // Channels with no record are answered as all-zero entries.
    EXPECT_STREQ(json_object_to_json_string(json_object_array_get_idx(check, 63)),
                 R"({ "state": 0, "fileSize": 0, "softversion": "", "url": "", "description": "" })");
    json_object_put(o);

    daemon.on(3365, {});
    EXPECT_EQ(post("/6089", R"({"ch": "1"})").out, kTextError);
    auto before = trace();
    // A form-coded body is refused as JSON error with no request sent.
    CgiResult e = post("/6089", "ch=1");
    EXPECT_EQ(e.out, kJsonError);
    EXPECT_TRUE(no_trace(before, e));
}

} // namespace
