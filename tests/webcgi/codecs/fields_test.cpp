// Field tables: one table checks and applies a request to a record and
// answers the record, with the conversions and ranges of its rows.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/secure_random.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"

namespace {

// Each row below reaches its field through an offset in this record. pad follows chans, so that a
// write past the channel text would show up in the record compare.
struct Rec {
    int32_t level;
    int32_t any;
    int32_t whole;
    int32_t flag;
    uint32_t mask;
    char name[8];
    char chans[JF_CHANNEL_TEXT];
    char pad[3];
};

// level accepts 0 to 2. any takes json-c's lenient integer, while whole must be a true integer.
// flag is a 0/1 switch. name is cut to 7 characters and a NUL. chans is a text with its own mask
// field.
const JsonField kRows[] = {
    JF_INT(Rec, level, "level", 0, 2),
    JF_ANY_INT(Rec, any, "any"),
    jf_conv(JF_ANY_INT(Rec, whole, "whole"), JF_CONV_WHOLE),
    jf_conv(JF_INT(Rec, flag, "flag", 0, 1), JF_CONV_SWITCH),
    JF_TEXT(Rec, name, "name"),
    JF_CHANNELS(Rec, chans, mask, "chans"),
};

struct Obj {
    explicit Obj(const std::string &text) : o(json_tokener_parse(text.c_str())) {}
    ~Obj() { json_object_put(o); }
    json_object *o;
};

// The baseline record: level 1, any 7, whole 8, flag 1, name "old", with mask and chans zero.
Rec filled()
{
    Rec r;
    memset(&r, 0, sizeof r);
    r.level = 1;
    r.any = 7;
    r.whole = 8;
    r.flag = 1;
    strcpy(r.name, "old");
    return r;
}

// The count is the number of members present, not the number of values that changed. {"flag":"1"}
// counts 1 even though flag stays 1, and five members count 5 even when name becomes "".
TEST(Fields, ApplyTakesPresentMembersWithTheirConversions)
{
    struct Case {
        const char *req;
        int changed;
        int32_t level, any, whole, flag;
        const char *name;
    } cases[] = {
        {"{}", 0, 1, 7, 8, 1, "old"},
        {"{\"level\":2}", 1, 2, 7, 8, 1, "old"},
        {"{\"any\":\"12\"}", 1, 1, 12, 8, 1, "old"},          // json-c reads a numeric text
        {"{\"any\":\"abc\"}", 1, 1, 0, 8, 1, "old"},          // ... and anything else as 0
        {"{\"whole\":\"-3\"}", 1, 1, 7, -3, 1, "old"},
        {"{\"flag\":false}", 1, 1, 7, 8, 0, "old"},
        {"{\"flag\":\"1\"}", 1, 1, 7, 8, 1, "old"},
        {"{\"name\":\"a long name\"}", 1, 1, 7, 8, 1, "a long "}, // cut to the field
        {"{\"level\":0,\"any\":-1,\"whole\":5,\"flag\":0,\"name\":\"\"}", 5, 0, -1, 5, 0, ""},
    };
    for (const Case &c : cases) {
        Obj req(c.req);
        Rec r = filled();
        EXPECT_EQ(cgi_fields_apply(req.o, kRows, &r), c.changed) << c.req;
        EXPECT_EQ(r.level, c.level) << c.req;
        EXPECT_EQ(r.any, c.any) << c.req;
        EXPECT_EQ(r.whole, c.whole) << c.req;
        EXPECT_EQ(r.flag, c.flag) << c.req;
        EXPECT_STREQ(r.name, c.name) << c.req;
    }
}

// Every row is checked before any field is written. So name "new" followed by level 3 still leaves
// name "old", and apply gives -1 exactly where check does.
TEST(Fields, ARefusedMemberLeavesTheRecordUntouched)
{
    const char *refused[] = {
        "{\"name\":\"new\",\"level\":3}",   // out of range, with a good member before it
        "{\"level\":-1}",
        "{\"whole\":\"abc\"}",              // strict rows refuse what json-c would read as 0
        "{\"whole\":1.5}",
        "{\"whole\":null}",
        "{\"whole\":4294967296}",
        "{\"flag\":2}",
        "{\"flag\":[1]}",
        "[1]",                               // not an object at all
    };
    for (const char *text : refused) {
        Obj req(text);
        Rec r = filled(), before = filled();
        EXPECT_EQ(cgi_fields_check(req.o, kRows), -1) << text;
        EXPECT_EQ(cgi_fields_apply(req.o, kRows, &r), -1) << text;
        EXPECT_EQ(memcmp(&r, &before, sizeof r), 0) << text;
    }
    // A null request is refused even with no rows and no record.
    EXPECT_EQ(cgi_fields_apply(nullptr, JF_ROWS(kRows), nullptr, 0), -1);
}

TEST(Fields, RequiredAndFormRows)
{
    const JsonField rows[] = {
        jf_required(JF_INT(Rec, level, "level", 0, 2)),
        jf_form(jf_conv(JF_ANY_INT(Rec, any, "any"), JF_CONV_SWITCH)),
        jf_form(JF_TEXT(Rec, name, "name")),
    };
    Obj missing("{\"any\":3}");
    Rec r = filled();
    // The present member any does not save the request: one missing required row refuses all of
    // it.
    EXPECT_EQ(cgi_fields_apply(missing.o, rows, &r), -1) << "a required member is missing";

    // A whole-form member that is missing or unreadable clears its field.
    Obj form("{\"level\":0,\"any\":\"x\"}");
    r = filled();
    // All three rows count: level is set to 0, the unreadable "x" switch clears any to 0, and the
    // missing name becomes "".
    EXPECT_EQ(cgi_fields_apply(form.o, rows, &r), 3);
    EXPECT_EQ(r.any, 0);
    EXPECT_STREQ(r.name, "");
}

TEST(Fields, ChannelStringsRebuildTheirMaskFromTheFirst32)
{
    std::string chans(64, '0');
    chans[0] = '1';
    chans[31] = '1';
    chans[40] = '1';
    Obj req("{\"chans\":\"" + chans + "xyz\"}");
    Rec r = filled();
    r.mask = 0xffffffffu;
    // The 67-character text counts as one changed member.
    ASSERT_EQ(cgi_fields_apply(req.o, kRows, &r), 1);
    EXPECT_EQ(std::string(r.chans), chans) << "cut to 64 characters";
    // Positions 0 and 31 give 0x80000001. Position 40 lies beyond the 32 bits the mask holds, and
    // the old all-ones mask is fully replaced.
    EXPECT_EQ(r.mask, 0x80000001u);
}

TEST(Fields, AnswerUsesOutgoingRowsInOrderAndReadsTextsInsideTheirField)
{
    const JsonField rows[] = {
        jf_out(JF_TEXT(Rec, name, "name")),
        jf_in(JF_ANY_INT(Rec, any, "any")),   // request only: not answered
        JF_ANY_INT(Rec, level, "level"),
    };
    Rec r = filled();
    memset(r.name, 'n', sizeof r.name);        // a full field, no NUL
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, rows, &r);
    // Rows are answered in table order, the in-only row is skipped, and the 8-byte name with no
    // NUL prints all 8 characters.
    EXPECT_STREQ(json_object_to_json_string(o), "{ \"name\": \"nnnnnnnn\", \"level\": 1 }");
    json_object_put(o);
}

