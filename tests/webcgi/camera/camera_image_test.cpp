// A camera's image enhancement ("/2019" read, "/2020" set several channels)
// and image display ("/2021" read, "/2022" set).
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraImageTest : public RouteTest {};

// One entry of a record layout: the JSON key, its byte offset from the record's base, and how it
// is encoded.
struct Member {
    const char *key;
    size_t off;
    size_t text; // 0: int32, else the text field's size
};

// The enhancement block (224 bytes) as the camera reports it, in answer order.
const Member kEnhanceReported[] = {
    {"smartir", 0, 0},        {"whiteblance", 4, 0},     {"focusmode", 8, 0},       {"antiblurry", 12, 0},
    {"wdrenable", 16, 0},     {"wdrlevel", 20, 0},       {"wdrstarthour", 24, 0},   {"wdrstartminute", 28, 0},
    {"wdrstophour", 32, 0},   {"wdrstopminute", 36, 0},  {"regiontype", 40, 0},     {"hlcmode", 44, 0},
    {"exclude", 48, 0},       {"exposemode", 52, 0},     {"exposeregion", 56, 64},  {"imageschemode", 124, 0},
    {"hlcday", 128, 0},       {"hlcnight", 132, 0},      {"redgain", 136, 0},       {"bluegain", 140, 0},
    {"defogmode", 144, 0},    {"defoglevel", 148, 0},    {"dismode", 152, 0},       {"exposetime", 156, 0},
    {"exposegain", 160, 0},   {"wdraflevel", 164, 0},    {"exposurectrl", 172, 0},  {"hlclevel", 168, 0},
    {"enblur", 176, 0},       {"deblur", 180, 0},        {"sdkversion", 184, 32},   {"lensType", 216, 0},
    {"reduceVideoStuttering", 220, 0},
};

// The enhancement block as the page sets it.
const Member kEnhanceSet[] = {
    {"smartir", 0, 0},         {"whiteblance", 4, 0},    {"focusmode", 8, 0},      {"antiblurry", 12, 0},
    {"wdrenable", 16, 0},      {"wdrlevel", 20, 0},      {"wdrstarthour", 24, 0},  {"wdrstartminute", 28, 0},
    {"wdrstophour", 32, 0},    {"wdrstopminute", 36, 0}, {"regiontype", 40, 0},    {"hlcmode", 44, 0},
    {"exclude", 48, 0},        {"exposemode", 52, 0},    {"exposeregion", 56, 64}, {"modelType", 120, 0},
    {"imageschemode", 124, 0}, {"hlcday", 128, 0},       {"hlcnight", 132, 0},     {"redgain", 136, 0},
    {"bluegain", 140, 0},      {"defogmode", 144, 0},    {"defoglevel", 148, 0},   {"exposetime", 156, 0},
    {"exposegain", 160, 0},    {"aflevel", 164, 0},      {"hlclevel", 168, 0},     {"enblur", 176, 0},
    {"deblur", 180, 0},        {"lensType", 216, 0},     {"reduceVideoStuttering", 220, 0},
};

// The display record (320 bytes) as the camera reports it, in answer order.
const Member kDisplayReported[] = {
    {"id", 0, 0},                 {"colorkiller", 4, 0},       {"modestarthour", 8, 0},
    {"modestartminute", 12, 0},   {"modestophour", 16, 0},     {"modestopminute", 20, 0},
    {"exposurectrl", 24, 0},      {"lighttype", 28, 0},        {"mirctrl", 32, 0},
    {"localdisplay", 36, 0},      {"ircutaddaytonight", 40, 0}, {"ircutadnighttoday", 44, 0},
    {"corridormode", 48, 0},      {"imagerotation", 52, 0},    {"smartIRType", 64, 0},
    {"nearIRLevel", 68, 0},       {"farIRLevel", 72, 0},       {"midIRLevel", 76, 0},
    {"lencorrect", 80, 0},        {"smartIrMath", 84, 0},      {"smartIrLimit", 88, 0},
    {"chipninterface", 92, 64},   {"nearSmartirValue", 156, 0}, {"farSmartirValue", 160, 0},
    {"midSmartirValue", 164, 0},  {"lenCorrectType", 168, 0},  {"fovadjust", 172, 0},
    {"sensortype", 176, 16},      {"productmodel", 192, 32},   {"softversion", 224, 32},
    {"smokeddomecover", 256, 0},  {"smartwhitestrength", 260, 0}, {"dnRefocus", 264, 0},
    {"sdkversion", 268, 32},      {"structuretype", 300, 0},   {"keepCorrectAspectRatio", 304, 0},
    {"dayNightSens", 308, 0},     {"nightDaySens", 312, 0},    {"zoomLimit", 316, 0},
};

