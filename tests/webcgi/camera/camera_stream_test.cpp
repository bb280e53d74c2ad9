// A camera's streams: "/2009" read, "/2010" set one channel, "/2030" set
// several, "/2060" and "/2061" the event stream.
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

// Adds nothing to RouteTest; the tests below use its fake daemon replies, its post and get calls
// and its store helpers.
class CameraStreamTest : public RouteTest {};

// One stream of the stream info record: resolutions, ranges, codec,
// current size and settings, at their offsets from the stream's start.
struct Side {
    // Pairs are written from the stream's start at 8 bytes each, so 24 pairs fill offsets 0 to
    // 191, just below fr_max at 192; put writes only the pairs listed and leaves the rest of that
    // space as Buf made it.
    std::vector<std::pair<int32_t, int32_t>> res;
    int32_t fr_max = 0, fr_min = 0, br_max = 0, br_min = 0, codec = 0, cur_w = 0, cur_h = 0;
    int32_t fr = 0, br = 0, iframe = 0, ctrl = 0;

    // Each side spans 236 bytes: 192 for the pairs plus 11 words of 4. Main starts at 8 and sub at
    // 244 (8 + 236), and sub ends at 480, where tail begins.
    void put(Buf &b, size_t base) const
    {
        for (size_t i = 0; i < res.size(); i++)
            b.i32(base + 8 * i, res[i].first).i32(base + 8 * i + 4, res[i].second);
        b.i32(base + 192, fr_max).i32(base + 196, fr_min).i32(base + 200, br_max).i32(base + 204, br_min);
        b.i32(base + 208, codec).i32(base + 212, cur_w).i32(base + 216, cur_h);
        b.i32(base + 220, fr).i32(base + 224, br).i32(base + 228, iframe).i32(base + 232, ctrl);
    }
};

// The stream info record of reply 8204 (592 bytes).
struct Info {
    // A nonzero state makes "/2009" answer only the stateCode, as the -3 test shows.
    int32_t state = 0, id = 0;
    Side main, sub;
    int32_t tail[12] = {}; // subEnable .. SubSmartStreamLevel, offsets 480 to 524

    Bytes bytes() const
    {
        // 592 is the whole record; a reply of 591 bytes is refused further down. bytes() writes
        // nothing past offset 527 (480 + 12 * 4).
        Buf b(592);
        b.i32(0, state).i32(4, id);
        main.put(b, 8);
        sub.put(b, 244);
        for (size_t i = 0; i < 12; i++)
            b.i32(480 + 4 * i, tail[i]);
        return b.b;
    }
};

// The id is the channel asked for, so the answer's "id" matches chnid; the other values are chosen
// so each answer member can be traced to one field.
Info full_info(int32_t chn)
{
    Info s;
    s.id = chn;
    // The third main pair is {1280, 0}: two main resolutions; the current
    // size matches both listed ones, the last match counts.
    s.main.res = {{1920, 1080}, {1920, 1080}, {1280, 0}, {640, 480}};
    s.main.fr_max = 30;
    s.main.fr_min = 1;
    s.main.br_max = 8192;
    s.main.br_min = 256;
    s.main.codec = 2;
    s.main.cur_w = 1920;
    s.main.cur_h = 1080;
    s.main.fr = 25;
    s.main.br = 4096;
    s.main.iframe = 50;
    s.main.ctrl = 1;
    // All 24 sub pairs listed; no current match gives index 0.
    for (int i = 0; i < 24; i++)
        s.sub.res.push_back({100 + i, 50 + i});
    // Sub's width 999 matches none of the listed 100..123 widths, which is why the read expects
    // sub curRes 0.
    s.sub.fr_max = 15;
    s.sub.codec = 1;
    s.sub.cur_w = 999;
    s.sub.cur_h = 50;
    s.sub.br = 512;
    // Tail words 11 to 22 come back as subEnable 11, audioEnable 12, videoTypeEnable 13, ipc_type
    // 14, mainStream 15, subStream 16 and the smart stream members 17 to 22.
    for (int i = 0; i < 12; i++)
        s.tail[i] = 11 + i;
    return s;
}

// Renders the first n pairs as the answer's "res" array, each named "w*h"; n = 2 gives "[ { ... },
// { ... } ]", and n = 0 gives "[ ]" because the opening "[ " is joined to a bare "]".
std::string res_list(const std::vector<std::pair<int32_t, int32_t>> &pairs, size_t n)
{
    std::string out = "[ ";
    for (size_t i = 0; i < n; i++) {
        const std::string w = std::to_string(pairs[i].first), h = std::to_string(pairs[i].second);
        out += (i ? ", " : "") + std::string("{ \"width\": ") + w + ", \"height\": " + h + ", \"name\": \"" + w + "*" +
               h + "\" }";
    }
    return out + (n ? " ]" : "]");
}

