// Recording download ("/4013") through the real program, with the daemon's
// chunks scripted, and the busy-marker routes ("/4019", "/4027", "/3004").
#include <gtest/gtest.h>

#include "download_fixture.h"
#include "h264_frames.h"
#include "playback_fixture.h"

using namespace nvrtest;
using namespace playbacktest;
using namespace downloadtest;

namespace {

// Recording id 2 with streamType 1; both the 1173 record and kHeader below are derived from this
// body.
const char kBody[] = "{\"id\": 2, \"streamType\": 1, \"startTime\": \"2024-01-05T10:00:00Z\", "
                     "\"endTime\": \"2024-01-05T11:30:05Z\"}";

// In the fixed zone (five hours behind UTC) 10:00:00 local is 15:00 UTC.
const std::string kHeader = "Content-Type:application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename= "
                            "4DDD2024_1_5_10_0_0_1704466800-2024_1_5_11_30_5_1704472205_2.avi\r\n";

// Splits the sample H.264 file into frames with their key flags, each typed as video.
std::vector<Frame> sample_frames()
{
    std::vector<Frame> out;
    for (const H264Frame &f : h264_frames(read_host_file(SAMPLE_H264)))
        out.push_back({f.bytes, f.key, 1});
    return out;
}

// The frames' bytes back to back, in the same form video_bytes returns for a downloaded file.
Bytes concat(const std::vector<Frame> &frames)
{
    Bytes b;
    for (const Frame &f : frames)
        b += f.data;
    return b;
}

// A few small frames of distinct bytes, for the chunk rules.
Frame frame_of(char fill, size_t n, bool key = false)
{
    Bytes b(n, fill);
    // Bytes cycle through seven values starting at fill, so frame_of('a', 10) gives "abcdefgabc".
    // A piece taken from the wrong offset therefore shows up in the comparison.
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<char>(fill + i % 7);
    return {b, key, 1};
}

class DownloadTest : public PlaybackTest {
protected:
    // Downloads run with the program's own tick counts (1 ms ticks): the
    // writer's limits, not the harness's cap on waits, end them.
    CgiResult download(const std::string &body = kBody, std::map<std::string, std::string> env = {})
    {
        // Entries in env are added to the request's environment, replacing any of the same name.
        CgiRequest r = post_json("/4013", body);
        r.real_waits = true;
        for (const auto &kv : env)
            r.env[kv.first] = kv.second;
        return run(r);
    }

    // The AVI part of a download's answer, also kept as a file for ffprobe.
    Bytes avi_of(const CgiResult &r)
    {
        // Every download answer in these tests must carry the header built from kBody; the body is
        // also written to avi_path for ffprobe.
        EXPECT_EQ(r.header, kHeader);
        write_host_file(avi_path(), r.body);
        return r.body;
    }
    std::string avi_path() const { return root.path("/download.avi"); }

