// Log search ("/1002"), entry detail ("/1021"), export state ("/1022"),
// type catalogue ("/1015") and the translated texts behind them.
#include "system_fixture.h"

#include <set>

#include "outside/trans.h"

using namespace nvrtest;
using namespace systest;

namespace {

class LogSearchTest : public SystemTest {};

// The chnMask is read one character per bit, position i setting bit i, so this 64-character text
// gives bits 0, 2 and 63. The sub types are sent as given, with -5 as its 64-bit two's complement.
const char kSearch[] =
    R"({"language": "en", "mainType": 4, "subTypeArr": [10, -5, 205], "startTime": "2025-03-01 08:00:00",)"
    R"( "endTime": "2025-07-01 08:00:00", "curPageNum": 3,)"
    R"( "chnMask": "1010000000000000000000000000000000000000000000000000000000000001", "searchNoChn": 1})";

// A detail field holding every kind of byte, the high bit included.
Bytes detail_pattern()
{
    Bytes d(512, '\0');
    const char text[] = "Format disk 3 done";
    memcpy(&d[0], text, sizeof text - 1);
    // Bytes 32 to 511 are i*37+11 mod 256. Because 37 is odd, any 256 consecutive values of i give
    // every byte value once; for example i=32 gives 1195, that is 0xAB. Bytes 18 to 31 stay zero,
    // so the text ends there.
    for (int i = 32; i < 512; i++)
        d[i] = static_cast<char>(i * 37 + 11);
    return d;
}

std::vector<std::string> keys_of(json_object *o)
{
    std::vector<std::string> keys;
    // Keys come out in json-c's insertion order, so comparing these lists also checks the order of
    // the answer's keys.
    json_object_object_foreach(o, k, v)
    {
        (void)v;
        keys.push_back(k);
    }
    return keys;
}

std::string str(json_object *o, const char *key)
{
    json_object *v = nullptr;
    // "<absent>" (and -999999 in num) can match no expected value, so a missing key fails the
    // check.
    return json_object_object_get_ex(o, key, &v) ? json_object_get_string(v) : "<absent>";
}

int64_t num(json_object *o, const char *key)
{
    json_object *v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? json_object_get_int64(v) : -999999;
}

TEST_F(LogSearchTest, TheQueryRecordAndTheAnsweredPage)
{
    Entry format;
    format.main_type = 4;
    format.sub_type = 207;
    format.time = kJul1_0800 + 61;
    format.param = 900;
    format.remote = 1;
    format.chn = 3;
    format.ip = "::ffff:192.168.1.20";
    format.user = "admin";
    format.size = 76;
    format.detail = detail_pattern();
    Entry login;
    login.main_type = 4;
    login.sub_type = 0x100000000LL + 201;   // only the low 32 bits are shown
    login.time = kMar1_0800;
    login.param = 913;
    login.user = std::string(64, 'u');      // fills its field: no terminator
    daemon.reply(3495, search_page(57, 2, {format, login}));

    CgiResult r = post("/1002", kSearch);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3495}));
    Buf q(840);
    q.i32(0, kMar1_0800).i32(4, kJul1_0800).i32(8, 4);
    q.u64(16, 10).u64(24, static_cast<uint64_t>(int64_t{-5})).u64(32, 205);
    // The sub-type count of 3 goes at 816 and the chnMask bits at 824.
    q.i32(816, 3).i32(820, 3).u64(824, (1ull << 0) | (1ull << 2) | (1ull << 63)).i32(832, 1);
    EXPECT_EQ(hex(r.requests[0].payload), hex(q.b));

    json_object *a = parse_answer(r);
    ASSERT_NE(a, nullptr) << r.out;
    // count and num come from the reply's two counts, while curPageNum is echoed from the request.
    EXPECT_EQ(keys_of(a), (std::vector<std::string>{"count", "num", "curPageNum", "log"}));
    EXPECT_EQ(num(a, "count"), 57);
    EXPECT_EQ(num(a, "num"), 2);
    EXPECT_EQ(num(a, "curPageNum"), 3);
    json_object *log = json_object_object_get(a, "log");
    ASSERT_EQ(json_object_array_length(log), 2u);
    json_object *e0 = json_object_array_get_idx(log, 0);
    EXPECT_EQ(keys_of(e0), (std::vector<std::string>{"no", "mainTypeValue", "mainType", "subTypeValue", "subType",
                                                      "pts", "ptc", "parameterValue", "parameter", "remote", "chanNo",
                                                      "disk", "size", "detail", "detail2", "ip", "user"}));
    // "no" is the entry's index on the page, starting at 0.
    EXPECT_EQ(num(e0, "no"), 0);
    EXPECT_EQ(num(e0, "mainTypeValue"), 4);
    EXPECT_EQ(str(e0, "mainType"), "Operation");
    EXPECT_EQ(num(e0, "subTypeValue"), 207);
    EXPECT_EQ(str(e0, "subType"), "Format disk");
    EXPECT_EQ(num(e0, "pts"), kJul1_0800 + 61);
    EXPECT_EQ(str(e0, "ptc"), "2025-07-01 08:01:01");   // summer time
    EXPECT_EQ(num(e0, "parameterValue"), 900);
    // Parameter 900 has an empty text in the search answer, while 913 below reads "General
    // settings"; the CSV export writes N/A instead.
    EXPECT_EQ(str(e0, "parameter"), "");
    EXPECT_EQ(num(e0, "remote"), 1);
    EXPECT_EQ(num(e0, "chanNo"), 3);
    EXPECT_EQ(num(e0, "disk"), 1);
    EXPECT_EQ(num(e0, "size"), 76);
    // The text stops at the first zero byte of detail_pattern, at offset 18.
    EXPECT_EQ(str(e0, "detail"), "Format disk 3 done");
    EXPECT_EQ(str(e0, "ip"), "192.168.1.20");
    EXPECT_EQ(str(e0, "user"), "admin");
    json_object *words = json_object_object_get(e0, "detail2");
    // 512 detail bytes give 128 words of 4 bytes each.
    ASSERT_EQ(json_object_array_length(words), 128u);
    // Most significant byte first: "Form" = 0x466F726D.
    EXPECT_EQ(json_object_get_int64(json_object_array_get_idx(words, 0)), 0x466F726D);

    json_object *e1 = json_object_array_get_idx(log, 1);
    EXPECT_EQ(num(e1, "no"), 1);
    // 0x100000000+201 loses its high bits, leaving 201.
    EXPECT_EQ(num(e1, "subTypeValue"), 201);
    EXPECT_EQ(str(e1, "subType"), "Login");
    EXPECT_EQ(str(e1, "ptc"), "2025-03-01 08:00:00");   // winter time
    EXPECT_EQ(str(e1, "parameter"), "General settings");
    EXPECT_EQ(num(e1, "disk"), 0);
    EXPECT_EQ(str(e1, "user"), std::string(64, 'u'));
    json_object_put(a);
}

