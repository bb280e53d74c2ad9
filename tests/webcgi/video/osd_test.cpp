// On-screen display: the recorder's OSD of a channel (store) and the
// camera's OSD (through the core daemon).
#include <gtest/gtest.h>

#include "video_fixture.h"

using namespace nvrtest;
using namespace videotest;

namespace {

class OsdTest : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        // Zeroing the whole record makes unset fields such as show_date and time_format read as 0,
        // and it keeps the byte comparison in the rename test stable.
        memset(&stored, 0, sizeof stored);
        stored.chnid = 3;
        copy_text(stored.name, "Gate");
        stored.show_name = 1;
        stored.show_week = 1;
        stored.date_format = 2;
        stored.date_pos_x = 0.25;
        stored.date_pos_y = 12;
        stored.name_pos_x = 100.5;
        stored.name_pos_y = 0;
        stored.alpha = 128;
        // No page sends this field, so the set test can check that it survives a write.
        stored.reserved124 = 77;
        ASSERT_EQ(write_osd(CONFIG_DB_PATH, &stored), 0);
    }

    OsdRecord read_back(int32_t chn) { return nvrtest::read_stored(read_osd, chn); }

    OsdRecord stored;
};

// Every value except camId differs from the stored record, so each field that a set stores shows
// when it is read back.
std::string osd_body(const std::string &overrides)
{
    // Later members of the same name win in json-c, so overrides go last.
    std::string body = R"({"camId":3,"camName":"Back yard","showName":0,"showDate":1,"showWeek":0,"dateFormat":3,)"
                       R"("timeFormat":1,"datePosX":1.5,"datePosY":2,"namePosX":0,"namePosY":0.125,"alpha":9)";
    return body + (overrides.empty() ? "" : "," + overrides) + "}";
}

TEST_F(OsdTest, ReadAnswersTheStoredRecordInPageOrder)
{
    // The query is just the channel number. The read comes from the store and asks the daemon
    // nothing, and whole-number positions print with a trailing .0.
    CgiResult r = get("/6000", "3");
    EXPECT_EQ(r.out, json_answer(R"({ "camId": 3, "camName": "Gate", "showName": 1, "showDate": 0, "showWeek": 1, )"
                                 R"("dateFormat": 2, "timeFormat": 0, "datePosX": 0.25, "datePosY": 12.0, )"
                                 R"("namePosX": 100.5, "namePosY": 0.0, "alpha": 128 })"));
    EXPECT_TRUE(r.requests.empty());

    // A channel never written reads as zeros under its own id.
    r = get("/6000", "63");
    EXPECT_EQ(r.out, json_answer(R"({ "camId": 63, "camName": "", "showName": 0, "showDate": 0, "showWeek": 0, )"
                                 R"("dateFormat": 0, "timeFormat": 0, "datePosX": 0.0, "datePosY": 0.0, )"
                                 R"("namePosX": 0.0, "namePosY": 0.0, "alpha": 0 })"));

    // Channels run from 0 to 63. A query that is empty, out of range, not a number or followed by
    // other characters gets no output.
    for (const char *bad : {"", "64", "-1", "abc", "3x"})
        EXPECT_EQ(get("/6000", bad).out, "") << bad;
}

TEST_F(OsdTest, SetStoresEveryFieldAndTellsTheDaemon)
{
    const std::string name(40, 'n');
    CgiResult r = post("/6001", osd_body(R"("camName":")" + name + "\""));
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1007});
    // One request, 1007, tells the daemon: three little-endian words, the first of them the
    // channel.
    EXPECT_EQ(r.requests[0].payload, le32(3) + le32(1) + le32(0));

    OsdRecord o = read_back(3);
    EXPECT_EQ(std::string(o.name), name);   // all 40 characters
    EXPECT_EQ(o.show_name, 0);
    EXPECT_EQ(o.show_date, 1);
    EXPECT_EQ(o.show_week, 0);
    EXPECT_EQ(o.date_format, 3);
    EXPECT_EQ(o.time_format, 1);
    EXPECT_EQ(o.date_pos_x, 1.5);
    EXPECT_EQ(o.date_pos_y, 2.0);
    EXPECT_EQ(o.name_pos_x, 0.0);
    EXPECT_EQ(o.name_pos_y, 0.125);
    EXPECT_EQ(o.alpha, 9);
    EXPECT_EQ(o.reserved124, 77);   // not the page's

    // A name longer than the field is cut to 63 characters.
    r = post("/6001", osd_body(R"("camName":")" + std::string(100, 'x') + "\""));
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(std::string(read_back(3).name), std::string(63, 'x'));
}

