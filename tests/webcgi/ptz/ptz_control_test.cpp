// Moving PTZ cameras: commands, presets, preset calls, zoom and the
// camera's own PTZ speed.
#include "ptz_fixture.h"

using namespace nvrtest;
using namespace ptztest;

namespace {

// The PTZ command record of 1251 / 1253.
Buf command(int32_t chn, int32_t action, int32_t preset, std::initializer_list<int32_t> speeds, int32_t fisheye,
            int32_t stream, const std::string &name = "")
{
    // 72-byte record: channel, action and preset at 0, 4 and 8; up to four speeds from 12 in pan,
    // tilt, zoom, focus order; a 32-byte name slot at 32; fisheye at 64 and stream at 68.
    Buf b(72);
    b.i32(0, chn).i32(4, action).i32(8, preset).text(32, name).i32(64, fisheye).i32(68, stream);
    // Speeds not given stay zero, so {6} fills only the pan word.
    size_t off = 12;
    for (int32_t s : speeds) {
        b.i32(off, s);
        off += 4;
    }
    return b;
}

TEST_F(PtzTest, CommandMovesThenSetsTheCameraSpeedAndLogs)
{
    // The camera confirms the speed setting with status 0 in every case.
    daemon.reply_status(3226, 0);
    struct Case {
        std::string body;
        std::vector<Bytes> moves;
        std::string speed;   // the camera's speed text
    } cases[] = {
        {R"({"channelId":2,"action":3,"panSpeed":1,"tiltSpeed":2,"zoomSpeed":3,"focusSpeed":4,"fisheyeType":1,"streamId":2})",
         {command(2, 3, 0, {1, 2, 3, 4}, 1, 2).b}, "0"},
        {R"({"channelId":2,"action":3,"panSpeed":0})", {command(2, 3, 0, {0}, 0, 0).b}, "1"},
        {R"({"channelId":"31","action":3,"panSpeed":5})", {command(31, 3, 0, {5}, 0, 0).b}, "4"},
        {R"({"channelId":0,"action":3,"panSpeed":-3})", {command(0, 3, 0, {-3}, 0, 0).b}, "1"},
        // A move with auto focus is followed by the focus command.
        {R"({"channelId":1,"action":21,"panSpeed":6,"isAutoFocus":1})",
         {command(1, 21, 0, {6}, 0, 0).b, command(1, 12, 0, {6}, 0, 0).b}, "5"},
        {R"({"channelId":1,"action":21,"panSpeed":6,"isAutoFocus":0})", {command(1, 21, 0, {6}, 0, 0).b}, "5"},
        {R"({"channelId":1,"action":20,"panSpeed":6,"isAutoFocus":1})", {command(1, 20, 0, {6}, 0, 0).b}, "5"},
        // A preset number and a name are not part of a move.
        {R"({"channelId":1,"action":22,"presetId":9,"name":"x","panSpeed":2})", {command(1, 22, 0, {2}, 0, 0).b}, "1"},
    };
    // The speed text is panSpeed minus one, and zero or negative speeds become "1": 1 gives "0", 5
    // gives "4" and -3 gives "1".
    for (const Case &c : cases) {
        CgiResult r = post("/5000", c.body);
        // The camera's confirmation is answered with nothing at all.
        EXPECT_EQ(r.out, "") << c.body;
        // The moves come first, then the 3226 speed setting, then the 3485 log, so two more
        // requests than moves.
        ASSERT_EQ(r.requests.size(), c.moves.size() + 2) << c.body;
        for (size_t i = 0; i < c.moves.size(); i++) {
            EXPECT_EQ(r.requests[i].code, 1251);
            EXPECT_EQ(hex(r.requests[i].payload), hex(c.moves[i])) << c.body;
        }
        const DaemonMsg &speed = r.requests[c.moves.size()];
        EXPECT_EQ(speed.code, 3226);
        // The channel is read back from the first expected record, so the string "31" is checked
        // as the number 31.
        int32_t chn = word_at(c.moves[0], 0);
        EXPECT_EQ(hex(speed.payload), hex(ipc_param(chn, "ptzspeed", c.speed))) << c.body;
        // The log's last value is the channel plus one.
        expect_ptz_log(r.requests.back(), 900, chn + 1);
    }
}

TEST_F(PtzTest, CommandWithoutCameraAnswerIsTheTextError)
{
    // No 3226 reply is set: the move and the log are still sent, but the answer is the text error.
    CgiResult r = post("/5000", R"({"channelId":4,"action":3,"panSpeed":2})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1251, 3226, 3485}));
}

TEST_F(PtzTest, CommandAndPresetRefuseBadRequestsWithoutAnyTrace)
{
    const std::string speeds = R"("panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1)";
    const std::vector<std::string> cases = {
        R"({"channelId":32,"action":3})",     // max_cameras defaults to 32
        R"({"channelId":-1,"action":3})",
        R"({"channelId":"abc","action":3})",
        R"({"channelId":1.5,"action":3})",
        R"({"action":3})",
        R"({"channelId":1})",
        R"({"channelId":1,"action":-1})",
        R"({"channelId":1,"action":[]})",
        "{\"channelId\":1,",
        "[1]",
        "",
    };
    for (const std::string &body : cases) {
        for (const char *path : {"/5000", "/5001"}) {
            std::string b = body;
            // For /5001 the body gets presetId 1 and all four speeds appended, so it fails only on
            // its channel or action.
            if (std::string(path) == "/5001" && b.size() > 1 && b.back() == '}')
                b = b.substr(0, b.size() - 1) + R"(,"presetId":1,)" + speeds + "}";
            Trace before = trace();
            CgiResult r = post(path, b);
            EXPECT_EQ(r.out, "") << path << " " << b;
            EXPECT_TRUE(no_trace(before, r)) << path << " " << b;
        }
    }
    // Preset 301 is refused while 300 is accepted. A negative or missing preset, a negative tilt
    // speed and a missing focus speed are refused too.
    const std::vector<std::string> preset_cases = {
        R"({"channelId":1,"action":22,"presetId":301,)" + speeds + "}",
        R"({"channelId":1,"action":22,"presetId":-1,)" + speeds + "}",
        R"({"channelId":1,"action":22,)" + speeds + "}",
        R"({"channelId":1,"action":22,"presetId":1,"panSpeed":1,"tiltSpeed":-1,"zoomSpeed":1,"focusSpeed":1})",
        R"({"channelId":1,"action":22,"presetId":1,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1})",
    };
    expect_refused("/5001", preset_cases);
}

TEST_F(PtzTest, ChannelLimitFollowsTheNumberOfCameras)
{
    daemon.reply_status(3226, 0);
    // With 16 cameras, channel 16 is the first refused and channel 15 still passes.
    ASSERT_EQ(set_param_int(CONFIG_DB_PATH, "max_cameras", 16), 0);
    qxdb::close_all();
    EXPECT_TRUE(post("/5000", R"({"channelId":16,"action":1})").requests.empty());
    EXPECT_EQ(codes_of(post("/5000", R"({"channelId":15,"action":1})").requests),
              (std::vector<int32_t>{1251, 3226, 3485}));
    // A stored count beyond the recorder's channels does not open channel 64.
    ASSERT_EQ(set_param_int(CONFIG_DB_PATH, "max_cameras", 128), 0);
    qxdb::close_all();
    EXPECT_TRUE(post("/5000", R"({"channelId":64,"action":1})").requests.empty());
    // Channel 63 stays usable with the stored count of 128.
    EXPECT_EQ(post("/5001", R"({"channelId":63,"action":1,"presetId":1,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})").out,
              kOk);
}

TEST_F(PtzTest, PresetOperationSendsTheRecordAndAnswers)
{
    const std::string speeds = R"("panSpeed":1,"tiltSpeed":2,"zoomSpeed":3,"focusSpeed":4)";
    const std::string long_name(40, 'n');
    struct Case {
        std::string body;
        Bytes record;
    } cases[] = {
        // Setting a preset takes its name, at most 30 characters.
        {R"({"channelId":3,"action":22,"presetId":300,"name":")" + long_name + R"(",)" + speeds + "}",
         command(3, 22, 300, {1, 2, 3, 4}, 0, 0, long_name.substr(0, 30)).b},
        {R"({"channelId":3,"action":22,"presetId":0,"name":"gate","fisheyeType":2,"streamId":1,)" + speeds + "}",
         command(3, 22, 0, {1, 2, 3, 4}, 2, 1, "gate").b},
        // Other operations carry no name.
        {R"({"channelId":3,"action":23,"presetId":5,"name":"gate",)" + speeds + "}",
         command(3, 23, 5, {1, 2, 3, 4}, 0, 0).b},
        {R"({"channelId":3,"action":24,"presetId":5,"fisheyeType":1,"streamId":2,)" + speeds + "}",
         command(3, 24, 5, {1, 2, 3, 4}, 1, 2).b},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/5001", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        // fisheyeType 2 on a preset set, and action 24 with fisheyeType 1, send nothing to the
        // camera. Only the 1253 record and the log go out.
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1253, 3485})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
        // Presets log 904 instead of 900, with channel 3 logged as 4.
        expect_ptz_log(r.requests[1], 904, 4);
    }
}