TEST_F(LogSearchTest, RefusedQueriesSendNothing)
{
    // Refused: unreadable bodies, main types 0 and 65, sub type 9, an empty or non-array sub-type
    // list, a missing language, start time or page, a time that is not a date, and the "T" form.
    const char *bad[] = {
        "",
        "{",
        "[1]",
        R"({"language":"en","mainType":0,"subTypeArr":[10],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":65,"subTypeArr":[10],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":4,"subTypeArr":[9],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":4,"subTypeArr":[],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":4,"subTypeArr":10,"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"mainType":4,"subTypeArr":[10],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":4,"subTypeArr":[10],"endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00"})",
        R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"yesterday","endTime":"2025-03-01 09:00:00","curPageNum":1})",
        R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"2025-03-01T08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
    };
    for (const char *body : bad) {
        CgiResult r = post("/1002", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(r.requests.empty()) << body;
    }
    // The limits themselves pass.
    daemon.reply(3495, search_page(0, 0, {}));
    // Main types 1 and 64 are the accepted ends of the range, and a null among the sub types is
    // not refused.
    for (const char *ok : {
             R"({"language":"en","mainType":64,"subTypeArr":[10],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
             R"({"language":"en","mainType":1,"subTypeArr":[600, null, 601],"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})",
         }) {
        CgiResult r = post("/1002", ok);
        EXPECT_EQ(r.out, json_answer(R"({ "count": 0, "num": 0, "curPageNum": 1, "log": [ ] })")) << ok;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3495}));
    }
}

