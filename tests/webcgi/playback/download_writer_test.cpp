// The AVI writer and the download writer, in the test's own process: files
// and pipes as outputs, a pipe nobody reads to hold the writer task still,
// and the tracked allocations to see what memory the queue holds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "download_fixture.h"
#include "h264_frames.h"
#include "outside/qx_avi.h"
#include "outside/qx_task.h"
#include "playback/remote_backup.h"

using namespace nvrtest;
using namespace downloadtest;

namespace {

// Allocation tag whose tracked bytes, blocks and peak the download writer fixture reads through
// qx_mem_stats and resets with qx_mem_reset_peak.
const char kTag[] = "remote_backup";

// The fields not set below are zero. Sample rate and channel count become 8000 and 1 for any
// nonzero audio codec value and 0 otherwise, so a call without the last argument describes a
// picture-only stream.
QxFrameDesc desc_of(int32_t type, int32_t size, bool key, int32_t audio_codec = QX_AUDIO_NONE)
{
    QxFrameDesc d;
    // The memset zeroes the padding and every field not assigned below, so the writer never sees
    // stale stack bytes.
    memset(&d, 0, sizeof d);
    d.frame_type = type;
    d.video_codec = QX_VIDEO_H264;
    d.width = 160;
    d.height = 120;
    d.frame_rate = 25;
    d.key_frame = key ? 1 : 0;
    d.audio_codec = audio_codec;
    d.sample_rate = audio_codec ? 8000 : 0;
    d.channels = audio_codec ? 1 : 0;
    d.frame_size = size;
    return d;
}

// Each returned frame carries its bytes and a key flag, and the tests compare both against what
// the writer and ffprobe report.
std::vector<H264Frame> sample()
{
    return h264_frames(read_host_file(SAMPLE_H264));
}

// Sets an environment variable for the life of the object.
struct EnvVar {
    std::string name;
    // An overwrite flag of 1 replaces any value already set, and the destructor removes the
    // variable rather than restoring an earlier value.
    EnvVar(const char *n, const char *v) : name(n) { setenv(n, v, 1); }
    ~EnvVar() { unsetenv(name.c_str()); }
};

// A pipe whose read end a thread drains once started; the test joins it.
struct Pipe {
    int rd = -1;
    FILE *w = nullptr;
    Bytes got;
    std::thread reader;