TEST_F(PtzTest, FisheyePresetIsAlsoStoredInTheCamera)
{
    const std::string body =
        R"({"channelId":6,"action":22,"presetId":7,"name":"door","fisheyeType":1,"streamId":2,)"
        R"("panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})";
    daemon.reply_status(3226, 0);
    CgiResult r = post("/5001", body);
    // When the camera confirms, the answer is empty, as for /5000, not kOk.
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1253, 3226, 3485}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(command(6, 22, 7, {1, 1, 1, 1}, 1, 2, "door").b));
    // The camera's copy is an ipc_param under ipncptz=setfishpreset with the value "2:7:door".
    EXPECT_EQ(hex(r.requests[1].payload), hex(ipc_param(6, "ipncptz=setfishpreset", "2:7:door")));
    expect_ptz_log(r.requests[2], 904, 7);

    // The camera's copy of a name keeps 31 characters, the command 30.
    const std::string name(50, 'q');
    r = post("/5001", R"({"channelId":6,"action":22,"presetId":7,"name":")" + name +
                          R"(","fisheyeType":1,"streamId":2,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1253, 3226, 3485}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(command(6, 22, 7, {1, 1, 1, 1}, 1, 2, name.substr(0, 30)).b));
    EXPECT_EQ(hex(r.requests[1].payload), hex(ipc_param(6, "ipncptz=setfishpreset", "2:7:" + name.substr(0, 31))));
}

