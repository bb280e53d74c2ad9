// Alarm audio files ("/6320" to "/6325").
#include "sysinfo_fixture.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

// The alarm audio file routes, on top of the shared system-info fixture.
class AudioFileTest : public SysinfoTest {};

// URL-safe Base64 as the reference encoder writes it.
std::string b64url(const std::string &text)
{
    // The text is passed to Python as hex digits, so its bytes reach the command line with no
    // shell quoting involved. For example, "A" becomes "41", which Python encodes to "QQ==".
    std::string h;
    for (unsigned char c : text) {
        char x[3];
        snprintf(x, sizeof x, "%02x", c);
        h += x;
    }
    return command_output(std::string(SYSINFO_TEST_PYTHON) +
                          " -c 'import base64,sys; sys.stdout.write(base64.urlsafe_b64encode("
                          "bytes.fromhex(sys.argv[1])).decode())' " + h);
}

// A 136-byte audio record as the daemon sends it: id at offset 0, enable flag at 4, name text from
// offset 8.
Bytes audio_record(int32_t id, int32_t enable, const std::string &name)
{
    return Buf(136).i32(0, id).i32(4, enable).text(8, name).b;
}

TEST_F(AudioFileTest, ListShowsFilesInUseWithDecodedNames)
{
    // Record 1 is disabled, so it is left out of the list. Record 2's name is not Base64, so it is
    // listed without a "name". Record 3 checks that non-ASCII text decodes intact.
    daemon.reply(4012, audio_record(0, 1, b64url("Door bell")) + audio_record(1, 0, b64url("unused")) +
                           audio_record(2, 1, "!!not base64") + audio_record(3, 1, b64url("Sirène?")));
    CgiResult r = get("/6320");
    EXPECT_EQ(r.out, json_answer(R"({ "audioFileList": [ { "id": 0, "enable": 1, "name": "Door bell" }, )"
                                 R"({ "id": 2, "enable": 1 }, { "id": 3, "enable": 1, "name": "Sirène?" } ], )"
                                 R"("status": 0 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{4012}));

    // An empty reply and no reply at all both end in the JSON error.
    daemon.reply(4012, "");
    EXPECT_EQ(get("/6320").out, kJsonError);
    daemon.on(4012, {});
    EXPECT_EQ(get("/6320").out, kJsonError);
}

TEST_F(AudioFileTest, UploadKeepsOnlyWaveFilesUnderTheirEncodedNames)
{
    // Files already waiting in /tmp, checked at the end to be untouched.
    root.write_file("/tmp/other.wav", "OTHER");
    root.write_file("/tmp/other.mp3", "OTHER");
    const std::string enc = b64url("bell.wav");
    CgiResult r = upload("/6321", "bell.wav", "RIFF");
    // The upload is kept only as /tmp/<encoded name> and its own name is reported back. No daemon
    // request is made.
    EXPECT_EQ(r.out, text_answer("CGI OK status:[0], data:[" + enc + "]"));
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(root.read_file("/tmp/" + enc), "RIFF");
    EXPECT_FALSE(root.exists("/tmp/bell.wav"));

    // The ".wav" extension is matched without regard to case.
    r = upload("/6321", "ALARM.WAV", "RIFF2");
    EXPECT_EQ(r.out, text_answer("CGI OK status:[0], data:[" + b64url("ALARM.WAV") + "]"));

    // Not a wave file: removed, logged, refused.
    r = upload("/6321", "song.mp3", "ID3");
    EXPECT_EQ(r.out, text_answer("CGI ERROR status:[-1], data:[]"));
    EXPECT_FALSE(root.exists("/tmp/song.mp3"));
    EXPECT_NE(root.read_file("/mnt/nand/cgi_log.txt").find("htx upload_audio_file ret:[-1], pData:[/tmp/song.mp3], "
                                                           "name:[song.mp3]"),
              std::string::npos);

    // A name too long to encode within 127 characters: removed.
    const std::string long_name = std::string(100, 'n') + ".wav";
    // A 104-character name encodes to 4 × ceil(104 / 3) = 140 Base64 characters, which is over the
    // 127 allowed, so the upload is refused and removed.
    r = upload("/6321", long_name, "RIFF");
    EXPECT_EQ(r.out, text_answer("CGI ERROR status:[-1], data:[]"));
    EXPECT_FALSE(root.exists("/tmp/" + long_name));

    // Other uploads waiting in /tmp are never touched.
    EXPECT_EQ(root.read_file("/tmp/other.wav"), "OTHER");
    EXPECT_EQ(root.read_file("/tmp/other.mp3"), "OTHER");
}

TEST_F(AudioFileTest, UploadTouchesNothingButItsOwnFile)
{
    // Each text below names a path rather than carrying an upload. These include traversal, a
    // subdirectory, a missing file, /tmp itself and the markers. Every one must be refused with
    // nothing created, removed or sent.
    root.write_file("/etc/keep.wav", "keep");
    root.write_file("/tmp/sub/a.mp3", "keep");
    // Files of /tmp that are not this request's upload: another upload and
    // the markers the pages and the core daemon trust.
    root.write_file("/tmp/other.mp3", "keep");
    root.write_file("/tmp/qxcore", "up");
    root.write_file("/tmp/pbdownload", "1");
    for (const char *text : {"", "/etc/keep.wav", "/tmp/../etc/keep.wav", "/tmp/sub/a.mp3", "/tmp/missing.mp3",
                             "/tmp/", "/tmp/sub", "/tmp/other.mp3", "/tmp/qxcore", "/tmp/pbdownload"}) {
        auto before = trace();
        CgiResult r = get("/6321", text);
        EXPECT_EQ(r.out, text_answer("CGI ERROR status:[-1], data:[]")) << text;
        EXPECT_TRUE(no_trace(before, r)) << text;
    }
}

TEST_F(AudioFileTest, AddRenamesTheUploadAndRegistersIt)
{
    // Adding renames the upload in /tmp to the Base64 of the given display name. The daemon
    // receives that encoded name in a 128-byte buffer, and 3485 then records the operation.
    const std::string upload_name = b64url("bell.wav");
    root.write_file("/tmp/" + upload_name, "RIFF");
    daemon.reply(4013, le32(0));
    CgiResult r = post("/6322", R"({"uploadName": ")" + upload_name + R"(", "name": "Front door"})");
    EXPECT_EQ(r.out, json_answer(R"({ "status": 0 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{4013, 3485}));
    EXPECT_EQ(r.requests[0].payload, Buf(128).text(0, b64url("Front door")).b);
    EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 925, 0));
    EXPECT_EQ(root.read_file("/tmp/" + b64url("Front door")), "RIFF");
    EXPECT_FALSE(root.exists("/tmp/" + upload_name));

    // No reply: the error, and no log entry.
    root.write_file("/tmp/up2", "RIFF");
    // With request 4013 unanswered, only that one request goes out and the operation is not
    // logged.
    daemon.on(4013, {});
    r = post("/6322", R"({"uploadName": "up2", "name": "Back"})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{4013}));

    root.write_file("/etc/keep", "keep");
    // The markers of /tmp are no uploads: never renamed away.
    root.write_file("/tmp/qxcore", "up");
    root.write_file("/tmp/.export_down_file", "/tmp/x");
    // Each body is refused with no trace. They cover a non-object, markers, traversal, a
    // subdirectory, "..", an empty or missing upload name, and a missing or empty display name.
    for (const char *bad : {"", "x", R"({"uploadName": "qxcore", "name": "a"})",
                            R"({"uploadName": ".export_down_file", "name": "a"})",
                            R"({"uploadName": "../etc/keep", "name": "a"})",
                            R"({"uploadName": "sub/x", "name": "a"})", R"({"uploadName": "..", "name": "a"})",
                            R"({"uploadName": "", "name": "a"})", R"({"uploadName": "missing", "name": "a"})",
                            R"({"uploadName": "up2"})", R"({"uploadName": "up2", "name": ""})"}) {
        auto before = trace();
        CgiResult e = post("/6322", bad);
        EXPECT_EQ(e.out, kJsonError) << bad;
        EXPECT_TRUE(no_trace(before, e)) << bad;
    }
    EXPECT_EQ(root.read_file("/etc/keep"), "keep");
}

TEST_F(AudioFileTest, DeleteRenameAndHandOver)
{
    // Delete sends the id mask unchanged as one little-endian word and passes the daemon's status
    // through as it is, here 3.
    daemon.reply(4014, le32(3));
    CgiResult r = post("/6323", R"({"idMask": 1})");
    EXPECT_EQ(r.out, json_answer(R"({ "status": 3 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{4014, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(1));
    EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 925, 0));
    EXPECT_EQ(post("/6323", R"({"idMask": 1536})").requests.at(0).payload, le32(1536));

    daemon.reply(4015, le32(0));
    // Rename sends a full 136-byte record with the enable flag set to 1 and the new name
    // Base64-encoded.
    r = post("/6324", R"({"id": 2, "name": "Door bell"})");
    EXPECT_EQ(r.out, json_answer(R"({ "status": 0 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{4015, 3485}));
    EXPECT_EQ(r.requests[0].payload, Buf(136).i32(0, 2).i32(4, 1).text(8, b64url("Door bell")).b);

    // The hand-over passes a negative status through as it is and is not followed by an
    // operation-log request.
    daemon.reply(4016, le32(-4));
    r = post("/6325", R"({"id": 9})");
    EXPECT_EQ(r.out, json_answer(R"({ "status": -4 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{4016}));
    EXPECT_EQ(r.requests[0].payload, le32(9));

    // Bodies every route must refuse: masks 0 and 1024 for delete; ids 10 and -1, an empty name
    // and an over-long name for rename; id 10 and an empty body for hand-over.
    const struct {
        const char *path;
        const char *body;
    } bad[] = {
        {"/6323", R"({"idMask": 1024})"}, {"/6323", R"({"idMask": 0})"}, {"/6323", "x"},
        {"/6324", R"({"id": 10, "name": "a"})"}, {"/6324", R"({"id": -1, "name": "a"})"},
        {"/6324", R"({"id": 1, "name": ""})"}, {"/6324", R"({"id": 1, "name": ")" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" R"("})"},
        {"/6325", R"({"id": 10})"}, {"/6325", ""},
    };
    // Each refusal answers the JSON error and leaves no trace.
    for (const auto &b : bad) {
        auto before = trace();
        CgiResult e = post(b.path, b.body);
        EXPECT_EQ(e.out, kJsonError) << b.path << " " << b.body;
        EXPECT_TRUE(no_trace(before, e)) << b.path << " " << b.body;
    }
}

} // namespace