TEST_F(LogSearchTest, SubTypesStopAtTheRecordsHundred)
{
    // 150 sub types: 10 followed by 101 to 249.
    std::string subs = "[10";
    for (int i = 1; i < 150; i++)
        subs += "," + std::to_string(100 + i);
    subs += "]";
    daemon.reply(3495, search_page(0, 0, {}));
    CgiResult r = post("/1002", R"({"language":"en","mainType":4,"subTypeArr":)" + subs +
                                    R"(,"startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3495}));
    const Bytes &p = r.requests[0].payload;
    EXPECT_EQ(word_at(p, 816), 100);
    // Index 99 holds 100+99.
    EXPECT_EQ(word64_at(p, 16 + 8 * 99), 199);
    // If the 101st value had been written, it would overwrite the count at 816 and the page word
    // at 820, which stays 1.
    EXPECT_EQ(word_at(p, 820), 1);   // the fields after the array are intact
}

TEST_F(LogSearchTest, PageRepliesOfEveryShape)
{
    Entry e;
    e.sub_type = 201;
    e.user = "bob";
    const struct {
        const char *what;
        Bytes reply;
        std::string answer_start;
        size_t entries;
    } cases[] = {
        {"empty", "", "ERROR", 0},
        {"one byte short", search_page(1, 1, {e}).substr(0, 67207), "ERROR", 0},
        {"count above the page", search_page(300, 150, std::vector<Entry>(100, e)), "{ \"count\": 300, \"num\": 100,", 100},
        {"negative count", search_page(5, -3, {e}), "{ \"count\": 5, \"num\": 0,", 0},
        {"longer than a page", search_page(1, 1, {e}) + Bytes(500, 'x'), "{ \"count\": 1, \"num\": 1,", 1},
    };
    for (const auto &c : cases) {
        daemon.reply(3495, c.reply);
        CgiResult r = post("/1002", kSearch);
        // The header stays JSON even when the body is ERROR.
        ASSERT_EQ(r.header, "Content-type: application/json\r\n") << c.what;
        EXPECT_EQ(r.body.substr(0, c.answer_start.size()), c.answer_start) << c.what;
        if (c.answer_start != "ERROR") {
            json_object *a = parse_answer(r);
            ASSERT_NE(a, nullptr) << c.what;
            EXPECT_EQ(json_object_array_length(json_object_object_get(a, "log")), c.entries) << c.what;
            json_object_put(a);
        }
    }
    // No reply at all gives the JSON error.
    daemon.on(3495, {});
    EXPECT_EQ(post("/1002", kSearch).out, kJsonError);
}

TEST_F(LogSearchTest, AddressesAsShown)
{
    // ::ffff: is stripped only before a dotted address. A zone is dropped from other IPv6
    // addresses, but is kept once the mapped form has been stripped.
    const struct {
        std::string stored, shown;
    } cases[] = {
        {"::ffff:10.0.0.7", "10.0.0.7"},
        {"fe80::1%eth0", "fe80::1"},
        {"2001:db8::5", "2001:db8::5"},
        {"192.168.1.2", "192.168.1.2"},
        {"::ffff:abcd", "::ffff:abcd"},                  // mapped form without a dotted address
        {"::ffff:1.2.3.4%eth1", "1.2.3.4%eth1"},         // the mapped form is tried first
        {"", ""},
        {std::string(46, '9'), std::string(46, '9')},   // a full field ends at the field
    };
    std::vector<Entry> entries;
    for (const auto &c : cases) {
        Entry e;
        e.ip = c.stored;
        entries.push_back(e);
    }
    // The last address fills its field and runs on into the user name.
    entries.back().user = "zz";
    // 46 characters fill the whole address field and leave no terminator in it; reading stops at
    // the field's end, so "zz" is not appended.
    daemon.reply(3495, search_page(8, 8, entries));
    json_object *a = parse_answer(post("/1002", kSearch));
    ASSERT_NE(a, nullptr);
    json_object *log = json_object_object_get(a, "log");
    ASSERT_EQ(json_object_array_length(log), 8u);
    for (size_t i = 0; i < 8; i++) {
        EXPECT_EQ(str(json_object_array_get_idx(log, i), "ip"), cases[i].shown) << cases[i].stored;
    }
    json_object_put(a);
}