TEST_F(OsdTest, SetRefusesBadRequestsWithoutAnyTrace)
{
    // Each body breaks one rule: a format or flag outside its range, a negative position or alpha,
    // a channel outside 0 to 63 or not a number, a missing key, a cut-off or non-object document,
    // or no body at all.
    const std::string cases[] = {
        osd_body(R"("dateFormat":4)"),
        osd_body(R"("datePosX":-0.5)"),
        osd_body(R"("namePosY":-1)"),
        osd_body(R"("showName":2)"),
        osd_body(R"("showWeek":-1)"),
        osd_body(R"("timeFormat":2)"),
        osd_body(R"("alpha":-1)"),
        osd_body(R"("camId":64)"),
        osd_body(R"("camId":-1)"),
        osd_body(R"("camId":"x")"),
        R"({"camId":3,"showName":0,"showDate":1,"showWeek":0,"dateFormat":3,"timeFormat":1,"datePosX":1,)"
        R"("datePosY":2,"namePosX":0,"namePosY":0,"alpha":9})",                          // no camName
        R"({"camId":3,"camName":"a","showName":0,"showDate":1,"showWeek":0,"dateFormat":3,"timeFormat":1,)"
        R"("datePosY":2,"namePosX":0,"namePosY":0,"alpha":9})",                          // no datePosX
        R"({"camId":3,"camName":"a","showName":0,"showDate":1,"showWeek":0,"dateFormat":3,"timeFormat":1,)"
        R"("datePosX":1,"datePosY":2,"namePosX":0,"namePosY":0})",                       // no alpha
        "{\"camId\":3,",
        "[3]",
        "",
    };
    // All cases share one snapshot, so a change left behind by any earlier case also fails the
    // later checks.
    Trace before = trace();
    for (const std::string &body : cases) {
        CgiResult r = post("/6001", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

TEST_F(OsdTest, RenameKeepsThirtyOneCharactersAndTellsNobody)
{
    // The rename keeps 31 characters, fewer than the 63 that a full set keeps in the same field,
    // and it sends no daemon request.
    CgiResult r = post("/6002", R"({"camId":3,"camName":")" + std::string(40, 'r') + "\"}");
    EXPECT_EQ(r.out, kOk);
    EXPECT_TRUE(r.requests.empty());
    OsdRecord o = read_back(3);
    EXPECT_EQ(std::string(o.name), std::string(31, 'r'));
    // Only the name changes.
    OsdRecord expect = stored;
    // The expected record is the stored one with only its name replaced. The byte comparison
    // therefore proves that every other field, reserved124 included, is untouched and that the
    // 32nd name byte stays 0.
    memset(expect.name, 0, sizeof expect.name);
    memset(expect.name, 'r', 31);
    EXPECT_EQ(hex(bytes_of(o)), hex(bytes_of(expect)));

    Trace before = trace();
    // Refused: a channel out of range, either key missing, or a body that is not JSON.
    for (const char *body : {R"({"camId":64,"camName":"x"})", R"({"camId":-1,"camName":"x"})",
                             R"({"camName":"x"})", R"({"camId":3})", "nope"}) {
        r = post("/6002", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

TEST_F(OsdTest, SetRoutesAgainstABrokenStoreAnswerTheErrorAndTellNobody)
{
    // With the store unusable, both set routes answer the text error without a daemon request, and
    // the read route answers the JSON error.
    break_store();
    for (const auto &rq : {std::make_pair("/6001", osd_body("")),
                           std::make_pair("/6002", std::string(R"({"camId":3,"camName":"x"})"))}) {
        CgiResult r = post(rq.first, rq.second);
        EXPECT_EQ(r.out, kTextError) << rq.first;
        EXPECT_TRUE(r.requests.empty()) << rq.first;
    }
    EXPECT_EQ(get("/6000", "3").out, kJsonError);
}

// ---- Camera OSD ----------------------------------------------------------------------

Bytes cam_osd(int32_t ch)
{
    // The 848-byte camera OSD record has the channel at 0. The main group starts at 4: enable,
    // then a 256-byte text at 8, then position, date enable, date position, date format and font
    // size up to 280. The sub-stream group repeats this from 284, with its text at 288 and its
    // font size at 560. The values match the set test's body.
    return Buf(848)
        .i32(0, ch).i32(4, 1).text(8, "Main text").i32(264, 2).i32(268, 1).i32(272, 3).i32(276, 4).i32(280, 32)
        .i32(284, 5).text(288, "Sub text").i32(544, 6).i32(548, 7).i32(552, 8).i32(556, 9).i32(560, 16)
        .b;
}

TEST_F(OsdTest, CameraOsdReadAnswersTheReplyRecord)
{
    // Both font sizes are left out of the answer. A reply channel of -1 answers only disconnect 0,
    // while channels 2 and 0 answer disconnect 1 together with every field.
    struct Case {
        Bytes reply;
        std::string out;
    } cases[] = {
        {cam_osd(2),
         json_answer(R"({ "enable_text": 1, "text_name": "Main text", "textpos": 2, "enable_date": 1, "datepos": 3, )"
                     R"("dateformat": 4, "enable_text_sub": 5, "text_name_sub": "Sub text", "textpos_sub": 6, )"
                     R"("enable_date_sub": 7, "datepos_sub": 8, "dateformat_sub": 9, "disconnect": 1 })")},
        {cam_osd(-1), json_answer(R"({ "disconnect": 0 })")},
        // Texts that fill their fields are read within them.
        {Buf(848).i32(0, 0).text(8, std::string(256, 'm')).text(288, std::string(256, 's')).b,
         json_answer(R"({ "enable_text": 0, "text_name": ")" + std::string(256, 'm') +
                     R"(", "textpos": 0, "enable_date": 0, "datepos": 0, "dateformat": 0, "enable_text_sub": 0, )"
                     R"("text_name_sub": ")" + std::string(256, 's') +
                     R"(", "textpos_sub": 0, "enable_date_sub": 0, "datepos_sub": 0, "dateformat_sub": 0, )"
                     R"("disconnect": 1 })")},
        // Shorter than one record: no answer from the reply, so the error text.
        {cam_osd(2).substr(0, 847), kTextError},
        {Bytes(), kTextError},
    };
    for (const Case &c : cases) {
        // A reply is queued for code 3211, whose request carries the page's id as one
        // little-endian word.
        daemon.reply(3211, c.reply);
        CgiResult r = post("/6997", R"({"id":2})");
        EXPECT_EQ(r.out, c.out);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3211});
        EXPECT_EQ(r.requests[0].payload, le32(2));
    }
}