    // If pipe or fdopen fails, rd or w keeps its empty value, which is why tests assert w before
    // using it.
    Pipe()
    {
        int fds[2];
        if (pipe(fds) == 0) {
            rd = fds[0];
            w = fdopen(fds[1], "w");
        }
    }
    // The thread reads until read returns 0, once every write end is closed, or an error occurs.
    // `got` is only consistent after the join in finish.
    void start_reading()
    {
        reader = std::thread([this] {
            char buf[65536];
            ssize_t n;
            while ((n = read(rd, buf, sizeof buf)) > 0)
                got.append(buf, static_cast<size_t>(n));
        });
    }
    // Closes the write end and waits for the reader: everything written is in `got`.
    Bytes finish()
    {
        // Closing the FILE flushes its stdio buffer and closes the write end, and the reader then
        // sees end of file and stops.
        if (w)
            fclose(w);
        w = nullptr;
        if (reader.joinable())
            reader.join();
        return got;
    }
    ~Pipe()
    {
        // finish can run twice: w is nulled and the join is skipped once done, so the destructor
        // is harmless after a test already called it.
        finish();
        // A test may already have closed rd and set it to -1.
        if (rd >= 0)
            close(rd);
    }
};

// Each test gets a fresh TestRoot, and file() turns a bare name into a path inside it.
class AviWriterTest : public ::testing::Test {
protected:
    TestRoot root;
    std::string file(const char *name) const { return root.path(std::string("/") + name); }
};

// The AVI starts after a text prefix in the same FILE, so its RIFF size, chunk sizes and index
// must be counted from that start and not from offset 0. The checks therefore parse and probe only
// the part after the prefix.
TEST_F(AviWriterTest, AFileIsPatchedAndIndexedAfterWhatPrecedesIt)
{
    REQUIRE_FFMPEG();
    std::vector<H264Frame> frames = sample();
    const Bytes prefix = "Content-Type:application/octet-stream\r\n\r\n";
    std::string path = file("out.bin");
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fputs(prefix.c_str(), fp);
    // The writer is opened after the prefix is already written, so its start offset is not zero.
    QxAvi *avi = qx_avi_open_fp(fp);
    ASSERT_NE(avi, nullptr);
    // G.711 A-law audio between the pictures, 40 ms (320 samples) each;
    // one of odd length to exercise the padding.
    std::vector<Bytes> audio;
    for (size_t i = 0; i < frames.size(); i++) {
        QxFrameDesc v = desc_of(QX_FRAME_VIDEO, static_cast<int32_t>(frames[i].bytes.size()), frames[i].key,
                                QX_AUDIO_G711A);
        ASSERT_EQ(qx_avi_write_fp_ex(avi, &v, frames[i].bytes.data()), 0);
        // Each audio chunk gets its own fill byte (0xd5 + i), so a chunk written out of order
        // fails the byte comparison below.
        Bytes a(i == 3 ? 321 : 320, static_cast<char>(0xd5 + i));
        QxFrameDesc ad = desc_of(QX_FRAME_AUDIO, static_cast<int32_t>(a.size()), false, QX_AUDIO_G711A);
        ASSERT_EQ(qx_avi_write_fp_ex(avi, &ad, a.data()), 0);
        audio.push_back(a);
    }
    EXPECT_EQ(qx_avi_close_fp(avi), 0);
    fclose(fp);

    Bytes all = read_host_file(path);
    ASSERT_EQ(all.compare(0, prefix.size(), prefix), 0);
    Bytes body = all.substr(prefix.size());
    AviFile f = read_avi(body);
    ASSERT_TRUE(f.ok);
    // A RIFF size leaves out the 8-byte id and size field, so it plus 8 must equal the whole body.
    EXPECT_EQ(f.riff_size + 8, body.size());
    EXPECT_TRUE(f.indexed);
    // Chunks alternate picture then audio: picture i sits at 2i as "00dc" (stream 0 video) and its
    // audio at 2i+1 as "01wb" (stream 1 audio).
    ASSERT_EQ(f.chunks.size(), 2 * frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        EXPECT_EQ(f.chunks[2 * i].id, "00dc");
        EXPECT_TRUE(f.chunks[2 * i].data == frames[i].bytes) << i;
        EXPECT_EQ(f.chunks[2 * i].key, frames[i].key) << i;
        EXPECT_EQ(f.chunks[2 * i + 1].id, "01wb");
        EXPECT_EQ(f.chunks[2 * i + 1].data, audio[i]) << i;
    }

    // ffprobe must see the AVI from its first byte, so the body without the prefix goes to its own
    // file.
    write_host_file(file("patched.avi"), body);
    Probe p = probe(file("patched.avi"));
    EXPECT_EQ(p.errors, "");
    EXPECT_EQ(p.video_codec, "h264");
    EXPECT_EQ(p.audio_codec, "pcm_alaw");
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    EXPECT_EQ(p.video_sizes.size(), frames.size());
    // Expected key flags in frame order, built to match the shape of Probe::video_keys.
    EXPECT_EQ(p.video_keys, [&] {
        std::vector<bool> k;
        for (const H264Frame &fr : frames)
            k.push_back(fr.key);
        return k;
    }());
    EXPECT_EQ(p.audio_sizes.size(), frames.size());
    Bytes video;
    for (const H264Frame &fr : frames)
        video += fr.bytes;
    EXPECT_TRUE(video_bytes(file("patched.avi")) == video);
    // ffprobe with csv=p=0 prints the value and a newline, hence the "\n" in the expected text.
    std::string count = command_output("ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 '" +
                                    file("patched.avi") + "'");
    EXPECT_EQ(count, std::to_string(frames.size()) + "\n") << "the header's frame count";
}

// A pipe cannot be sought, so the writer cannot go back to patch sizes or append an index. The
// bytes read from the pipe are checked as a stream that ffprobe still accepts.
TEST_F(AviWriterTest, APipeGetsAFileWrittenInOnePass)
{
    REQUIRE_FFMPEG();
    std::vector<H264Frame> frames = sample();
    Pipe out;
    ASSERT_NE(out.w, nullptr);
    // The reader must run before writing, or any write larger than the pipe's buffer would block
    // the test.
    out.start_reading();
    QxAvi *avi = qx_avi_open_fp(out.w);
    ASSERT_NE(avi, nullptr);
    Bytes video;
    for (const H264Frame &fr : frames) {
        QxFrameDesc v = desc_of(QX_FRAME_VIDEO, static_cast<int32_t>(fr.bytes.size()), fr.key);
        ASSERT_EQ(qx_avi_write_fp_ex(avi, &v, fr.bytes.data()), 0);
        video += fr.bytes;
        // Audio in a recording without audio has no stream to go to.
        QxFrameDesc a = desc_of(QX_FRAME_AUDIO, 4, false);
        EXPECT_EQ(qx_avi_write_fp_ex(avi, &a, "abcd"), 0);
    }
    EXPECT_EQ(qx_avi_close_fp(avi), 0);
    // finish runs after qx_avi_close_fp so the writer's last bytes are flushed before the write
    // end closes.
    Bytes body = out.finish();

    AviFile f = read_avi(body);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.riff_size, 0u) << "unknown sizes stay 0 on a pipe";
    EXPECT_EQ(f.movi_size, 0u);
    EXPECT_FALSE(f.indexed);
    EXPECT_EQ(f.chunks.size(), frames.size());

