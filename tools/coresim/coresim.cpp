// coresim: a stand-in for the recorder's core daemon on a development
// machine. Listens on $ROOT/var/run/qxsocket, logs every request as one JSON
// line and answers from a scenario file (docs/coresim.md).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <getopt.h>
#include <json-c/json.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "nvr_io.h"
#include "nvr_root.h"
#include "outside/qx_avi.h"
#include "outside/qxsocket.h"
#include "scenario.h"

namespace {

// Filled once in main before any connection thread starts; the threads only read it and take no
// lock.
Scenario g_scenario;
// Serializes whole lines from concurrent connections so that JSON lines never interleave.
std::mutex g_log_mu;
// main replaces it with the --log file, opened for appending.
FILE *g_log = stdout;
// Set in main before the signal handlers are installed, because on_signal reads it.
std::string g_sock_path;

// Removes the socket file so that no stale path is left; it calls only unlink and _exit, which
// skips destructors and atexit handlers.
void on_signal(int)
{
    unlink(g_sock_path.c_str());
    _exit(0);
}

// Two lowercase digits per byte, high nibble first: the byte 0xA3 becomes "a3", and an empty
// payload gives "".
std::string to_hex(const std::string &b)
{
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b)
        s += d[c >> 4], s += d[c & 15];
    return s;
}

// The JSON object is built outside the lock, which is held only for the write. Time is seconds
// with microseconds as the fraction: tv_sec 10 and tv_usec 500000 log 10.5. Codes above INT32_MAX
// log as negative numbers because of the int32_t cast.
void log_request(const QxMsgHead &h, const std::string &payload)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    json_object *o = json_object_new_object();
    json_object_object_add(o, "time", json_object_new_double(tv.tv_sec + tv.tv_usec / 1e6));
    json_object_object_add(o, "pid", json_object_new_int64(h.pid));
    json_object_object_add(o, "code", json_object_new_int64(static_cast<int32_t>(h.code)));
    json_object_object_add(o, "seq", json_object_new_int64(h.seq));
    json_object_object_add(o, "size", json_object_new_int64(h.size));
    json_object_object_add(o, "payload", json_object_new_string(to_hex(payload).c_str()));
    std::lock_guard<std::mutex> lk(g_log_mu);
    fprintf(g_log, "%s\n", json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN));
    fflush(g_log);
    // Frees the object together with the values added to it.
    json_object_put(o);
}

// Writes the header, then the payload; the header carries this process's pid and the request's
// seq. Returns false if either write fails.
bool send_reply(int fd, uint32_t code, uint32_t seq, const void *payload, size_t size)
{
    QxMsgHead out = {QX_MSG_MAGIC, QX_MSG_HEAD_SIZE, static_cast<uint32_t>(getpid()), code, seq,
                     static_cast<uint32_t>(size), {0, 0}};
    return io_write_full(fd, &out, sizeof out) && io_write_full(fd, payload, size);
}

// Streams a recording as the daemon does: each frame in chunks of at most
// st.chunk bytes, a chunk being the frame descriptor, the piece's offset
// and length and the piece itself (only the used part of the 614496-byte
// record is sent), then a last chunk whose length says how it ended.
// The request (1173) gives the channel at 0 and the start time at 8.
bool send_stream(int fd, uint32_t code, uint32_t seq, const SimStream &st, const std::string &request)
{
    // The channel stays 0 when the request is shorter than 4 bytes.
    int32_t chn = 0;
    if (request.size() >= 4)
        memcpy(&chn, request.data(), 4);
    int64_t start_us = 0;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    // Without at least 40 bytes or six parsed fields, frame times count from 0. mktime reads the
    // text as local time, and tm_isdst = -1 lets it choose daylight saving itself.
    if (request.size() >= 40 && sscanf(request.c_str() + 8, "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon,
                                       &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec) == 6) {
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        tm.tm_isdst = -1;
        start_us = static_cast<int64_t>(mktime(&tm)) * 1000000;
    }
    std::string chunk;
    // Counts frames across all repeats, so seq and time keep rising: at 25 fps frame 50 gets
    // start_us + 2000000.
    int32_t n = 0;
    for (int rep = 0; rep < st.repeat; rep++) {
        for (const H264Frame &f : st.frames) {
            QxFrameDesc d;
            memset(&d, 0, sizeof d);
            d.frame_type = QX_FRAME_VIDEO;
            d.video_codec = QX_VIDEO_H264;
            d.width = st.width;
            d.height = st.height;
            d.frame_rate = st.fps;
            d.key_frame = f.key ? 1 : 0;
            d.time_us = start_us + static_cast<int64_t>(n) * 1000000 / st.fps;
            d.audio_codec = QX_AUDIO_NONE;
            d.frame_size = static_cast<int32_t>(f.bytes.size());
            d.chn = chn;
            d.seq = n++;
            // A 1000000-byte frame with chunk 614400 goes as two pieces: offset 0 with length
            // 614400, then offset 614400 with length 385600. Every piece repeats the full
            // descriptor.
            for (size_t off = 0; off < f.bytes.size(); off += static_cast<size_t>(st.chunk)) {
                int32_t o = static_cast<int32_t>(off);
                int32_t len = static_cast<int32_t>(std::min(f.bytes.size() - off, static_cast<size_t>(st.chunk)));
                chunk.assign(reinterpret_cast<const char *>(&d), sizeof d);
                chunk.append(reinterpret_cast<const char *>(&o), 4);
                chunk.append(reinterpret_cast<const char *>(&len), 4);
                chunk.append(f.bytes, off, static_cast<size_t>(len));
                // The first failed write abandons the rest of the stream.
                if (!send_reply(fd, code, seq, chunk.data(), chunk.size()))
                    return false;
            }
        }
    }
    if (!st.has_end)
        return true;
    // The final chunk is a zeroed descriptor with offset 0 and length st.end, for example -1.
    QxFrameDesc d;
    memset(&d, 0, sizeof d);
    int32_t zero = 0;
    chunk.assign(reinterpret_cast<const char *>(&d), sizeof d);
    chunk.append(reinterpret_cast<const char *>(&zero), 4);
    chunk.append(reinterpret_cast<const char *>(&st.end), 4);
    return send_reply(fd, code, seq, chunk.data(), chunk.size());
}