TEST_F(PtzTest, FisheyePresetWithoutCameraAnswerIsTheTextError)
{
    CgiResult r = post("/5001", R"({"channelId":6,"action":22,"presetId":7,"name":"door","fisheyeType":1,"streamId":2,)"
                                R"("panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})");
    // Without the camera's 3226 reply all three requests still go out, and the answer is the text
    // error.
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1253, 3226, 3485}));
}

TEST_F(PtzTest, PresetCallAndZoomAreSentWithoutWaiting)
{
    struct Case {
        const char *path;
        std::string body;
        int32_t code;
        Bytes payload;
        int32_t log_chn;
    } cases[] = {
        {"/5006", R"({"channelId":9,"action":44})", 1266, words({9, 44}), 10},
        {"/5006", R"({"channelId":"63"})", 1266, words({63, 0}), 64},
        {"/5007", R"({"camId":2,"Zoom":-1,"ZoomSpeed":5})", 1267, words({2, -1, 5}), 3},
        {"/5007", R"({"camId":0,"Zoom":1})", 1267, words({0, 1, 0}), 1},
    };
    // No daemon reply is set, yet the answer is kOk. A missing action or ZoomSpeed is sent as 0,
    // and the log value is the channel plus one, 63 giving 64.
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{c.code, 3485})) << c.body;
        EXPECT_EQ(r.requests[0].payload, c.payload) << c.body;
        expect_ptz_log(r.requests[1], 900, c.log_chn);
    }
    // Channel 64, a missing channel and a truncated body are refused.
    expect_refused("/5006", {R"({"channelId":64,"action":1})", R"({"action":1})", "{"});
    expect_refused("/5007", {R"({"camId":-1,"Zoom":1})", R"({"Zoom":1})", "x"});
}

TEST_F(PtzTest, CameraSpeedIsSentAsTheCameraCountsIt)
{
    daemon.reply_status(3226, 0);
    struct Case {
        int32_t speed;
        const char *text;
    } cases[] = {{1, "0"}, {0, "1"}, {5, "4"}, {-7, "1"}, {100, "99"}};
    // The text is the speed minus one, with zero or less sent as "1": 100 gives "99" and -7 gives
    // "1".
    for (const Case &c : cases) {
        CgiResult r = post("/5008", R"({"chn":4,"Speed":)" + std::to_string(c.speed) + "}");
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3226, 3485}));
        EXPECT_EQ(hex(r.requests[0].payload), hex(ipc_param(4, "ptzspeed", c.text))) << c.speed;
        // Logged as 904 with channel 4 written as 5.
        expect_ptz_log(r.requests[1], 904, 5);
    }
}

TEST_F(PtzTest, CameraSpeedWithoutAnswerOrChannel)
{
    // Without a 3226 reply the answer is the text error, and the log is still sent.
    CgiResult r = post("/5008", R"({"chn":4,"Speed":3})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3226, 3485}));
    // Channel 64, a missing chn and an empty body are refused.
    expect_refused("/5008", {R"({"chn":64,"Speed":3})", R"({"Speed":3})", ""});
}

} // namespace