    write_host_file(file("stream.avi"), body);
    Probe p = probe(file("stream.avi"));
    EXPECT_EQ(p.errors, "");
    EXPECT_EQ(p.video_codec, "h264");
    EXPECT_EQ(p.audio_codec, "");
    EXPECT_EQ(p.video_sizes.size(), frames.size());
    EXPECT_TRUE(video_bytes(file("stream.avi")) == video);
}

// Every write to /dev/full fails. The first frame is 1 MiB, so its bytes cannot all sit in a stdio
// buffer and the failure reaches the writer. The 2-byte frame after it must still get -1, and so
// must close.
TEST_F(AviWriterTest, AWriteErrorFailsEveryLaterCall)
{
    FILE *full = fopen("/dev/full", "w");
    // Systems without /dev/full skip the test rather than fail it.
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    QxAvi *avi = qx_avi_open_fp(full);
    ASSERT_NE(avi, nullptr);
    Bytes big(1 << 20, 'x');
    QxFrameDesc v = desc_of(QX_FRAME_VIDEO, static_cast<int32_t>(big.size()), true);
    EXPECT_EQ(qx_avi_write_fp_ex(avi, &v, big.data()), -1);
    QxFrameDesc small = desc_of(QX_FRAME_VIDEO, 2, false);
    EXPECT_EQ(qx_avi_write_fp_ex(avi, &small, "ab"), -1);
    EXPECT_EQ(qx_avi_close_fp(avi), -1);
    fclose(full);
}

// Sizes of 0 or below, null data and a null writer each get -1 and write nothing. Close still
// returns 0 and leaves a well-formed AVI with no chunks. Opening a null FILE gives no writer.
TEST_F(AviWriterTest, BadFramesAreRefused)
{
    FILE *fp = fopen(file("bad.avi").c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    QxAvi *avi = qx_avi_open_fp(fp);
    QxFrameDesc zero = desc_of(QX_FRAME_VIDEO, 0, true), neg = desc_of(QX_FRAME_VIDEO, -4, true);
    EXPECT_EQ(qx_avi_write_fp_ex(avi, &zero, "x"), -1);
    EXPECT_EQ(qx_avi_write_fp_ex(avi, &neg, "x"), -1);
    EXPECT_EQ(qx_avi_write_fp_ex(avi, &zero, nullptr), -1);
    EXPECT_EQ(qx_avi_write_fp_ex(nullptr, &zero, "x"), -1);
    EXPECT_EQ(qx_avi_close_fp(avi), 0);
    fclose(fp);
    EXPECT_EQ(qx_avi_open_fp(nullptr), nullptr);
    AviFile f = read_avi(read_host_file(file("bad.avi")));
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(f.chunks.empty());
}

// ---- The download writer ----------------------------------------------------

class DownloadWriterTest : public AviWriterTest {
protected:
    // With SIGPIPE ignored, writing to a pipe whose reader is gone returns an error instead of
    // killing the test process. The memory check needs the tag empty at start, and the peak is
    // reset so each test sees only its own.
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(qx_mem_stats(kTag).bytes, 0);
        qx_mem_reset_peak(kTag);
    }
    // Bytes and blocks are both checked, since zero-size blocks would pass the byte count alone.
    void TearDown() override
    {
        // Whatever happened, nothing the writer allocated outlives it.
        EXPECT_EQ(qx_mem_stats(kTag).bytes, 0);
        EXPECT_EQ(qx_mem_stats(kTag).blocks, 0);
    }

    // Adds a frame of `size` bytes of `fill` in chunks of at most 614400.
    static int add_frame(size_t size, char fill, bool key = false)
    {
        Bytes data(size, fill);
        QxFrameDesc d = desc_of(QX_FRAME_VIDEO, static_cast<int32_t>(size), key);
        int rc = 0;
        for (size_t off = 0; off < size; off += 614400) {
            int32_t n = static_cast<int32_t>(std::min<size_t>(614400, size - off));
            rc = remote_backup_qxfs_write(&d, reinterpret_cast<const uint8_t *>(data.data()) + off,
                                          static_cast<int32_t>(off), n);
        }
        return rc;
    }

    // Takes the first byte of each chunk, or '?' for an empty one, so frame order can be compared
    // through the fill letters.
    static std::vector<char> fills(const Bytes &avi)
    {
        std::vector<char> out;
        for (const AviChunk &c : read_avi(avi).chunks)
            out.push_back(c.data.empty() ? '?' : c.data[0]);
        return out;
    }
};

