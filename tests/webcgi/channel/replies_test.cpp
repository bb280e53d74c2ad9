// Answer writers, shared reply functions and JSON getters, in process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "intake/cgi.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

// Collects what is written to cgiOut during one test.
class Answer : public ::testing::Test {
protected:
    // Temporary file that receives everything written to cgiOut during the test.
    FILE *f = nullptr;
    void SetUp() override
    {
        f = tmpfile();
        cgiOut = f;
        // Reset so each test sees only whether a reply function marked a reply handled during that
        // test.
        g_callback_done = 0;
    }
    void TearDown() override
    {
        // cgiOut is pointed back at stdout before the file is closed, so it is never left on a
        // closed stream.
        cgiOut = stdout;
        fclose(f);
    }
    // Returns everything written so far: it flushes buffered output, rewinds, and reads to end of
    // file.
    std::string out()
    {
        fflush(f);
        std::string s;
        rewind(f);
        int c;
        while ((c = getc(f)) != EOF)
            s += static_cast<char>(c);
        return s;
    }
};

TEST_F(Answer, WritersProduceExactHeaders)
{
    // A null text is refused with -1 and writes nothing, not even a header.
    EXPECT_EQ(cgi_writeback_webserver(CGI_TEXT, nullptr), -1);
    EXPECT_EQ(out(), "");
    cgi_writeback_webserver(CGI_TEXT, "OK");
    cgi_writeback_webserver(CGI_JSON, "[ ]");
    cgi_error_to_webserver(CGI_TEXT);
    cgi_error_to_webserver(CGI_JSON);
    EXPECT_EQ(out(), "Content-type: text/plain\r\n\r\nOK"
                     "Content-type: application/json\r\n\r\n[ ]"
                     "Content-type: text/plain\r\n\r\nCGI ERROR"
                     "Content-type: application/json\r\n\r\n{status:\"CGI ERROR\"}");
}

// Reply rows as a module's table holds them; the function records its count.
int g_seen_count = -1;
// Reply function that records the count it was given and answers "none" only for zero. This makes
// it visible whether the dispatcher marks an empty list as handled.
void note_count(int count, const void *)
{
    g_seen_count = count;
    if (count == 0)
        cgi_writeback_webserver(CGI_TEXT, "none");
}

// A head with only code and size set; every other field, the magic included, is zero.
QxMsgHead head_of(int32_t code, uint32_t size)
{
    QxMsgHead h;
    memset(&h, 0, sizeof h);
    h.code = static_cast<uint32_t>(code);
    h.size = size;
    return h;
}

TEST_F(Answer, CommonJsonReplyNeedsARecord)
{
    const IpcReplyRow rows[] = {{8001, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb}};
    int32_t status = -2;
    QxMsgHead empty = head_of(8001, 0), whole = head_of(8001, sizeof status);
    // A zero-byte reply gives the common JSON function a count of 0, and a count of 1 with a null
    // record fares no better: neither writes anything.
    cgi_dispatch_reply(rows, 1, &empty, nullptr);
    on_cgi_common_json_cb(1, nullptr);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(g_callback_done, 0) << "a reply function that answered nothing leaves the handler waiting";
    cgi_dispatch_reply(rows, 1, &whole, &status);
    EXPECT_EQ(out(), "Content-type: application/json\r\n\r\n{ \"status\": -2 }");
    EXPECT_EQ(g_callback_done, 1) << "the dispatcher marks an answered reply handled";
}

TEST_F(Answer, ZeroByteReplyReachesListFunctionsOnly)
{
    // Each case gives, for one way of counting, the count the function should see (-1 when it is
    // not called) and whether the reply ends up marked handled.
    struct Case {
        ReplyCount how;
        int seen;
        int done;
    } cases[] = {
        {BY_RECORD, 0, 1},   // a list with no entries is an answer
        {BY_BYTES, 0, 1},
        {AS_ONE, -1, 0},     // a single record that never came is no reply
    };
    for (const Case &c : cases) {
        g_seen_count = -1;
        g_callback_done = 0;
        const IpcReplyRow rows[] = {{8002, 16, c.how, note_count}};
        QxMsgHead h = head_of(8002, 0);
        cgi_dispatch_reply(rows, 1, &h, nullptr);
        EXPECT_EQ(g_seen_count, c.seen) << c.how;
        EXPECT_EQ(g_callback_done, c.done) << c.how;
    }
    g_callback_done = 0;
    const IpcReplyRow rows[] = {{8002, 16, BY_RECORD, note_count}};
    // With a null head the dispatcher calls nothing.
    cgi_dispatch_reply(rows, 1, nullptr, nullptr);
    EXPECT_EQ(g_callback_done, 0) << "no head: nothing arrived";
}

TEST_F(Answer, StatusReplyAsText)
{
    int32_t ok = 0, failed = -1;
    // Status 0 picks the first text, and any other status picks the second.
    cgi_answer_status_text(1, &ok, "OK", "Error");
    cgi_answer_status_text(1, &failed, "OK", "Error");
    cgi_answer_status_text(0, &ok, "OK", "Error");       // no status in the reply: no answer
    cgi_answer_status_text(1, nullptr, "OK", "Error");
    EXPECT_EQ(out(), "Content-type: text/plain\r\n\r\nOK"
                     "Content-type: text/plain\r\n\r\nError");
}