TEST_F(LogSearchTest, DetailBytesSurviveASearchAndADetailRequest)
{
    Entry e;
    e.main_type = 32;
    e.sub_type = 406;
    e.time = kMar1_0800;
    e.param = 914;
    e.remote = 0;
    e.chn = 0;
    e.ip = "fe80::1%eth0";
    e.user = "system";
    e.size = 512;
    e.detail = detail_pattern();
    daemon.reply(3495, search_page(1, 1, {e}));
    json_object *a = parse_answer(post("/1002", kSearch));
    ASSERT_NE(a, nullptr);
    json_object *entry = json_object_array_get_idx(json_object_object_get(a, "log"), 0);
    // The whole entry, detail2 words included, is posted back as the search showed it.
    std::string back = json_object_to_json_string(entry);
    json_object_put(a);

    // The reply is keyed by request code 3488, written as reply code 8488 minus 5000.
    daemon.reply(8488 - 5000, "Exception: IP address conflict (detail)");
    CgiResult r = post("/1021", back);
    EXPECT_EQ(r.out, text_answer("Exception: IP address conflict (detail)"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3488}));
    Entry want = e;
    want.ip = "fe80::1";   // the address as it was shown
    // The bytes differ from the stored entry only in the address, which lost its zone when shown.
    EXPECT_EQ(hex(r.requests[0].payload), hex(entry_bytes(want)));
}

TEST_F(LogSearchTest, DetailRequestsOfEveryShape)
{
    // Unsigned forms of the numbers rebuild the same bytes; a sub type is
    // sign-extended; texts are cut to their fields.
    daemon.reply(3488, "text");
    // subTypeValue -2 is sign-extended to 64 bits. detail2 words are written big-endian:
    // 4294967295 gives ff ff ff ff, -2 gives ff ff ff fe, null gives 0, and 16909060 (0x01020304)
    // gives 01 02 03 04. The 60-character ip is cut to 45 and the 80-character user to 63, leaving
    // a terminator in each field.
    CgiResult r = post("/1021", R"({"mainTypeValue": 4, "subTypeValue": -2, "pts": 5, "parameterValue": 900,)"
                                R"( "remote": 1, "chanNo": 2, "size": 8, "detail2": [4294967295, -2, null, 16909060],)"
                                R"( "ip": ")" + std::string(60, '1') + R"(", "user": ")" + std::string(80, 'n') + "\"}");
    EXPECT_EQ(r.out, text_answer("text"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3488}));
    Entry want;
    want.main_type = 4;
    want.sub_type = -2;
    want.time = 5;
    want.param = 900;
    want.remote = 1;
    want.chn = 2;
    want.size = 8;
    want.ip = std::string(45, '1');
    want.user = std::string(63, 'n');
    // Sixteen bytes are rebuilt even though size says 8: all four words given are written.
    want.detail = Bytes("\xff\xff\xff\xff\xff\xff\xff\xfe\0\0\0\0\x01\x02\x03\x04", 16);
    EXPECT_EQ(hex(r.requests[0].payload), hex(entry_bytes(want)));

    // More than 128 numbers: the rest are not read.
    std::string many = "[";
    for (int i = 0; i < 300; i++)
        many += (i ? "," : "") + std::to_string(i);
    many += "]";
    r = post("/1021", R"({"size": 0, "detail2": )" + many + "}");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3488}));
    // Detail word 127 sits at 152+4*127. word_at reads host order, so the big-endian 127 shows
    // byte-swapped; 128 words end at 664, and the payload stays 672 bytes.
    EXPECT_EQ(word_at(r.requests[0].payload, 152 + 4 * 127), static_cast<int32_t>(__builtin_bswap32(127)));
    EXPECT_EQ(r.requests[0].payload.size(), 672u);

    // A size over 512 or below 0, or an unreadable body, gives an empty answer and sends no
    // request.
    for (const char *nothing : {"", "{", R"({"size": 513})", R"({"size": -1})"}) {
        CgiResult n = post("/1021", nothing);
        EXPECT_EQ(n.out, "") << nothing;
        EXPECT_TRUE(n.requests.empty()) << nothing;
    }
    // A reply text that fills its payload is read to the payload's end.
    daemon.reply(3488, Bytes("abc\0def", 7));
    // The text ends at its first zero byte; "full" has none and is read to the payload's end.
    EXPECT_EQ(post("/1021", "{}").out, text_answer("abc"));
    daemon.reply(3488, "full");
    EXPECT_EQ(post("/1021", "{}").out, text_answer("full"));
    // With no reply, the answer is the text error.
    daemon.on(3488, {});
    EXPECT_EQ(post("/1021", "{}").out, kTextError);
}