// Open starts the writer task, with run status 1. While it runs, a second open gets -1 and leaves
// its out pointer null.
TEST_F(DownloadWriterTest, CloseDrainsTheQueueIntoTheFile)
{
    std::string path = file("drain.avi");
    FILE *fp = fopen(path.c_str(), "wb");
    QxAvi *avi = nullptr;
    ASSERT_EQ(remote_backup_qxfs_open(fp, &avi), 0);
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(remote_backup_task_run_status(), 1);
    // One writer per process.
    QxAvi *second = nullptr;
    EXPECT_EQ(remote_backup_qxfs_open(fp, &second), -1);
    EXPECT_EQ(second, nullptr);

    EXPECT_EQ(add_frame(1000, 'a', true), 0);
    // This frame arrives in two pieces of 614400 and 85600 bytes and must still come out as one
    // 700000-byte chunk.
    EXPECT_EQ(add_frame(700000, 'b'), 0); // two chunks
    EXPECT_EQ(add_frame(3, 'c'), 0);
    // A frame cut off by the end of the stream is not written.
    QxFrameDesc d = desc_of(QX_FRAME_VIDEO, 10, false);
    EXPECT_EQ(remote_backup_qxfs_write(&d, reinterpret_cast<const uint8_t *>("ddddd"), 0, 5), 0);

    // Any pointer other than the one open returned is refused. Close with the real handle writes
    // the queued frames and stops the task, bringing run status back to 0.
    EXPECT_EQ(remote_backup_qxfs_close(reinterpret_cast<QxAvi *>(&d)), -1) << "not this writer's handle";
    EXPECT_EQ(remote_backup_qxfs_close(avi), 0);
    EXPECT_EQ(remote_backup_task_run_status(), 0);
    // The FILE stays the test's own and is closed only after the writer has closed.
    fclose(fp);
    AviFile f = read_avi(read_host_file(path));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(fills(read_host_file(path)), (std::vector<char>{'a', 'b', 'c'}));
    EXPECT_EQ(f.chunks[1].data.size(), 700000u);
    EXPECT_TRUE(f.chunks[0].key);
    EXPECT_FALSE(f.chunks[1].key);

    // A null FILE or a null out pointer is refused with -1.
    EXPECT_EQ(remote_backup_qxfs_open(nullptr, &avi), -1);
    EXPECT_EQ(remote_backup_qxfs_open(stdout, nullptr), -1);
}

TEST_F(DownloadWriterTest, AFullQueueDropsTheFrameAfterItsTries)
{
    // The tick is shortened to 1000 microseconds so the eleventh frame's tries end within a few
    // tens of milliseconds.
    EnvVar tick("NVR_IPC_TICK_US", "1000");
    // Nobody reads the pipe yet: the writer task stalls on the first frame,
    // which is much larger than a pipe holds.
    Pipe out;
    QxAvi *avi = nullptr;
    ASSERT_EQ(remote_backup_qxfs_open(out.w, &avi), 0);
    const size_t mib = 1 << 20;
    // Frames a to j are all accepted while the task is still stuck writing frame a into the pipe.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(add_frame(mib, static_cast<char>('a' + i)), 0) << i;
    // 10 MiB are held: the eleventh frame waits its 25 ticks and is lost.
    EXPECT_EQ(add_frame(mib, 'X'), -1);
    QxMemStats held = qx_mem_stats(kTag);
    // The bound allows the queue limit, one 1 MiB frame in flight and 64 KiB of overhead.
    EXPECT_LE(held.peak, static_cast<int64_t>(RB_QUEUE_LIMIT + mib + 64 * 1024)) << "queue plus one frame";

    // Draining starts only now, so close can write out the whole queue. Frames a to j arrive in
    // order and the refused X is absent.
    out.start_reading();
    EXPECT_EQ(remote_backup_qxfs_close(avi), 0);
    Bytes body = out.finish();
    EXPECT_EQ(fills(body), (std::vector<char>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}));
}