TEST_F(Answer, CommonTextReplyIsCutTo255)
{
    std::string data(300, 'd');
    on_cgi_common_text_cb(0, 7, data.c_str());
    // 28 skips the header "Content-type: text/plain" and its two CRLF pairs, which is 24 + 4
    // characters.
    std::string body = out().substr(28);
    // 300 characters of data are cut, so the body is 255 characters long.
    EXPECT_EQ(body.size(), 255u);
    EXPECT_EQ(body.substr(0, 25), "CGI OK status:[7], data:[");
}

// The reply table hands over whole records only.
int g_count;
void record_fn(int count, const void *) { g_count = count; }

TEST(ReplyTable, CountsWholeRecordsBytesOrOne)
{
    // Records of 12 bytes, counted three ways: whole records, raw bytes, or exactly one record.
    const IpcReplyRow rows[] = {
        {8433, 12, BY_RECORD, record_fn},
        {8434, 12, BY_BYTES, record_fn},
        {8435, 12, AS_ONE, record_fn},
    };
    char payload[40] = {};
    struct Case {
        uint32_t code, size;
        int want;
    } cases[] = {
        {8433, 36, 3}, {8433, 35, 2}, {8433, 11, 0}, {8434, 35, 35},
        {8435, 12, 1}, {8435, 11, -1}, {9999, 36, -1},
    };
    // BY_RECORD divides the size by 12 and rounds down, so 36 gives 3, 35 gives 2 and 11 gives 0.
    // BY_BYTES passes 35 as it is. AS_ONE calls with 1 only when there are 12 bytes. An unknown
    // code calls nothing, leaving -1.
    for (const Case &c : cases) {
        g_count = -1;
        QxMsgHead h = {QX_MSG_MAGIC, 32, 1, c.code, 1, c.size, {0, 0}};
        cgi_dispatch_reply(rows, 3, &h, payload);
        EXPECT_EQ(g_count, c.want) << c.code << " " << c.size;
    }
    g_count = -1;
    QxMsgHead h = {QX_MSG_MAGIC, 32, 1, 8433, 1, 36, {0, 0}};
    // A head that reports 36 bytes but comes with a null payload calls nothing.
    cgi_dispatch_reply(rows, 3, &h, nullptr);
    EXPECT_EQ(g_count, -1);
}

TEST(WaitLimits, ByRequestCode)
{
    struct Case {
        int32_t code, ticks;
    } cases[] = {{3433, 1000}, {3434, 15000}, {3700, 1500}, {3102, 3000}, {1701, 6000}, {0, 1000}};
    // Each code has its own number of wait ticks; code 0 gets 1000, the same as 3433.
    for (const Case &c : cases)
        EXPECT_EQ(cgi_wait_ticks(c.code), c.ticks) << c.code;
}

TEST(JsonGetters, MembersOfEveryType)
{
    int v = 99;
    // Integer members are read from numbers and from numeric strings alike.
    EXPECT_EQ(on_cgi_get_value_by_json("{\"chn\":3}", "chn", &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(on_cgi_get_value_by_json("{\"chn\":\"12\"}", "chn", &v), 0);
    EXPECT_EQ(v, 12);
    v = 99;
    // Broken or empty text, a non-object, a missing member and a bare number each give -1, and v
    // keeps 99 through all of them.
    for (const char *text : {"{", "", "[1]", "{\"x\":1}", "7"})
        EXPECT_EQ(on_cgi_get_value_by_json(text, "chn", &v), -1) << text;
    EXPECT_EQ(on_cgi_get_value_by_json(nullptr, "chn", &v), -1);
    EXPECT_EQ(v, 99);

    json_object *o = get_request_tokener_json_object("{\"name\":\"abcdef\",\"n\":[1],\"o\":{}}");
    ASSERT_NE(o, nullptr);
    char buf[4] = "zz";
    // The string is cut so it fits the buffer with its terminator, so 4 bytes hold "abc".
    EXPECT_EQ(on_cgi_get_string_from_json(o, "name", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "abc");
    // A missing member returns -1 and leaves the buffer as it was.
    EXPECT_EQ(on_cgi_get_string_from_json(o, "none", buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_NE(cgi_json_member(o, "n", json_type_array), nullptr);
    // The member must have the type asked for, so an object under "o" does not match an array.
    EXPECT_EQ(cgi_json_member(o, "o", json_type_array), nullptr);
    EXPECT_EQ(cgi_json_member(o, "none", json_type_array), nullptr);
    json_object_put(o);

    // A request that is not an object has no members.
    json_object *a = get_request_tokener_json_object("[1,2]");
    EXPECT_EQ(on_cgi_get_int_from_json(a, "0", &v), -1);
    EXPECT_EQ(cgi_json_member(a, "0", json_type_int), nullptr);
    json_object_put(a);
}

} // namespace