TEST_F(LogSearchTest, ExportStateFollowsTheMarker)
{
    // "/1022" answers only from whether the marker file exists.
    EXPECT_EQ(get("/1022").out, text_answer("NO"));
    root.mkdirs("/tmp/log");
    root.write_file("/tmp/log/log_web", "");
    EXPECT_EQ(get("/1022").out, text_answer("OK"));
}

std::vector<int> range(int from, int to, std::set<int> skip = {})
{
    // Both ends are included, and values in skip are left out.
    std::vector<int> v;
    for (int k = from; k <= to; k++)
        if (!skip.count(k))
            v.push_back(k);
    return v;
}

std::vector<int> cat(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(LogSearchTest, TypeCatalogueLists)
{
    // oem_type 90 adds Event sub types 15 and 16, which the other value skips.
    for (int oem : {0, 90}) {
        set_param_int(CONFIG_DB_PATH, "oem_type", oem);
        qxdb::close_all();
        CgiResult r = post("/1015", R"({"lan": "en"})");
        json_object *a = parse_answer(r);
        ASSERT_NE(a, nullptr) << r.out;
        EXPECT_EQ(keys_of(a), (std::vector<std::string>{"mainType", "subType"}));
        json_object *mains = json_object_object_get(a, "mainType");
        // Main type 16 is not listed.
        EXPECT_EQ(json_object_to_json_string(mains),
                  std::string(R"([ { "key": 1, "name": "All" }, { "key": 2, "name": "Event" }, )"
                              R"({ "key": 4, "name": "Operation" }, { "key": 8, "name": "Information" }, )"
                              R"({ "key": 32, "name": "Exception" }, { "key": 64, "name": "Debug" } ])"));
        std::set<int> event_skip = {31, 32};
        if (oem != 90)
            event_skip.insert({15, 16});
        // Expected sub-type keys for each main type, in list order: All, Event, Operation,
        // Information, Exception, Debug. Each list starts with 10; Event skips 37 as well.
        const std::vector<int> want[] = {
            {10},
            cat(cat({10}, range(11, 36, event_skip)), range(38, 41)),
            cat(cat({10}, range(101, 143)), range(200, 225)),
            cat({10}, range(500, 519, {507, 508, 509, 510})),
            cat({10}, range(400, 411, {408})),
            cat({10}, range(600, 603)),
        };
        json_object *subs = json_object_object_get(a, "subType");
        ASSERT_EQ(json_object_array_length(subs), 6u);
        for (size_t m = 0; m < 6; m++) {
            json_object *list = json_object_array_get_idx(subs, m);
            std::vector<int> keys;
            for (size_t i = 0; i < json_object_array_length(list); i++)
                keys.push_back(static_cast<int>(num(json_object_array_get_idx(list, i), "key")));
            EXPECT_EQ(keys, want[m]) << "main " << m << " oem " << oem;
        }
        json_object *ops = json_object_array_get_idx(subs, 2);
        EXPECT_EQ(json_object_to_json_string(json_object_array_get_idx(ops, 0)),
                  std::string(R"({ "key": 10, "name": "All" })"));
        // Index 0 is 10 and 1 to 43 are 101 to 143, so 200 sits at 44 and 203 at 1+43+3 = 47.
        EXPECT_EQ(str(json_object_array_get_idx(ops, 1 + 43 + 3), "name"), "Upgrade");   // 203
        EXPECT_TRUE(r.requests.empty());
        json_object_put(a);
    }
    // Any language without texts of its own gets the English ones.
    for (const char *lan : {R"({"lan": "xx"})", R"({"lan": "../../etc/passwd"})", "{}"}) {
        json_object *a = parse_answer(post("/1015", lan));
        ASSERT_NE(a, nullptr) << lan;
        EXPECT_EQ(str(json_object_array_get_idx(json_object_object_get(a, "mainType"), 1), "name"), "Event");
        json_object_put(a);
    }
    root.write_file("/opt/app/trans/de.txt", "2=Ereignis\n");
    json_object *de = parse_answer(post("/1015", R"({"lan": "de"})"));
    ASSERT_NE(de, nullptr);
    json_object *mains = json_object_object_get(de, "mainType");
    EXPECT_EQ(str(json_object_array_get_idx(mains, 1), "name"), "Ereignis");
    // A language file that lacks a key gives an empty text for it, not the English one.
    EXPECT_EQ(str(json_object_array_get_idx(mains, 2), "name"), "");   // not in that file
    json_object_put(de);
    // A body that is not a JSON object gives the JSON error.
    for (const char *bad : {"", "{", "lan=en"})
        EXPECT_EQ(post("/1015", bad).out, kJsonError) << bad;
}

TEST_F(LogSearchTest, TranslationFiles)
{
    // Covers comment and empty lines, CRLF ends, a negative key, key 7 twice (the first wins), a
    // space before the key (accepted), a space before "=" (key 9 not found), an empty value, UTF-8
    // text and a last line without a line end.
    root.write_file("/opt/app/trans/t1.txt",
                    "# comment\r\n\r\n1=one\r\n-1=minus\n7=first\n7=second\n 8=spaced key\n9 =no\n10=\n"
                    "11=caf\xc3\xa9 \xc3\xa9t\xc3\xa9\n12=line without end");
    ASSERT_EQ(trans_init("t1"), 0);
    const struct {
        int key;
        int size;
        int rc;
        std::string text;
    } cases[] = {
        {1, 128, 0, "one"},           {-1, 128, 0, "minus"},     {7, 128, 0, "first"},
        {8, 128, 0, "spaced key"},    {9, 128, -1, ""},          {10, 128, 0, ""},
        {11, 128, 0, "caf\xc3\xa9 \xc3\xa9t\xc3\xa9"},
        {11, 5, 0, "caf"},            // never half a character
        {11, 6, 0, "caf\xc3\xa9"},
        {12, 128, 0, "line without end"}, {13, 128, -1, ""},
    };
    for (const auto &c : cases) {
        char buf[128];
        // Filled with 'x' so each case shows that a terminated string is written, even an empty
        // one for a missing key.
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(trans_get_value(c.key, buf, c.size), c.rc) << c.key;
        // For key 11 with size 5, "caf" plus the first byte of "é" and a terminator would fit, but
        // only "caf" is kept; size 6 holds all 5 bytes and the terminator.
        EXPECT_EQ(std::string(buf), c.text) << c.key << " size " << c.size;
    }
    trans_deinit();
    char buf[8] = "x";
    // After trans_deinit, lookups fail and leave the buffer empty.
    EXPECT_EQ(trans_get_value(1, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");

    // en.txt is removed, so neither the named file nor the English one exists and trans_init
    // fails.
    unlink(root.path("/opt/app/trans/en.txt").c_str());
    EXPECT_EQ(trans_init("none"), -1);
    EXPECT_EQ(trans_get_value(1, buf, sizeof buf), -1);
    trans_deinit();
}

} // namespace