// Name, managePort, physicalport, poechannel, mac_addr and ddns come from the stored channel and
// its OSD name, while the stream members and tail words come from the daemon's record.
TEST_F(CameraStreamTest, ReadMergesTheCameraStreamsWithTheStoredChannel)
{
    CameraRecord c = camera(5, "10.0.0.5", 8000, 9, 1, 1);
    c.physicalport = 3;
    c.poechannel = 4;
    copy_text(c.mac_addr, "AA:BB");
    // The ddns field has no terminator; the answer still shows exactly 64 'z', so the read stops
    // at the field's end.
    memset(c.ddns, 'z', sizeof c.ddns); // a full field
    write_camera(CONFIG_DB_PATH, &c);
    store_osd_name(5, "Yard");
    IpcModelRecord m = {9, 2, "Dome", 0, 0};
    write_ipc_model(CONFIG_DB_PATH, &m);

    Info s = full_info(5);
    // Any "/2009" request is answered with this record; the request itself must carry only the
    // 4-byte channel number, as checked below.
    daemon.reply(3204, s.bytes());
    CgiResult r = post("/2009", "{\"chnid\": 5}");
    EXPECT_EQ(r.out,
              json_answer("{ \"stateCode\": 0, \"id\": 5, \"name\": \"Yard\", \"subEnable\": 11, "
                          "\"audioEnable\": 12, \"videoTypeEnable\": 13, \"mainVideoType\": 2, \"subVideoType\": 1, "
                          "\"ipc_type\": 14, \"syncTime\": 1, \"protocol\": 2, \"managePort\": 8000, "
                          "\"physicalport\": 3, \"poechannel\": 4, \"mac_addr\": \"AA:BB\", \"transmitProtocol\": 1, "
                          "\"ddns\": \"" + std::string(64, 'z') + "\", \"mainStream\": 15, \"subStream\": 16, "
                          "\"SupportSmartStream\": 17, \"SmartStream\": 18, \"SmartStreamLevel\": 19, "
                          "\"SubSupportSmartStream\": 20, \"SubSmartStream\": 21, \"SubSmartStreamLevel\": 22, "
                          "\"main\": { \"curRes\": 1, \"res\": " + res_list(s.main.res, 2) + ", "
                          "\"framerateMax\": 30, \"framerateMin\": 1, \"bitrateMax\": 8192, \"bitrateMin\": 256, "
                          "\"framerate\": 25, \"bitrate\": 4096, \"iframeinterval\": 50, \"bitrateCtrl\": 1 }, "
                          "\"sub\": { \"curRes\": 0, \"res\": " + res_list(s.sub.res, 24) + ", "
                          "\"framerateMax\": 15, \"framerateMin\": 0, \"bitrateMax\": 0, \"bitrateMin\": 0, "
                          "\"framerate\": 0, \"bitrate\": 512, \"iframeinterval\": 0, \"bitrateCtrl\": 0 } }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3204);
    EXPECT_EQ(r.requests[0].payload, le32(5));
}

// With a nonzero state no other member is read from the record, even though it holds a full set of
// values.
TEST_F(CameraStreamTest, ReadOfACameraThatCouldNotBeAskedIsItsStateCode)
{
    Info s = full_info(2);
    s.state = -3;
    daemon.reply(3204, s.bytes());
    EXPECT_EQ(post("/2009", "{\"chnid\": 2}").out, json_answer("{ \"stateCode\": -3 }"));
}

// The stored channel is looked up by the record's id 70, not by chnid 0, so no name or stored
// fields are found; the first pair's width of 0 ends the list at once, giving an empty "res" and
// curRes 0.
TEST_F(CameraStreamTest, ReadNamingAChannelOutsideTheChannelsHasNoStoredFields)
{
    Info s;
    s.id = 70;
    s.main.res = {{0, 720}};
    daemon.reply(3204, s.bytes());
    CgiResult r = post("/2009", "{\"chnid\": 0}");
    // rfind with position 0 checks only that the body starts with this prefix.
    EXPECT_EQ(r.body.rfind("{ \"stateCode\": 0, \"id\": 70, \"name\": \"\", ", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("\"main\": { \"curRes\": 0, \"res\": [ ], "), std::string::npos) << r.body;
}

// Channels 0 to 7 are read; 8, -1, text, a missing chnid and unparsable bodies all get kJsonError.
TEST_F(CameraStreamTest, ReadOnlyForChannelsZeroToSeven)
{
    daemon.reply(3204, full_info(0).bytes());
    EXPECT_EQ(post("/2009", "{\"chnid\": 7}").requests.size(), 1u);
    expect_refused("/2009", {"{\"chnid\": 8}", "{\"chnid\": -1}", "{\"chnid\": \"x\"}", "{}", "{", ""}, kJsonError);
}

TEST_F(CameraStreamTest, ReadWithoutAWholeRecordOrAStoreIsTheJsonError)
{
    // An empty reply and one just one byte short of the 592-byte record both fail, yet the request
    // was still sent once.
    for (const Bytes &reply : {Bytes(), Bytes(591, '\0')}) {
        daemon.reply(3204, reply);
        CgiResult r = post("/2009", "{\"chnid\": 1}");
        EXPECT_EQ(r.out, kJsonError) << reply.size();
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3204}));
    }
    // Zeros from a store that cannot be read would pass for the channel's settings.
    daemon.reply(3204, full_info(1).bytes());
    break_store();
    EXPECT_EQ(post("/2009", "{\"chnid\": 1}").out, kJsonError);
}

