// Privacy masks: the stored list, and the cameras' masks read, set,
// deleted and edited through the core daemon.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include "video_fixture.h"

using namespace nvrtest;
using namespace videotest;

namespace {

class PrivacyMaskTest : public VideoTest {};

TEST_F(PrivacyMaskTest, StoredListAnswersEveryChannelRecordWithItsAreas)
{
    // With no record stored, the list is an empty array.
    EXPECT_EQ(get("/6018").out, json_answer("[ ]"));

    // The records are written as channel 5 and then 0, yet the answer below lists channel 0 first.
    for (int32_t chn : {5, 0}) {
        PrivacyMaskRecord m;
        memset(&m, 0, sizeof m);
        m.chnid = chn;
        // The fields are area_id, enable, start_x, start_y, area_width, area_height, width, height
        // and colour (0xff00 answers as 65280), followed by a group the answer does not show.
        m.area[0] = {1, 1, 10, 20, 30, 40, 704, 576, 0xff00, {9, 9, 9, 9}};
        // Setting the 24th entry shows that the answer reaches the last area and takes its colour
        // from the record.
        m.area[23].area_id = 24;
        m.area[23].color = chn;
        ASSERT_EQ(write_privacy_mask(CONFIG_DB_PATH, &m), 0);
    }
    CgiResult r = get("/6018");
    ASSERT_EQ(r.header, "Content-type: application/json\r\n");
    // Parsing and printing plainly compares content without depending on spacing.
    json_object *list = json_tokener_parse(r.body.c_str());
    ASSERT_TRUE(list && json_object_is_type(list, json_type_array)) << r.body;
    ASSERT_EQ(json_object_array_length(list), 2u);
    const std::string zero_area = R"({"area_id":0,"enable":0,"start_x":0,"start_y":0,"area_width":0,)"
                                  R"("area_height":0,"width":0,"height":0,"fill_color":0})";
    for (size_t i = 0; i < 2; i++) {
        int32_t chn = i == 0 ? 0 : 5;
        json_object *o = json_object_array_get_idx(list, i);
        std::string expect = R"({"id":)" + std::to_string(chn) +
                             R"(,"area":[{"area_id":1,"enable":1,"start_x":10,"start_y":20,"area_width":30,)"
                             R"("area_height":40,"width":704,"height":576,"fill_color":65280})";
        // Entries 2 to 23 are all zero.
        for (int a = 1; a < 23; a++)
            expect += "," + zero_area;
        expect += R"(,{"area_id":24,"enable":0,"start_x":0,"start_y":0,"area_width":0,"area_height":0,"width":0,)"
                  R"("height":0,"fill_color":)" + std::to_string(chn) + "}]}";
        EXPECT_EQ(json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN), expect);
    }
    json_object_put(list);

    break_store();
    EXPECT_EQ(get("/6018").out, kJsonError);
}

// An area object as the pages send it, and its 96-byte entry.
std::string area_json(int i)
{
    // Pages send no width or height for an area.
    return R"({"area_id":)" + std::to_string(i) + R"(,"enable":1,"start_x":)" + std::to_string(i * 10) +
           R"(,"start_y":2,"area_width":3,"area_height":4,"fill_color":5,"ratio":6,"name":"m)" + std::to_string(i) +
           "\"}";
}

// Id, enable, start_x, start_y, area_width, area_height, fill_color and ratio are words at offsets
// 0 to 28, and the name starts at 32.
void put_area(Buf &b, size_t off, int i)
{
    b.i32(off, i).i32(off + 4, 1).i32(off + 8, i * 10).i32(off + 12, 2).i32(off + 16, 3).i32(off + 20, 4)
        .i32(off + 24, 5).i32(off + 28, 6).text(off + 32, "m" + std::to_string(i));
}

std::string areas_json(int n)
{
    std::string s = "[";
    for (int i = 0; i < n; i++)
        s += (i ? "," : "") + area_json(i);
    return s + "]";
}

