// Stored PTZ settings: the page's PTZ speeds and the PTZ serial port.
#include <algorithm>

#include "ptz_fixture.h"

using namespace nvrtest;
using namespace ptztest;

namespace {

// Builds the record in stored member order: channel, then pan, tilt, zoom and focus speeds.
PtzSpeedRecord speed_record(int32_t chn, int32_t pan, int32_t tilt, int32_t zoom, int32_t focus)
{
    return PtzSpeedRecord{chn, pan, tilt, zoom, focus};
}

TEST_F(PtzTest, StoredSpeedsAreAnswered)
{
    // A negative focus speed is stored so that the answer shows it comes back as it is.
    PtzSpeedRecord s = speed_record(7, 1, 2, 3, -4);
    ASSERT_EQ(write_ptz_speed(CONFIG_DB_PATH, &s), 0);
    struct Case {
        std::string body;
        std::string answer;
    } cases[] = {
        {R"({"camId":7})", R"({ "pan_speed": 1, "tilt_speed": 2, "zoom_speed": 3, "foucs_speed": -4 })"},
        {R"({"camId":"63"})", R"({ "pan_speed": 0, "tilt_speed": 0, "zoom_speed": 0, "foucs_speed": 0 })"},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6053", c.body);
        EXPECT_EQ(r.out, json_answer(c.answer)) << c.body;
        EXPECT_TRUE(r.requests.empty());
    }
    // An out-of-range or missing channel, or a broken body, gets an empty output rather than an
    // error text.
    for (const char *body : {R"({"camId":64})", R"({"camId":-1})", "{}", "{"}) {
        CgiResult r = post("/6053", body);
        EXPECT_EQ(r.out, "") << body;
    }
    // Once the store cannot be read, the answer is the JSON error.
    break_store();
    EXPECT_EQ(post("/6053", R"({"camId":7})").out, kJsonError);
}

TEST_F(PtzTest, SpeedsAreStoredAndLoggedWithoutANotice)
{
    PtzSpeedRecord s = speed_record(7, 1, 2, 3, 4);
    ASSERT_EQ(write_ptz_speed(CONFIG_DB_PATH, &s), 0);
    struct Case {
        std::string body;
        PtzSpeedRecord stored;
    } cases[] = {
        {R"({"camId":7,"pan_speed":5,"tilt_speed":6,"zoom_speed":7,"foucs_speed":8})", speed_record(7, 5, 6, 7, 8)},
        // Members the request leaves out keep their stored values.
        {R"({"camId":7,"tilt_speed":9})", speed_record(7, 5, 9, 7, 8)},
        {R"({"camId":0,"foucs_speed":3})", speed_record(0, 0, 0, 0, 3)},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6054", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3485}) << c.body;
        // Only the log request is sent; the log's channel field is the channel plus one.
        expect_ptz_log(r.requests[0], 904, c.stored.chnid + 1);
        PtzSpeedRecord got;
        ASSERT_EQ(read_ptz_speed(CONFIG_DB_PATH, &got, c.stored.chnid), 0);
        // Records are compared as hex bytes, so any stray field shows in the failure message.
        EXPECT_EQ(hex(bytes_of(got)), hex(bytes_of(c.stored))) << c.body;
    }
    // These are refused with an empty output and neither store nor send anything.
    for (const char *body : {R"({"camId":64,"pan_speed":1})", R"({"pan_speed":1})", "{"}) {
        Trace before = trace();
        CgiResult r = post("/6054", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

TEST_F(PtzTest, SpeedsOnAStoreThatFailsAreNotReportedAsStored)
{
    // When the write fails, the text error is answered and no log is sent.
    break_store();
    CgiResult r = post("/6054", R"({"camId":7,"pan_speed":5})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

// The port record as stored: channel, baud rate, data bits, stop bits,
// parity, protocol, address, a zero word, connect type.
Bytes port_bytes(int32_t chn, std::initializer_list<int32_t> settings, int32_t connect)
{
    // The record is 36 bytes, or nine words: settings go from offset 4 in order, offset 28 stays
    // zero, and connect type sits at 32.
    Buf b(36);
    b.i32(0, chn).i32(32, connect);
    size_t off = 4;
    for (int32_t v : settings) {
        b.i32(off, v);
        off += 4;
    }
    return b.b;
}

// These values pass every range check; the refusal test below overrides one of them at a time.
const std::string kPortKeys =
    R"("connectType":1,"baudRate":9600,"dataBits":8,"stopBits":1,"parityType":2,"protocol":13,"address":3)";

TEST_F(PtzTest, SerialPortIsAnsweredForChannelsZeroToSeven)
{
    // The values are listed in stored order, with connect type last after the zero word.
    PtzPortRecord p = {7, 4800, 7, 2, 1, 5, 12, 0, 1};
    ASSERT_EQ(write_ptz_port(CONFIG_DB_PATH, &p), 0);
    CgiResult r = post("/6050", R"({"chnid":7})");
    EXPECT_EQ(r.out, json_answer(R"({ "camId": 7, "connectType": 1, "baudRate": 4800, "dataBits": 7, )"
                                 R"("stopBits": 2, "parityType": 1, "protocol": 5, "address": 12 })"));
    EXPECT_TRUE(r.requests.empty());
    // Channel 0 has no stored record and answers zeros for every setting.
    r = post("/6050", R"({"chnid":0})");
    EXPECT_EQ(r.out, json_answer(R"({ "camId": 0, "connectType": 0, "baudRate": 0, "dataBits": 0, )"
                                 R"("stopBits": 0, "parityType": 0, "protocol": 0, "address": 0 })"));
    // Only channels 0 to 7 are answered; 8 and -1 are refused, like a missing channel or a broken
    // body.
    for (const char *body : {R"({"chnid":8})", R"({"chnid":-1})", "{}", "{", ""})
        EXPECT_EQ(post("/6050", body).out, kJsonError) << body;
    break_store();
    EXPECT_EQ(post("/6050", R"({"chnid":7})").out, kJsonError);
}

TEST_F(PtzTest, SerialPortIsStoredForEveryListedChannel)
{
    // Entries are taken while both cnt and the array last, and entries that are not whole channels
    // from 0 to 63 are skipped: in the fifth case, "12" and 63 are stored, while -1, "x", null and
    // 1.5 are not.
    struct Case {
        std::string ids;
        int cnt;
        std::vector<int32_t> stored;
    } cases[] = {
        {"[0,70,3]", 3, {0, 3}},
        {"[5]", 1, {5}},
        {"[2,3]", 1, {2}},            // "cnt" ends the list
        {"[4,6]", 9, {4, 6}},         // so does the array
        {"[\"12\",63,-1,\"x\",null,1.5]", 6, {12, 63}},
        {"[]", 2, {}},
        {"[1]", 0, {}},
        {"[1]", -3, {}},
    };
    for (const Case &c : cases) {
        // The store's handles are closed before its file is removed, so each case starts from an
        // empty store.
        qxdb::close_all();
        unlink(root.path(CONFIG_DB_PATH).c_str());   // a fresh store for each case
        std::string body = R"({"cnt":)" + std::to_string(c.cnt) + R"(,"chnid":)" + c.ids + "," + kPortKeys + "}";
        CgiResult r = post("/6051", body);
        EXPECT_EQ(r.out, kOk) << body;
        // Each stored channel sends two requests, 1252 with the channel and then the operation
        // log.
        ASSERT_EQ(r.requests.size(), 2 * c.stored.size()) << body;
        for (size_t i = 0; i < c.stored.size(); i++) {
            EXPECT_EQ(r.requests[2 * i].code, 1252);
            EXPECT_EQ(r.requests[2 * i].payload, words({c.stored[i]})) << body;
            expect_ptz_log(r.requests[2 * i + 1], 904, c.stored[i] + 1);
        }
        // All 64 channels are read back: listed ones carry the posted settings and every other one
        // stays zero apart from its channel.
        for (int32_t chn = 0; chn < 64; chn++) {
            bool listed = std::find(c.stored.begin(), c.stored.end(), chn) != c.stored.end();
            PtzPortRecord got;
            ASSERT_EQ(read_ptz_port(CONFIG_DB_PATH, &got, chn), 0);
            // The listed record is in kPortKeys' values in stored order: baud rate 9600, data bits
            // 8, stop bits 1, parity 2, protocol 13, address 3, connect type 1.
            Bytes expect = listed ? port_bytes(chn, {9600, 8, 1, 2, 13, 3}, 1) : port_bytes(chn, {}, 0);
            EXPECT_EQ(hex(bytes_of(got)), hex(expect)) << body << " channel " << chn;
        }
    }
}

TEST_F(PtzTest, SerialPortRefusesInvalidSettingsWithoutAnyTrace)
{
    auto with = [](const std::string &member) {
        // Later members of the same name win in json-c.
        return R"({"cnt":1,"chnid":[2],)" + kPortKeys + "," + member + "}";
    };
    // These cases mark the limits: data bits 4 and 9, connect type 2 and -1, parity 3, protocol
    // 14, negative baud rate, stop bits and address, a channel that is not an array, a cnt that is
    // not a number, and a missing cnt, channel list or address.
    const std::vector<std::string> cases = {
        with(R"("dataBits":9)"),   with(R"("dataBits":4)"),     with(R"("connectType":2)"),
        with(R"("connectType":-1)"), with(R"("baudRate":-1)"),  with(R"("stopBits":-1)"),
        with(R"("parityType":3)"), with(R"("protocol":14)"),    with(R"("address":-1)"),
        with(R"("chnid":2)"),      with(R"("chnid":"2")"),      with(R"("cnt":"x")"),
        R"({"chnid":[2],)" + kPortKeys + "}",
        R"({"cnt":1,)" + kPortKeys + "}",
        R"({"cnt":1,"chnid":[2],"connectType":1,"baudRate":9600,"dataBits":8,"stopBits":1,"parityType":2,"protocol":13})",
        "{\"cnt\":1,",
        "",
    };
    expect_refused("/6051", cases);
    PtzPortRecord got;
    // Channel 2 is read back to confirm that no refused request stored anything.
    ASSERT_EQ(read_ptz_port(CONFIG_DB_PATH, &got, 2), 0);
    EXPECT_EQ(hex(bytes_of(got)), hex(port_bytes(2, {}, 0)));
}

TEST_F(PtzTest, SerialPortOnAStoreThatFailsIsNotReportedAsStored)
{
    break_store();
    CgiResult r = post("/6051", R"({"cnt":2,"chnid":[2,3],)" + kPortKeys + "}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