// ---- setting ----------------------------------------------------------------

// A stream set record of request 3203 (204 bytes): the channel string, then
// the 34 words from offset 68.
Bytes stream_set(const std::string &channels, const std::vector<int32_t> &words)
{
    // The channel string fills offsets 0 to 63 and the 34 words run from 68 to 203 (68 + 34 * 4 =
    // 204); words not given stay as Buf made them.
    Buf b(204);
    b.text(0, channels);
    for (size_t i = 0; i < words.size(); i++)
        b.i32(68 + 4 * i, words[i]);
    return b.b;
}

// Builds the 64-character mask with '1' at each listed channel; every index must be in 0..63.
std::string channels_with(std::initializer_list<int> on)
{
    std::string s(64, '0');
    for (int c : on)
        s[static_cast<size_t>(c)] = '1';
    return s;
}

// Holds every member the single page reads plus mainBitrateControl, which only the batch page
// "/2030" uses: the single record has 1 from bitrateControl at word 13, the batch one has 9.
const char *kSingle =
    "{\"id\": 3, \"audioEnable\": 1, \"videoTypeEnable\": 1, \"subEnable\": 1, \"fisheyeType\": 2, "
    "\"mainVideoType\": 4, \"mainResWidth\": 2560, \"mainResHeight\": 1440, \"mainFramerate\": 25, "
    "\"mainBitrate\": 4096, \"IframeInterval\": 50, \"bitrateControl\": 1, \"SmartStream\": 1, "
    "\"SmartStreamLevel\": 3, \"recordtype\": 2, \"etframerate\": 15, \"etIframeinterval\": 30, "
    "\"etbitrate\": 2048, \"subVideoType\": 5, \"subResWidth\": 640, \"subResHeight\": 360, \"subFramerate\": 12, "
    "\"subBitrate\": 512, \"subIframeInterval\": 24, \"SubBitrateControl\": 0, \"SubSmartStream\": 6, "
    "\"SubSmartStreamLevel\": 7, \"transmitProtocol\": 1, \"syncTime\": 1, \"mainBitrateControl\": 9}";

TEST_F(CameraStreamTest, SetOneChannelSendsItsRecordAndAnswersTheResultMask)
{
    // The reply's 64-bit mask is spelled bit by bit from bit 0: 0x5 sets bits 0 and 2, giving
    // "1010" and 60 zeros.
    daemon.reply(3203, le64(0x5));
    CgiResult r = post("/2010", kSingle);
    EXPECT_EQ(r.out, json_answer("{ \"res\": \"1010" + std::string(60, '0') + "\" }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3203);
    // The transport and the batch's rate-control key are not this page's.
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(stream_set(channels_with({3}), {-1, -1, -1, 1, 1, 2, 0, 4, 2560, 1440, 25, 4096, 50, 1, 1, 3,
                                                  2, 15, 30, 2048, 0, 5, 640, 360, 12, 512, 24, 0, 6, 7, -1, -1,
                                                  -1, -1})));
}

TEST_F(CameraStreamTest, SetOneChannelWithTheLeastItNeeds)
{
    // Only bit 63 set makes the last of the 64 characters '1'; the id given as the text "63" is
    // taken as a number.
    daemon.reply(3203, le64(1ull << 63));
    CgiResult r = post("/2010", "{\"id\": \"63\", \"audioEnable\": 0, \"subEnable\": 0, \"mainResWidth\": 0, "
                                "\"mainResHeight\": 0, \"mainFramerate\": 0, \"mainBitrate\": 0}");
    EXPECT_EQ(r.out, json_answer("{ \"res\": \"" + std::string(63, '0') + "1\" }"));
    ASSERT_EQ(r.requests.size(), 1u);
    // Members left out are sent as 0 in words 3 to 29, while words 0 to 2 and 30 to 33 stay -1
    // either way.
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(stream_set(channels_with({63}), {-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1})));
}