// The display record as the page sets it ("id" apart).
const Member kDisplaySet[] = {
    {"colorkiller", 4, 0},         {"modestarthour", 8, 0},   {"modestartminute", 12, 0},
    {"modestophour", 16, 0},       {"modestopminute", 20, 0}, {"exposurectrl", 24, 0},
    {"lighttype", 28, 0},          {"mirctrl", 32, 0},        {"localdisplay", 36, 0},
    {"ircutaddaytonight", 40, 0},  {"ircutadnighttoday", 44, 0}, {"corridormode", 48, 0},
    {"imagerotation", 52, 0},      {"saveCorridor", 56, 0},   {"smartIRType", 64, 0},
    {"nearIRLevel", 68, 0},        {"farIRLevel", 72, 0},     {"midIRLevel", 76, 0},
    {"lencorrect", 80, 0},         {"fovadjust", 172, 0},     {"smokeddomecover", 256, 0},
    {"whiteLedLevel", 260, 0},     {"dnRefocus", 264, 0},     {"keepCorrectAspectRatio", 304, 0},
    {"dayNightSens", 308, 0},      {"nightDaySens", 312, 0},  {"zoomLimit", 316, 0},
};

// A record with every member of the list at base + offset: integers
// 1000 + offset, texts filling their whole field with a letter of their own.
template <size_t N>
Bytes filled(size_t size, size_t base, const Member (&members)[N], int32_t first_word = 0)
{
    // The buffer is zeroed to `size` and the first word is written before the members, so a member
    // at offset 0 with base 0 (display "id") overwrites it.
    Buf b(size);
    b.i32(0, first_word);
    for (const Member &m : members) {
        if (m.text)
            b.text(base + m.off, std::string(m.text, static_cast<char>('a' + m.off % 26)));
        else
            b.i32(base + m.off, static_cast<int32_t>(1000 + m.off));
    }
    return b.b;
}

// The answer of such a record: texts read within their field.
template <size_t N>
JsonMembers answered(const Member (&members)[N])
{
    // The answer follows the array's order, not offset order, and each text is its whole field,
    // since filled() leaves no terminator.
    JsonMembers j;
    for (const Member &m : members) {
        if (m.text)
            j.str(m.key, std::string(m.text, static_cast<char>('a' + m.off % 26)));
        else
            j.num(m.key, 1000 + static_cast<int64_t>(m.off));
    }
    return j;
}

// A request setting every member: integers 2000 + offset, texts too long
// for their field.
template <size_t N>
std::string request_members(const Member (&members)[N])
{
    JsonMembers j;
    for (const Member &m : members) {
        if (m.text)
            j.str(m.key, std::string(m.text + 10, 'q'));
        else
            j.num(m.key, 2000 + static_cast<int64_t>(m.off));
    }
    return j.s;
}

// What that request puts in the record at base: texts cut to the field less one.
template <size_t N>
void put_request_members(Buf &b, size_t base, const Member (&members)[N])
{
    for (const Member &m : members) {
        if (m.text)
            b.text(base + m.off, std::string(m.text - 1, 'q'));
        else
            b.i32(base + m.off, static_cast<int32_t>(2000 + m.off));
    }
}

TEST_F(CameraImageTest, EnhancementReadAnswersTheBlockInItsOrder)
{
    // 228 bytes: the word 7 at 0, then the 224-byte block at base 4.
    daemon.reply(3221, filled(228, 4, kEnhanceReported, 7));
    CgiResult r = post("/2019", "{\"id\": 7}");
    JsonMembers want;
    want.num("id", 7);
    // The answer begins with the id taken from the reply's first word, followed by every reported
    // member.
    want.s += ", " + answered(kEnhanceReported).s;
    EXPECT_EQ(r.out, json_answer(want.obj()));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3221);
    EXPECT_EQ(r.requests[0].payload, le32(7));
}

TEST_F(CameraImageTest, ReadsAnswerTheTextErrorForAShortOrMissingReply)
{
    struct Case {
        const char *path;
        int32_t request, reply;
        size_t whole;
    } cases[] = {{"/2019", 3221, 8221, 228}, {"/2021", 3223, 8223, 320}};
    for (const Case &c : cases) {
        // The reply row used to take 4 bytes as a whole record.
        daemon.on(c.request, {{c.reply, Bytes(c.whole - 1, '\x01')}});
        CgiResult r = post(c.path, "{\"id\": 1}");
        // These read pages answer the text error for a bad reply, unlike the JSON error of the
        // schedule pages.
        EXPECT_EQ(r.out, kTextError) << c.path << " short reply";
        daemon.on(c.request, {});
        r = post(c.path, "{\"id\": 1}");
        EXPECT_EQ(r.out, kTextError) << c.path << " no reply";
    }
}