// The 2904-byte record holds a 64-character channel map at 0, enable at 76, num at 80, cgiSdkFlag
// at 84 and areaMaskEnable at 124. Then come 28 entries from 192 to 2880, mosaicSupport, mosaicNum
// and a 64-bit delMask. Filled entries are num plus mosaicNum, capped at 28 and at the array
// length: 20 + 10 gives 28, 2 + 1 gives 3, and a capped 28 + 0 gives 2 with two items. Channels
// outside 0 to 63 are dropped.
TEST_F(PrivacyMaskTest, SetSendsTheMaskRecordToTheListedChannels)
{
    struct Case {
        std::string body;
        int areas;          // entries filled
        int32_t num, mosaic_num;
        int64_t del_mask;
        std::string channels;
    } cases[] = {
        // 20 + 10 areas: the record holds 28.
        {R"({"enable":1,"cgiSdkFlag":2,"num":20,"areaMaskEnable":3,"mosaicSupport":1,"mosaicNum":10,"cnt":2,)"
         R"("chnid":[3,99],"area":)" + areas_json(30) + "}",
         28, 20, 10, 0, "3"},
        {R"({"enable":1,"cgiSdkFlag":2,"num":2,"areaMaskEnable":3,"mosaicSupport":1,"mosaicNum":1,"cnt":3,)"
         R"("chnid":[0,63,-4],"delMask":-1,"area":)" + areas_json(5) + "}",
         3, 2, 1, -1, "0,63"},
        // Counts beyond the record are kept to it; a short array fills what it has.
        {R"({"enable":1,"cgiSdkFlag":2,"num":40,"areaMaskEnable":3,"mosaicSupport":1,"mosaicNum":-3,"cnt":9,)"
         R"("chnid":[1],"delMask":4294967296,"area":)" + areas_json(2) + "}",
         2, 28, 0, 4294967296ll, "1"},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6019", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2509});
        Buf b(2904);
        // Builds the expected channel map from the comma list, with one '1' for each listed
        // channel.
        std::string chans(64, '0');
        size_t pos = 0;
        while (pos < c.channels.size()) {
            size_t comma = c.channels.find(',', pos);
            if (comma == std::string::npos)
                comma = c.channels.size();
            chans[std::stoi(c.channels.substr(pos, comma - pos))] = '1';
            pos = comma + 1;
        }
        b.text(0, chans);
        b.i32(76, 1).i32(80, c.num).i32(84, 2).i32(124, 3);
        for (int i = 0; i < c.areas; i++)
            put_area(b, 192 + 96 * static_cast<size_t>(i), i);
        b.i32(2880, 1).i32(2884, c.mosaic_num).u64(2888, static_cast<uint64_t>(c.del_mask));
        EXPECT_EQ(hex(r.requests[0].payload), hex(b.b)) << c.body;
    }
}

// Items keep their positions: the 7 and the null leave entries 0 and 2 zero, while the object
// fills entry 1. Its missing keys count as 0 and its 80-character name is cut to 63. Only channel
// 2 is marked.
TEST_F(PrivacyMaskTest, SetCutsNamesAndSkipsItemsThatAreNoAreas)
{
    CgiResult r = post("/6019", R"({"num":3,"cnt":1,"chnid":[2],"area":[7,{"area_id":1,"name":")" +
                                    std::string(80, 'n') + R"("},null]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(r.requests.size(), 1u);
    Buf b(2904);
    b.text(0, std::string(2, '0') + "1" + std::string(61, '0')).i32(80, 3);
    b.i32(192 + 96, 1).text(192 + 96 + 32, std::string(63, 'n'));
    EXPECT_EQ(hex(r.requests[0].payload), hex(b.b));

    // Refused: area, cnt or chnid missing, area or chnid not an array, and bodies that are not
    // JSON.
    expect_refused("/6019", {R"({"cnt":1,"chnid":[2]})", R"({"area":[],"chnid":[2]})", R"({"area":[],"cnt":1})",
                             R"({"area":{},"cnt":1,"chnid":[2]})", R"({"area":[],"cnt":1,"chnid":2})", "", "{"});
}

// A camera mask record of the reply with `num` colour and `mosaic` mosaic areas.
Bytes cam_mask(int32_t id, int32_t num, int32_t mosaic)
{
    // The 2832-byte camera record holds id, a flag, num and cgiSdkFlag as words. Then come
    // sdkversion at 16, maxPtzZoomRatio at 48, another flag at 52 and colorList at 56. It ends
    // with 28 entries from 120, then mosaicSupport, mosaicNum and colorSupport at 2824. All 28
    // entries are filled, so the answer shows how many of them the route reads.
    Buf b(2832);
    b.i32(0, id).i32(4, 1).i32(8, num).i32(12, 2).text(16, "sdk-1.2").i32(48, 30).i32(52, 1).text(56, "red,black");
    for (int i = 0; i < 28; i++)
        put_area(b, 120 + 96 * static_cast<size_t>(i), i);
    b.i32(2808, 1).i32(2812, mosaic).i32(2824, 7);
    return b.b;
}

std::string cam_area_answer(int i)
{
    // The width 460 and height 260 come from no byte of the entry. Left, top, right and bottom
    // repeat start_x, start_y, area_width and area_height.
    return R"({"area_id":)" + std::to_string(i) + R"(,"enable":1,"start_x":)" + std::to_string(i * 10) +
           R"(,"start_y":2,"area_width":3,"area_height":4,"width":460,"height":260,"fill_color":5,"left":)" +
           std::to_string(i * 10) + R"(,"top":2,"right":3,"bottom":4,"ratio":6,"name":"m)" + std::to_string(i) +
           "\"}";
}

std::string cam_mask_answer(int32_t id, int32_t num, int32_t mosaic, int areas)
{
    std::string s = R"({"id":)" + std::to_string(id) + R"(,"num":)" + std::to_string(num) +
                    R"(,"maxPtzZoomRatio":30,"areaEnable":1,"enable":1,"sdkversion":"sdk-1.2","cgiSdkFlag":2,)"
                    R"("colorList":"red,black","mosaicSupport":1,"mosaicNum":)" + std::to_string(mosaic) + R"(,"area":[)";
    for (int i = 0; i < areas; i++)
        s += (i ? "," : "") + cam_area_answer(i);
    return s + R"(],"colorSupport":7})";
}