// What a reply function wrote to the answer stream.
template <typename F>
std::string answer_of(F reply)
{
    // Points the CGI output at a temporary file for the duration of reply. ftell then gives the
    // number of bytes written, which are read back before the saved stream is restored.
    FILE *saved = cgiOut;
    cgiOut = tmpfile();
    reply();
    std::string text(static_cast<size_t>(ftell(cgiOut)), '\0');
    rewind(cgiOut);
    size_t n = fread(&text[0], 1, text.size(), cgiOut);
    text.resize(n);
    fclose(cgiOut);
    cgiOut = saved;
    return text;
}

TEST(Fields, ReplyAnswersTheRecordOrNothingWithoutIt)
{
    const JsonField rows[] = {jf_out(JF_ANY_INT(Rec, level, "level")), JF_TEXT(Rec, name, "name")};
    Rec r = filled();
    const std::string json = "Content-type: application/json\r\n\r\n";
    // With a record present, the answer is the JSON header followed by the outgoing and plain
    // rows.
    EXPECT_EQ(answer_of([&] { cgi_fields_reply(1, &r, JF_ROWS(rows), sizeof r, CGI_NO_ANSWER); }),
              json + "{ \"level\": 1, \"name\": \"old\" }");
    // No record: nothing, so that the handler's wait answers, or the error form asked for.
    EXPECT_EQ(answer_of([&] { cgi_fields_reply(0, &r, JF_ROWS(rows), sizeof r, CGI_NO_ANSWER); }), "");
    EXPECT_EQ(answer_of([&] { cgi_fields_reply(1, nullptr, JF_ROWS(rows), sizeof r, CGI_NO_ANSWER); }), "");
    EXPECT_EQ(answer_of([&] { cgi_fields_reply(0, &r, JF_ROWS(rows), sizeof r, CGI_JSON); }),
              json + "{status:\"CGI ERROR\"}");
}

// read zeroes the whole record before it applies the request. Members left out stay 0, and a
// refused or null request leaves the record zeroed, not as it was before.
TEST(Fields, ReadClearsTheRecordAndRefusesAMissingOrBadRequest)
{
    Rec r = filled();
    Obj good(R"({"level": 2})");
    EXPECT_EQ(cgi_fields_read(good.o, kRows, &r), 1);
    EXPECT_EQ(r.level, 2);
    EXPECT_EQ(r.any, 0) << "members the request leaves out stay cleared";
    EXPECT_STREQ(r.name, "");

    r = filled();
    Obj bad(R"({"level": 3, "any": 5})");
    EXPECT_EQ(cgi_fields_read(bad.o, kRows, &r), -1);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.any, 0) << "a refused request leaves a cleared record";
    r = filled();
    EXPECT_EQ(cgi_fields_read(nullptr, kRows, &r), -1);
    EXPECT_EQ(r.level, 0);
}

TEST(Fields, OneMemberAndOneRecordAnswers)
{
    const JsonField rows[] = {jf_out(JF_ANY_INT(Rec, level, "level")), jf_in(JF_TEXT(Rec, name, "name"))};
    Rec r = filled();
    const std::string json = "Content-type: application/json\r\n\r\n";
    // Only the outgoing row is answered; the in-only name is left out.
    EXPECT_EQ(answer_of([&] { cgi_fields_writeback(rows, &r); }), json + "{ \"level\": 1 }");
    EXPECT_EQ(answer_of([] { cgi_writeback_int("res", -1); }), json + "{ \"res\": -1 }");
    EXPECT_EQ(answer_of([] { cgi_writeback_member("list", json_object_new_array()); }), json + "{ \"list\": [ ] }");
}

TEST(SessionId, DigitsOnlyAndNewEachTime)
{
    char a[33], b[33];
    // The 33-byte buffers hold 32 digits and a NUL.
    ASSERT_EQ(cgi_make_session_id(a), 0);
    ASSERT_EQ(cgi_make_session_id(b), 0);
    EXPECT_EQ(strlen(a), 32u);
    EXPECT_EQ(strspn(a, "0123456789"), 32u);
    EXPECT_STRNE(a, b);
}

} // namespace