TEST_F(CameraStreamTest, SetOneChannelRefusesWhatItCannotCheck)
{
    daemon.reply(3203, le64(1));
    const std::string base = "\"subEnable\": 1, \"mainResWidth\": 1, \"mainResHeight\": 1, \"mainFramerate\": 1, "
                             "\"mainBitrate\": 1";
    std::vector<std::string> bodies = {"", "{", "[]"};
    // Each bad case pairs id or audioEnable with the valid base: id outside 0..63, id missing or
    // text, audioEnable other than 0 or 1, or audioEnable missing.
    for (const char *bad : {"\"id\": 64, \"audioEnable\": 1", "\"id\": -1, \"audioEnable\": 1",
                            "\"audioEnable\": 1", "\"id\": 1, \"audioEnable\": 2", "\"id\": 1, \"audioEnable\": -1",
                            "\"id\": 1", "\"id\": \"x\", \"audioEnable\": 1"})
        bodies.push_back("{" + std::string(bad) + ", " + base + "}");
    for (const char *key : {"subEnable", "mainResWidth", "mainResHeight", "mainFramerate", "mainBitrate"}) {
        // The member left out, then negative.
        std::string without = "{\"id\": 1, \"audioEnable\": 1, " + base + "}";
        size_t at = without.find(std::string("\"") + key + "\"");
        // Turning the opening quote into "\"x renames the member to, for example, "xmainBitrate",
        // so the body stays valid JSON while the member is missing.
        without.replace(at, 1, "\"x");
        bodies.push_back(without);
        // subEnable is only tried missing; the other four are also tried with -1.
        if (std::string(key) != "subEnable") {
            std::string negative = "{\"id\": 1, \"audioEnable\": 1, " + base + "}";
            at = negative.find(std::string("\"") + key + "\": 1");
            // The search starts at the member's own name, so only its ": 1" becomes ": -1" and the
            // others stay 1.
            negative.replace(negative.find(": 1", at), 3, ": -1");
            bodies.push_back(negative);
        }
    }
    expect_refused("/2010", bodies);
}

TEST_F(CameraStreamTest, SetOneChannelWithoutAReplyIsTheTextError)
{
    // Seven bytes are one short of the 8-byte mask, so the answer is kTextError, unlike the JSON
    // error of "/2009" and "/2030".
    daemon.reply(3203, Bytes(7, '\xff'));
    CgiResult r = post("/2010", kSingle);
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3203}));
}

TEST_F(CameraStreamTest, SetSeveralChannelsMarksTheChosenOnes)
{
    daemon.reply(3203, le64(0x6));
    // kSingle + 1 drops its opening brace so the chans member can lead the same body; chans [0, 1,
    // 1] marks channels 1 and 2, and the reply 0x6 sets bits 1 and 2, giving "011".
    CgiResult r = post("/2030", std::string("{\"chans\": [0, 1, 1], ") + (kSingle + 1));
    EXPECT_EQ(r.out, json_answer("{ \"res\": \"011" + std::string(61, '0') + "\" }"));
    ASSERT_EQ(r.requests.size(), 1u);
    // The batch column: transport and time sync from the page, codec choice
    // on, the single page's fisheye and event-stream members not taken.
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(stream_set(channels_with({1, 2}), {1, 1, -1, 1, 1, 0, 0, 4, 2560, 1440, 25, 4096, 50, 9, 1, 3,
                                                     -1, -1, -1, -1, 0, 5, 640, 360, 12, 512, 24, 0, 6, 7, -1, -1,
                                                     -1, -1})));
}