// Serves one connection until a short read or an invalid header. Each request is logged first; an
// unknown code gets no answer, and reading goes on. The configured replies are sent in order, each
// after its own delay, which blocks only this connection. A failed send skips the request's
// remaining replies.
void serve(int fd)
{
    for (;;) {
        QxMsgHead h;
        if (!io_read_full(fd, &h, sizeof h) || !qx_msg_head_valid(&h))
            break;
        std::string payload(h.size, '\0');
        if (h.size && !io_read_full(fd, &payload[0], h.size))
            break;
        log_request(h, payload);
        auto it = g_scenario.replies.find(static_cast<int32_t>(h.code));
        if (it == g_scenario.replies.end())
            continue;
        for (const SimReply &r : it->second) {
            if (r.delay_ms)
                usleep(static_cast<useconds_t>(r.delay_ms) * 1000);
            // The reply code comes from the scenario, and seq is echoed from the request.
            bool sent = r.stream ? send_stream(fd, static_cast<uint32_t>(r.code), h.seq, *r.stream, payload)
                                 : send_reply(fd, static_cast<uint32_t>(r.code), h.seq, r.payload.data(),
                                              r.payload.size());
            if (!sent)
                break;
        }
    }
    close(fd);
}

void usage(FILE *f)
{
    fputs("usage: coresim [--root DIR] [--scenario FILE] [--log FILE] [--check]\n"
          "  --root DIR       device root (default: $NVR_ROOT, else /)\n"
          "  --scenario FILE  replies by request code (docs/coresim.md); none: never answer\n"
          "  --log FILE       append one JSON line per request (default: standard output)\n"
          "  --check          only parse the scenario and report errors\n",
          f);
}

} // namespace

int main(int argc, char **argv)
{
    static const struct option opts[] = {
        {"root", required_argument, nullptr, 'r'}, {"scenario", required_argument, nullptr, 's'},
        {"log", required_argument, nullptr, 'l'},  {"check", no_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},       {nullptr, 0, nullptr, 0},
    };
    const char *scenario = nullptr, *log = nullptr;
    bool check = false;
    int c;
    while ((c = getopt_long(argc, argv, "r:s:l:ch", opts, nullptr)) != -1) {
        switch (c) {
        // Handed on through NVR_ROOT, the variable the usage text names as the default root.
        case 'r': setenv("NVR_ROOT", optarg, 1); break;
        case 's': scenario = optarg; break;
        case 'l': log = optarg; break;
        case 'c': check = true; break;
        case 'h': usage(stdout); return 0;
        default: usage(stderr); return 2;
        }
    }
    // Loaded before the --check test, so a parse error exits with 1 in both modes. Without
    // --scenario the map stays empty, and every request is only logged.
    if (scenario) {
        std::string err;
        if (!load_scenario(scenario, g_scenario, err)) {
            fprintf(stderr, "coresim: %s: %s\n", scenario, err.c_str());
            return 1;
        }
    }
    // --check stops after a good parse, before the log file or the socket is touched.
    if (check)
        return 0;
    if (log && !(g_log = fopen(log, "a"))) {
        fprintf(stderr, "coresim: cannot open %s\n", log);
        return 1;
    }

    g_sock_path = nvr_path(QX_SOCKET_PATH);
    // The directory is everything before the last '/'; mkdir's result is ignored, so an existing
    // directory passes.
    std::string dir = g_sock_path.substr(0, g_sock_path.rfind('/'));
    mkdir(dir.c_str(), 0755);
    int lfd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un sa;
    memset(&sa, 0, sizeof sa);
    sa.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, hence >=.
    if (g_sock_path.size() >= sizeof sa.sun_path) {
        fprintf(stderr, "coresim: socket path too long: %s\n", g_sock_path.c_str());
        return 1;
    }
    memcpy(sa.sun_path, g_sock_path.c_str(), g_sock_path.size() + 1);
    // Removes a socket left by an earlier run, which would otherwise make bind fail.
    unlink(g_sock_path.c_str());
    // A failed socket() is reported here too; strerror shows the errno of whichever call failed.
    if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(lfd, 64) != 0) {
        fprintf(stderr, "coresim: cannot listen on %s: %s\n", g_sock_path.c_str(), strerror(errno));
        return 1;
    }
    // Installed only once the socket exists, so on_signal always has a path to remove.
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    // With SIGPIPE ignored, a client that hangs up mid-reply makes the write fail instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    fprintf(stderr, "coresim: listening on %s\n", g_sock_path.c_str());

    for (;;) {
        // EINTR is retried; any other accept error ends the loop, and main returns 1.
        int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // One detached thread per connection; the threads share only g_scenario, read-only, and
        // g_log under g_log_mu.
        std::thread(serve, fd).detach();
    }
    return 1;
}