TEST_F(CameraImageTest, PagesRefuseAChannelOutsideTheChannelsAndIgnoreUnreadableText)
{
    struct Case {
        const char *path;
        const char *body;
        std::string out;
    } cases[] = {
        {"/2019", "{\"id\": 64}", kJsonError},  {"/2019", "{\"id\": -1}", kJsonError},
        {"/2019", "{\"id\": \"x\"}", kJsonError}, {"/2019", "{}", kJsonError},
        {"/2019", "{id", ""},                    {"/2021", "{\"id\": 64}", kJsonError},
        {"/2021", "[1]", ""},                    {"/2022", "{\"id\": 64, \"colorkiller\": 1}", kJsonError},
        {"/2022", "not json", ""},               {"/2020", "{\"channel\": [1", ""},
    };
    // Each refused or unreadable body must leave the daemon trace unchanged: the channel is
    // checked before any request. Ids 64, -1, non-numbers and a missing id give the JSON error. A
    // non-object or unparsable body gives empty output.
    for (const Case &c : cases) {
        Trace before = trace();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.out) << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
}

TEST_F(CameraImageTest, EnhancementSetSendsTheChannelListAndTheSetColumn)
{
    // The extra keys exist only in the reported column; they are sent with 9 and must not appear
    // in the payload.
    std::string body = "{\"channel\": [2, 5], " + request_members(kEnhanceSet) +
                       ", \"dismode\": 9, \"exposurectrl\": 9, \"sdkversion\": \"v9\", \"wdraflevel\": 9}";
    CgiResult r = post("/2020", body);
    EXPECT_EQ(r.out, text_answer("OK"));
    // 480 bytes: a 256-byte channel list followed by the 224-byte block at 256.
    Buf want(480);
    want.b.replace(0, 256, channel_list({2, 5}));
    put_request_members(want, 256, kEnhanceSet);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3280}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));
}

TEST_F(CameraImageTest, EnhancementSetListsOnlyChannelNumbers)
{
    struct Case {
        const char *channels;
        Bytes list;
    } cases[] = {
        {"[70, 3, \"4\", -1, null, 1.5, \"x\", 63]", channel_list({3, 4, 63})},
        {"[]", channel_list({})},
        {"7", channel_list({})},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/2020", std::string("{\"channel\": ") + c.channels + ", \"smartir\": 1}");
        EXPECT_EQ(r.out, text_answer("OK")) << c.channels;
        ASSERT_EQ(r.requests.size(), 1u) << c.channels;
        EXPECT_EQ(r.requests[0].payload.substr(0, 256), c.list) << c.channels;
        // smartir is the first word of the block, right after the 256-byte list.
        EXPECT_EQ(word_at(r.requests[0].payload, 256), 1) << c.channels;
    }
    // 70 entries: the list holds the first 64.
    std::string many = "[";
    for (int i = 0; i < 70; i++)
        many += (i ? "," : "") + std::to_string(i % 64);
    CgiResult r = post("/2020", "{\"channel\": " + many + "]}");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(word_at(r.requests[0].payload, 252), 63);
    // The body sets no member, so the block stays zero: the 71st word at 256 is not spilled from
    // the list.
    EXPECT_EQ(word_at(r.requests[0].payload, 256), 0);
}

TEST_F(CameraImageTest, DisplayReadAnswersTheRecordInItsOrder)
{
    // Base 0 and first word 0, so "id" at offset 0 reads 1000 and not the requested 12; the answer
    // takes the id from the record.
    daemon.reply(3223, filled(320, 0, kDisplayReported));
    CgiResult r = post("/2021", "{\"id\": 12}");
    EXPECT_EQ(r.out, json_answer(answered(kDisplayReported).obj()));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3223);
    EXPECT_EQ(r.requests[0].payload, le32(12));
}

TEST_F(CameraImageTest, DisplaySetSendsTheSetMembersAndAnswersTheCameraStatus)
{
    std::string body = "{\"id\": 9, " + request_members(kDisplaySet) +
                       ", \"smartIrMath\": 5, \"structuretype\": 5, \"smartwhitestrength\": 5, \"sdkversion\": \"v\"}";
    // The request carries the page id 9 at 0 and the set members; the extra reported-only keys
    // sent with 5 are not written.
    Buf want(320);
    want.i32(0, 9);
    put_request_members(want, 0, kDisplaySet);
    struct Case {
        int32_t status;
        const char *answer;
    } cases[] = {{0, "OK"}, {1, "ERROR"}, {-5, "ERROR"}};
    // The camera status of the reply decides the text: 0 gives OK, and any other value tried (1,
    // -5) gives ERROR.
    for (const Case &c : cases) {
        daemon.reply_status(3224, c.status);
        CgiResult r = post("/2022", body);
        EXPECT_EQ(r.out, text_answer(c.answer)) << c.status;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3224}));
        EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));
    }
    daemon.on(3224, {});
    // With no reply at all the page answers the text error instead of ERROR.
    EXPECT_EQ(post("/2022", body).out, kTextError);
}

} // namespace