TEST_F(OsdTest, CameraOsdReadWithoutReplyOrChannel)
{
    // No reply is queued here: the request still goes out and the answer is the text error. Ids of
    // 64 or -1, a missing or non-numeric id, and broken bodies are refused.
    CgiResult r = post("/6997", R"({"id":5})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{3211});
    expect_refused("/6997", {R"({"id":64})", R"({"id":-1})", R"({})", R"({"id":"a"})", "", "{"});
}

TEST_F(OsdTest, CameraOsdSetSendsTheRecordAndAnswersTheStatus)
{
    const std::string body = R"({"ch":2,"enable_text":1,"text_name":"Main text","textpos":2,"enable_date":1,)"
                             R"("datepos":3,"dateformat":4,"fontSize":32,"enable_text_sub":5,"text_name_sub":"Sub text",)"
                             R"("textpos_sub":6,"enable_date_sub":7,"datepos_sub":8,"dateformat_sub":9,"fontSizeSub":16})";
    struct Case {
        int32_t status;
        const char *answer;
    } cases[] = {{0, "OK"}, {-1, "NO_SUPPORT"}, {1, "ERROR"}, {-2, "ERROR"}};
    for (const Case &c : cases) {
        daemon.reply_status(3210, c.status);
        CgiResult r = post("/6996", body);
        EXPECT_EQ(r.out, text_answer(c.answer)) << c.status;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3210});
        // The sent record matches cam_osd byte for byte, so the layout is the same in both
        // directions.
        EXPECT_EQ(hex(r.requests[0].payload), hex(cam_osd(2)));
    }

    // Only the main-stream keys are required; the others count as 0, and
    // texts are cut to 255 characters.
    daemon.reply_status(3210, 0);
    // Channel 63 is the top of the range. The 300 characters become 255 with a zero after them in
    // the 256-byte field.
    CgiResult r = post("/6996", R"({"ch":63,"enable_text":1,"text_name":")" + std::string(300, 't') +
                                    R"(","textpos":2,"enable_date":1,"datepos":3,"dateformat":4,"fontSize":32})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(r.requests.size(), 1u);
    Bytes expect = Buf(848).i32(0, 63).i32(4, 1).text(8, std::string(255, 't')).i32(264, 2).i32(268, 1)
                       .i32(272, 3).i32(276, 4).i32(280, 32).b;
    EXPECT_EQ(hex(r.requests[0].payload), hex(expect));
}

TEST_F(OsdTest, CameraOsdSetRefusesMissingKeysAndAnswersErrorWithoutReply)
{
    const std::string full = R"("enable_text":1,"text_name":"a","textpos":2,"enable_date":1,"datepos":3,)"
                             R"("dateformat":4,"fontSize":32)";
    // Refused: no channel, channel 64 or -1, no fontSize, no text_name, or a body that is not
    // JSON.
    expect_refused("/6996", {std::string("{") + full + "}", R"({"ch":64,)" + full + "}", R"({"ch":-1,)" + full + "}",
          std::string(R"({"ch":1,"enable_text":1,"text_name":"a","textpos":2,"enable_date":1,"datepos":3,)"
                      R"("dateformat":4})"),
          std::string(R"({"ch":1,"enable_text":1,"textpos":2,"enable_date":1,"datepos":3,"dateformat":4,)"
                      R"("fontSize":1})"),
          std::string("x")});
    // A valid body with no status queued is still sent, and the answer is the text error.
    CgiResult r = post("/6996", R"({"ch":1,)" + full + "}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{3210});
}

} // namespace