    // The frames in the downloaded file, as the test's own reader sees them.
    std::vector<Bytes> frames_in(const CgiResult &r)
    {
        // Only video chunks are expected, because chunk_head gives no audio codec unless one is
        // passed, and all frames here are typed as video.
        AviFile f = read_avi(avi_of(r));
        EXPECT_TRUE(f.ok);
        std::vector<Bytes> out;
        for (const AviChunk &c : f.chunks) {
            EXPECT_EQ(c.id, "00dc");
            out.push_back(c.data);
        }
        return out;
    }
};

TEST_F(DownloadTest, StreamsTheRecordingIntoAnAviThatFfprobeReads)
{
    REQUIRE_FFMPEG();
    std::vector<Frame> frames = sample_frames();
    ASSERT_EQ(frames.size(), 50u);
    // Pieces of 700 bytes: the key frames arrive in several chunks.
    std::vector<DaemonReply> replies = stream_of(frames, 700);
    // More replies than frames shows that at least one frame was split across chunks.
    ASSERT_GT(replies.size(), frames.size());
    // The closing chunk with length -1 marks the recording as complete.
    replies.push_back(end_chunk());
    daemon.on(1173, replies);

    CgiResult r = download();
    EXPECT_EQ(r.status, 0);
    // The operation log request comes first, followed by the single 1173 request.
    ASSERT_EQ(codes(r), (std::vector<int32_t>{3485, 1173}));
    // The log's fields are 4, 209, 900 and the id plus one (3 for id 2).
    EXPECT_TRUE(oplog_is(r.requests[0], 4, 209, 900, 3));
    // The 72-byte record holds id and streamType as words, then the start and end times as local
    // clock text without zero padding, at offsets 8 and 40.
    EXPECT_EQ(hex(r.requests[1].payload),
              hex(Buf(72).i32(0, 2).i32(4, 1).text(8, "2024-1-5 10:0:0").text(40, "2024-1-5 11:30:5").b));

    avi_of(r);
    Probe p = probe(avi_path());
    EXPECT_EQ(p.errors, "");
    EXPECT_EQ(p.video_codec, "h264");
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    ASSERT_EQ(p.video_sizes.size(), frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        EXPECT_EQ(p.video_sizes[i], static_cast<int>(frames[i].data.size())) << i;
        // Key flags survive the whole path: from the daemon's key field, through the AVI index,
        // into ffprobe's packet flags.
        EXPECT_EQ(p.video_keys[i], frames[i].key) << i;
    }
    EXPECT_TRUE(video_bytes(avi_path()) == concat(frames)) << "the frames differ from what the daemon sent";
}

TEST_F(DownloadTest, ChunksBecomeWholeFrames)
{
    Frame a = frame_of('a', 10), b = frame_of('b', 9), c = frame_of('c', 6);
    // long_tail holds the 4 bytes that a still needs after offset 6, plus 3 extra bytes. It is
    // sent with length 7 for a frame of 10, so only 4 bytes fit, and the result must equal a
    // exactly.
    Bytes long_tail = a.data.substr(6) + "XYZ";
    // In the repeated-piece case, offset 0 + 4 equals the next piece's offset, so bytes 4 to 6
    // arrive twice but are used once. Frame size 10485761 is one of the sizes beyond the queue.
    struct Case {
        const char *what;
        std::vector<DaemonReply> chunks;
        std::vector<Bytes> frames;
    } cases[] = {
        {"pieces in order", {piece(a, 0, 4), piece(a, 4, 6), piece(b, 0, 9)}, {a.data, b.data}},
        {"offset 0 drops a partly assembled frame", {piece(a, 0, 4), piece(b, 0, 9), piece(a, 4, 6)}, {b.data}},
        {"a longer piece fills the frame exactly",
         {piece(a, 0, 6), {kChunkReply, chunk_head(a, 10, 6, 7) + long_tail}, piece(b, 0, 9)},
         {a.data, b.data}},
        {"a piece without its frame's start is ignored", {piece(a, 4, 6), piece(b, 0, 9)}, {b.data}},
        {"a lost piece loses its frame", {piece(a, 0, 2), piece(a, 4, 6), piece(b, 0, 9)}, {b.data}},
        {"a repeated piece is ignored", {piece(a, 0, 4), piece(a, 0 + 4, 3), piece(a, 4, 3), piece(a, 7, 3)},
         {a.data}},
        {"an offset outside the frame is dropped",
         {piece(a, 0, 4), {kChunkReply, chunk_head(a, 10, 40, 2) + "zz"}, piece(a, 4, 6)},
         {a.data}},
        {"a negative offset is dropped", {{kChunkReply, chunk_head(c, 6, -6, 6) + c.data}, piece(c, 0, 6)},
         {c.data}},
        {"lengths no chunk can have are dropped",
         {{kChunkReply, chunk_head(a, 10, 0, -3) + a.data}, {kChunkReply, chunk_head(a, 10, 0, 614401) + a.data},
          piece(c, 0, 6)},
         {c.data}},
        {"data past the reply's end is dropped",
         {{kChunkReply, chunk_head(a, 10, 0, 10) + a.data.substr(0, 9)}, piece(c, 0, 6)},
         {c.data}},
        {"frames of size 0, negative or beyond the queue are dropped",
         {{kChunkReply, chunk_head(a, 0, 0, 4) + "abcd"}, {kChunkReply, chunk_head(a, -5, 0, 4) + "abcd"},
          {kChunkReply, chunk_head(a, 10485761, 0, 4) + "abcd"}, piece(c, 0, 6)},
         {c.data}},
        {"bytes after a piece's data are not part of it", {{kChunkReply, piece(c, 0, 6).payload + Bytes(1000, 'q')}},
         {c.data}},
        {"replies too short for a chunk's head are ignored",
         {{kChunkReply, ""}, {kChunkReply, Bytes(95, '\0')}, piece(c, 0, 6)},
         {c.data}},
    };
    // Each case ends with the completing chunk. The answer's chunks must be exactly the listed
    // frames, in order, and every case still exits with status 0.
    for (const Case &k : cases) {
        std::vector<DaemonReply> replies = k.chunks;
        replies.push_back(end_chunk());
        daemon.on(1173, replies);
        CgiResult r = download();
        EXPECT_EQ(r.status, 0) << k.what;
        EXPECT_EQ(frames_in(r), k.frames) << k.what;
    }
}

TEST_F(DownloadTest, AnInterruptedDownloadKeepsWhatWasWritten)
{
    REQUIRE_FFMPEG();
    std::vector<Frame> frames = sample_frames();
    frames.resize(10);
    // Pieces of 100000 bytes keep each of the ten frames in a single chunk.
    std::vector<DaemonReply> replies = stream_of(frames, 100000);
    replies.push_back(end_chunk(-2));
    // Whatever the daemon sends after giving up is not waited for.
    replies.push_back(piece(frames[0], 0, frames[0].data.size()));
    daemon.on(1173, replies);

    CgiResult r = download();
    EXPECT_EQ(r.status, 0);
    avi_of(r);
    // The writer stops at once: frames still queued are dropped, and the
    // file holds a leading part of the recording that ffprobe reads.
    Probe p = probe(avi_path());
    EXPECT_EQ(p.errors, "");
    EXPECT_EQ(p.video_codec, "h264");
    // Only an upper bound on the frame count is fixed. The file must then hold exactly that many
    // leading frames.
    ASSERT_LE(p.video_sizes.size(), frames.size());
    std::vector<Frame> kept(frames.begin(), frames.begin() + static_cast<long>(p.video_sizes.size()));
    EXPECT_TRUE(video_bytes(avi_path()) == concat(kept));
}

TEST_F(DownloadTest, ADaemonThatSendsNothingEndsWithAnEmptyFile)
{
    REQUIRE_FFMPEG();
    // Nothing arrives: the writer task gives up after its idle ticks
    // (1501 of 100 microseconds here) and the answer is a header-only AVI.
    CgiResult r = download(kBody, {{"NVR_IPC_TICK_US", "100"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(codes(r), (std::vector<int32_t>{3485, 1173}));
    AviFile f = read_avi(avi_of(r));
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(f.chunks.empty());
    // The RIFF size plus its 8-byte head equals the whole body, so the size field was filled in
    // even for an empty file.
    EXPECT_EQ(f.riff_size + 8, r.body.size());
    Probe p = probe(avi_path());
    // ffprobe still reports an h264 stream, from the headers alone.
    EXPECT_EQ(p.video_codec, "h264");
    EXPECT_TRUE(p.video_sizes.empty());
}

TEST_F(DownloadTest, MalformedRequestsWriteNothing)
{
    // The cases are: empty, not JSON, not an object, no id, ids 8 and -1, a missing start or end
    // time, and times that cannot be read.
    const char *bodies[] = {
        "",
        "not json",
        "[2]",
        "{\"startTime\": \"2024-01-05T10:00:00Z\", \"endTime\": \"2024-01-05T11:00:00Z\"}",
        "{\"id\": 8, \"startTime\": \"2024-01-05T10:00:00Z\", \"endTime\": \"2024-01-05T11:00:00Z\"}",
        "{\"id\": -1, \"startTime\": \"2024-01-05T10:00:00Z\", \"endTime\": \"2024-01-05T11:00:00Z\"}",
        "{\"id\": 2, \"endTime\": \"2024-01-05T11:00:00Z\"}",
        "{\"id\": 2, \"startTime\": \"2024-01-05T10:00:00Z\"}",
        // Times that cannot be read would name a range nobody asked for.
        "{\"id\": 2, \"startTime\": \"yesterday\", \"endTime\": \"2024-01-05T11:00:00Z\"}",
        "{\"id\": 2, \"startTime\": \"2024-01-05T10:00:00Z\", \"endTime\": \"2024-01-05 11:00:00\"}",
    };
    for (const char *body : bodies) {
        Trace before = trace();
        CgiResult r = download(body);
        EXPECT_EQ(r.out, "") << body;
        // Nothing is written, and nothing differs from the trace snapshot taken before the run.
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

TEST_F(DownloadTest, ABusyMarkerRefusesTheDownload)
{
    // An empty marker file is enough; only its presence is checked.
    root.write_file("/tmp/pbdownload", "");
    Trace before = trace();
    CgiResult r = download();
    EXPECT_EQ(r.out, text_answer("BUSY NOW"));
    EXPECT_TRUE(no_trace(before, r));
}

TEST_F(DownloadTest, WithoutStreamTypeTheRecordSaysZero)
{
    daemon.on(1173, {end_chunk()});
    // Without streamType, the record's second word and the file name's last field are 0. With
    // streamType 1 in kBody the name ends in _2, and with coresim's streamType 0 it ends in _1.
    CgiResult r = download("{\"id\": 0, \"startTime\": \"2023-12-31T23:59:59Z\", \"endTime\": "
                           "\"2024-01-01T00:00:09Z\"}");
    // 23:59:59 in the fixed zone gives epoch 1704085199, five hours after the same clock time in
    // UTC.
    EXPECT_EQ(r.header, "Content-Type:application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename= "
                        "1DDD2023_12_31_23_59_59_1704085199-2024_1_1_0_0_9_1704085209_0.avi\r\n");
    ASSERT_EQ(codes(r), (std::vector<int32_t>{3485, 1173}));
    // Id 0 is logged as 1.
    EXPECT_TRUE(oplog_is(r.requests[0], 4, 209, 900, 1));
    EXPECT_EQ(hex(r.requests[1].payload),
              hex(Buf(72).i32(0, 0).i32(4, 0).text(8, "2023-12-31 23:59:59").text(40, "2024-1-1 0:0:9").b));
}

// ---- Busy marker routes -----------------------------------------------------

TEST_F(DownloadTest, DownloadStateFollowsTheMarker)
{
    // Without the marker the answer is isOK 1. Any JSON body will do, while a body that is not
    // JSON gets no answer.
    EXPECT_EQ(post("/4019", "{}").out, text_answer("{ \"isOK\": 1 }"));
    root.write_file("/tmp/pbdownload", "");
    EXPECT_EQ(post("/4019", "{\"any\": 1}").out, text_answer("{ \"isOK\": 0 }"));
    EXPECT_EQ(post("/4019", "not json").out, "");
}

TEST_F(DownloadTest, ClearingRemovesTheMarkerAndTellsTheDaemon)
{
    root.write_file("/tmp/pbdownload", "");
    // Clearing deletes the marker and sends 1178 with an empty payload.
    CgiResult r = post("/4027", "");
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_FALSE(root.exists("/tmp/pbdownload"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1178}));
    EXPECT_EQ(r.requests[0].payload, "");

    // Nothing to clear: the same answer.
    r = post("/4027", "");
    // A second clear, with no marker left, still sends 1178 and answers OK.
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_EQ(codes(r), (std::vector<int32_t>{1178}));
}

TEST_F(DownloadTest, BusyCheckAnswersTheDaemonsStatus)
{
    struct Case {
        std::vector<DaemonReply> replies;
        std::string answer;
    } cases[] = {
        {{{9011, le32(0)}}, json_answer("{ \"status\": \"OK\" }")},
        {{{9011, le32(1)}}, json_answer("{ \"status\": \"BUSY\" }")},
        {{{9011, le32(-1)}}, json_answer("{ \"status\": \"BUSY\" }")},
        {{{9011, "\x01"}}, kJsonError},
        {{}, kJsonError},
    };
    for (const Case &c : cases) {
        // Each case scripts the 9011 reply to the program's 4011 request. A status word of 0
        // answers OK, and any other value, even -1, answers BUSY. A one-byte reply, or no reply at
        // all, gives the JSON error.
        daemon.on(4011, c.replies);
        CgiResult r = get("/3004");
        EXPECT_EQ(r.out, c.answer);
        ASSERT_EQ(codes(r), (std::vector<int32_t>{4011}));
        // The 4011 request is sent with an empty payload whatever the reply.
        EXPECT_EQ(r.requests[0].payload, "");
    }
}

} // namespace