TEST_F(CameraStreamTest, SetSeveralChannelsTakesTheFirst64Choices)
{
    daemon.reply(3203, le64(0));
    std::string chans;
    // Seventy entries: 1 at 0, 63 and 64 to 69, "true" at 5; only the first 64 count, so channels
    // 0, 5 and 63 are chosen.
    for (int i = 0; i < 70; i++)
        chans += std::string(i ? "," : "") + (i == 0 || i == 63 || i >= 64 ? "1" : i == 5 ? "true" : "0");
    const struct {
        std::string body;
        std::string channels;
    } cases[] = {
        {"{\"chans\": [" + chans + "]}", channels_with({0, 5, 63})},
        {"{\"chans\": [null, \"1\", {}, 2]}", channels_with({1, 3})},
        {"{\"chans\": \"111\"}", channels_with({})},
        {"{}", channels_with({})},
    };
    for (const auto &c : cases) {
        CgiResult r = post("/2030", c.body);
        EXPECT_EQ(r.out, json_answer("{ \"res\": \"" + std::string(64, '0') + "\" }")) << c.body;
        ASSERT_EQ(r.requests.size(), 1u) << c.body;
        // Bytes 64 to 67, between the mask and the words, are expected to be zero.
        EXPECT_EQ(r.requests[0].payload.substr(0, 68), c.channels + std::string(4, '\0')) << c.body;
        // The fourth word is 1 even when the body sets nothing, while the first word is 0 when the
        // body gives no value for it.
        EXPECT_EQ(word_at(r.requests[0].payload, 80), 1);
        EXPECT_EQ(word_at(r.requests[0].payload, 68), 0);
    }
}

TEST_F(CameraStreamTest, SetSeveralChannelsUnparsableOrUnansweredRequests)
{
    // A top-level array is refused like unparsable text.
    expect_refused("/2030", {"", "{", "[1]"});
    // No reply is set up for 3203 here, so the request goes out and the answer is kJsonError.
    CgiResult r = post("/2030", "{\"chans\": [1]}");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3203}));
}

// ---- event stream -----------------------------------------------------------

Bytes event_record(int32_t chn, int32_t enable, int32_t fr, int32_t br, int32_t iframe)
{
    // The word at offset 4 is left as Buf made it; channel, enable and the three rates fill the
    // other five words.
    return Buf(24).i32(0, chn).i32(8, enable).i32(12, fr).i32(16, br).i32(20, iframe).b;
}

TEST_F(CameraStreamTest, EventStreamReadAndSet)
{
    // Ten bytes past the 24-byte record are ignored; the request carries chnid then fisheyeType.
    daemon.reply(1217, event_record(9, 1, 10, 1024, 20) + Bytes(10, '\x7f'));
    CgiResult r = post("/2060", "{\"chnid\": 9, \"fisheyeType\": 3}");
    EXPECT_EQ(r.out, json_answer("{ \"chnid\": 9, \"enable\": 1, \"framerate\": 10, \"bitrate\": 1024, "
                                 "\"iframeinterval\": 20 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1217}));
    EXPECT_EQ(r.requests[0].payload, le32(9) + le32(3));
    // With no fisheyeType the request's second word is 0.
    r = post("/2060", "{\"chnid\": 63}");
    EXPECT_EQ(r.requests[0].payload, le32(63) + le32(0));

    // The daemon's status word is passed through as "res", here -2.
    daemon.reply_status(1218, -2);
    r = post("/2061", "{\"chnid\": 4, \"enable\": 1, \"framerate\": 12, \"bitrate\": 768, \"iframeinterval\": 24}");
    EXPECT_EQ(r.out, json_answer("{ \"res\": -2 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1218}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(event_record(4, 1, 12, 768, 24)));
    // Members the page leaves out are sent as 0; the record's channel is "chnid".
    r = post("/2061", "{\"chnid\": 0, \"framerate\": \"8\"}");
    EXPECT_EQ(hex(r.requests[0].payload), hex(event_record(0, 0, 8, 0, 0)));
}

TEST_F(CameraStreamTest, EventStreamRefusalsAndEmptyReplies)
{
    for (const char *path : {"/2060", "/2061"}) {
        // Both pages take chnid 0 to 63 only, and a refused body sends no request.
        for (const char *body : {"", "{", "{}", "{\"chnid\": 64}", "{\"chnid\": -1}", "{\"chnid\": \"x\"}"}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, kJsonError) << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    }
    // A reply without a record is answered with the error at once; so is no reply.
    daemon.reply(1217, Bytes(23, '\x01'));
    daemon.reply(1218, "");
    for (const char *path : {"/2060", "/2061"}) {
        CgiResult r = post(path, "{\"chnid\": 1}");
        EXPECT_EQ(r.out, kJsonError) << path;
        EXPECT_EQ(r.requests.size(), 1u) << path;
    }
}

// No reply is set up for 1217 or 1218 in this test, so both pages give kJsonError.
TEST_F(CameraStreamTest, EventStreamWithoutAReplyIsTheJsonError)
{
    for (const char *path : {"/2060", "/2061"}) {
        CgiResult r = post(path, "{\"chnid\": 1}");
        EXPECT_EQ(r.out, kJsonError) << path;
    }
}

} // namespace