std::string plain(const std::string &body)
{
    json_object *o = json_tokener_parse(body.c_str());
    // An unparsable body gives a readable failure instead of a null object to print.
    if (!o)
        return "unparsable: " + body;
    std::string s = json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
    json_object_put(o);
    return s;
}

TEST_F(PrivacyMaskTest, CameraMasksAnswerTheUsedAreasOfEveryRecord)
{
    // The answer holds num plus mosaicNum entries, with a negative num counting as 0 and the sum
    // capped at 28. So 2 + 1 gives 3, -5 + 2 gives 2, and 100 + 5 or two maximal ints give 28. Two
    // records back to back answer two objects.
    struct Case {
        Bytes reply;
        std::string answer;
    } cases[] = {
        {cam_mask(4, 2, 1), "[" + cam_mask_answer(4, 2, 1, 3) + "]"},
        {cam_mask(4, 0, 0) + cam_mask(5, 1, 0), "[" + cam_mask_answer(4, 0, 0, 0) + "," + cam_mask_answer(5, 1, 0, 1) + "]"},
        // Counts the record cannot hold are kept to its 28 entries.
        {cam_mask(4, 100, 5), "[" + cam_mask_answer(4, 100, 5, 28) + "]"},
        {cam_mask(4, -5, 2), "[" + cam_mask_answer(4, -5, 2, 2) + "]"},
        {cam_mask(4, 2147483647, 2147483647), "[" + cam_mask_answer(4, 2147483647, 2147483647, 28) + "]"},
    };
    for (const Case &c : cases) {
        daemon.reply(2502, c.reply);
        CgiResult r = post("/6115", R"({"id":4})");
        ASSERT_EQ(r.header, "Content-type: application/json\r\n");
        EXPECT_EQ(plain(r.body), c.answer);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2502});
        EXPECT_EQ(r.requests[0].payload, le32(4));
    }
    // Less than a whole record, or no reply at all: the error text.
    daemon.reply(2502, cam_mask(4, 1, 1).substr(0, 2831));
    EXPECT_EQ(post("/6115", R"({"id":4})").out, kTextError);
}

TEST_F(PrivacyMaskTest, CameraQueriesRefuseBadChannelsAndAnswerErrorWithoutReply)
{
    // Without a queued reply, both routes answer the text error. A channel outside 0 to 63, a
    // missing id or a broken body sends nothing and answers nothing.
    for (const char *path : {"/6115", "/6116"}) {
        CgiResult r = post(path, R"({"id":9})");
        EXPECT_EQ(r.out, kTextError) << path;
        for (const char *body : {R"({"id":64})", R"({"id":-1})", R"({})", "", "{"}) {
            r = post(path, body);
            EXPECT_EQ(r.out, "") << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    }
}

TEST_F(PrivacyMaskTest, ModelTypeAnswersTheReply)
{
    // The model type is the reply's first little-endian word.
    daemon.reply(2503, le32(7));
    CgiResult r = post("/6116", R"({"id":9})");
    EXPECT_EQ(r.out, json_answer(R"({ "result": 7 })"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2503});
    EXPECT_EQ(r.requests[0].payload, le32(9));
}

TEST_F(PrivacyMaskTest, DeleteSendsChannelAndAreaWithinTheirRanges)
{
    // Channels run from 0 to 63 and areas from 0 to 24. Both go out as little-endian words,
    // channel first.
    for (const auto &c : {std::make_pair(0, 0), std::make_pair(63, 24), std::make_pair(7, 3)}) {
        CgiResult r = post("/6173", R"({"chan_id":)" + std::to_string(c.first) + R"(,"area_id":)" +
                                        std::to_string(c.second) + "}");
        EXPECT_EQ(r.out, kOk);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2508});
        EXPECT_EQ(r.requests[0].payload, le32(c.first) + le32(c.second));
    }
    // This route's refusals are checked against kJsonError.
    expect_refused("/6173", {R"({"chan_id":1,"area_id":25})", R"({"chan_id":1,"area_id":-1})",
                             R"({"chan_id":64,"area_id":1})", R"({"chan_id":-1,"area_id":1})", R"({"area_id":1})",
                             R"({"chan_id":1})", R"({"chan_id":1,"area_id":"x"})", "", "{"}, kJsonError);
}

TEST_F(PrivacyMaskTest, EditAnswersTheResultOrTheJsonError)
{
    // A negative result reaches the page unchanged.
    daemon.reply(3353, le32(-2));
    CgiResult r = post("/6198", R"({"chnid":12,"maskid":3})");
    EXPECT_EQ(r.out, json_answer(R"({ "res": -2 })"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3353});
    EXPECT_EQ(r.requests[0].payload, le32(12) + le32(3));

    // A reply without a result is no answer.
    daemon.reply(3353, Bytes());
    r = post("/6198", R"({"chnid":13,"maskid":3})");
    EXPECT_EQ(r.out, kJsonError);
    expect_refused("/6198", {R"({"chnid":64,"maskid":1})", R"({"maskid":1})", R"({"chnid":1})", "", "{"});
}

} // namespace