// Nothing drains the pipe yet, so the task is blocked on frame a when interrupted. The
// interruption stops the task, drops b and c from the queue and refuses later frames. Close still
// returns 0.
TEST_F(DownloadWriterTest, AnInterruptionStopsTheTaskAndDropsTheQueue)
{
    Pipe out;
    QxAvi *avi = nullptr;
    ASSERT_EQ(remote_backup_qxfs_open(out.w, &avi), 0);
    const size_t mib = 1 << 20;
    EXPECT_EQ(add_frame(mib, 'a'), 0);
    EXPECT_EQ(add_frame(mib, 'b'), 0);
    EXPECT_EQ(add_frame(mib, 'c'), 0);
    remote_backup_qxfs_interrup();
    EXPECT_EQ(remote_backup_task_run_status(), 0);
    EXPECT_EQ(add_frame(10, 'd'), -1) << "nothing is queued after an interruption";

    out.start_reading();
    EXPECT_EQ(remote_backup_qxfs_close(avi), 0);
    Bytes body = out.finish();
    // At most the frame the task was writing when it was told.
    std::vector<char> got = fills(body);
    EXPECT_LE(got.size(), 1u);
    if (!got.empty())
        EXPECT_EQ(got[0], 'a');
}

// With 100-microsecond ticks the task stops by itself after 1501 idle ticks. The loop polls
// remote_backup_wait_tick until it returns zero. The lower bound is 1501 × 100 − 2000 = 148100
// microseconds, which leaves 2 ms of slack.
TEST_F(DownloadWriterTest, TheTaskGivesUpWithoutFrames)
{
    EnvVar tick("NVR_IPC_TICK_US", "100");
    std::string path = file("idle.avi");
    FILE *fp = fopen(path.c_str(), "wb");
    QxAvi *avi = nullptr;
    // 1501 ticks of 100 microseconds without a frame, counted from the
    // task's start: the clock is read before the open that starts it, as
    // the task may run its first step before the open returns.
    int64_t t0 = qx_now_us();
    ASSERT_EQ(remote_backup_qxfs_open(fp, &avi), 0);
    while (remote_backup_wait_tick()) {
    }
    EXPECT_GE(qx_now_us() - t0, 1501 * 100 - 2000);
    EXPECT_EQ(remote_backup_task_run_status(), 0);
    // Once the task has given up, new frames get -1, close succeeds and the file is an AVI with no
    // chunks.
    EXPECT_EQ(add_frame(10, 'z'), -1);
    EXPECT_EQ(remote_backup_qxfs_close(avi), 0);
    fclose(fp);
    AviFile f = read_avi(read_host_file(path));
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(f.chunks.empty());
}

// The read end is closed before open, so the task's write gets an error instead of SIGPIPE, since
// SetUp ignores that signal. The task stops, and close reports the failure with -1.
TEST_F(DownloadWriterTest, ABrokenOutputStopsTheTask)
{
    Pipe out;
    close(out.rd); // the browser went away
    // rd is set to -1 so Pipe's destructor does not close it again.
    out.rd = -1;
    QxAvi *avi = nullptr;
    ASSERT_EQ(remote_backup_qxfs_open(out.w, &avi), 0);
    EXPECT_EQ(add_frame(200000, 'a', true), 0);
    while (remote_backup_wait_tick()) {
    }
    EXPECT_EQ(remote_backup_task_run_status(), 0);
    EXPECT_EQ(remote_backup_qxfs_close(avi), -1);
}

// calloc(10, 30) counts 300 bytes, and with the 100 from malloc that makes 400 bytes in 2 blocks.
// Both frees bring the counts to 0 while the peak stays 400. Freeing null changes nothing.
// SIZE_MAX / 2 × 4 overflows size_t, so that calloc must return null.
TEST(TrackedAllocation, CountsBytesAndBlocksPerTag)
{
    const char tag[] = "alloc-test";
    qx_mem_reset_peak(tag);
    void *a = __qx_malloc(100, tag, __LINE__);
    void *b = __qx_calloc(10, 30, tag, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Byte 299 is the last of the 300 calloc bytes and must be zero.
    EXPECT_EQ(static_cast<unsigned char *>(b)[299], 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u) << "as aligned as malloc's own";
    QxMemStats s = qx_mem_stats(tag);
    EXPECT_EQ(s.bytes, 400);
    EXPECT_EQ(s.blocks, 2);
    __qx_free(a, tag, __LINE__);
    __qx_free(b, tag, __LINE__);
    __qx_free(nullptr, tag, __LINE__);
    s = qx_mem_stats(tag);
    EXPECT_EQ(s.bytes, 0);
    EXPECT_EQ(s.blocks, 0);
    EXPECT_EQ(s.peak, 400);
    EXPECT_EQ(__qx_calloc(SIZE_MAX / 2, 4, tag, __LINE__), nullptr);
}

} // namespace
