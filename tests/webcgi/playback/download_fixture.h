// Shared by the download tests: recording chunks built byte by byte at
// their documented offsets, a small reader of AVI files written here (apart
// from the program's writer), and ffprobe / ffmpeg as the independent
// readers of what was downloaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace downloadtest {

using nvrtest::Buf;
using nvrtest::Bytes;
using nvrtest::DaemonReply;
using nvrtest::read_host_file;
using nvrtest::write_host_file;

constexpr int kChunkReply = 6173;
constexpr size_t kChunkHead = 96;

// One frame as the daemon describes it.
struct Frame {
    Bytes data;
    bool key = false;
    int32_t type = 1; // 1 video, 2 audio
};

// The head of a chunk record: frame descriptor (H.264 160x120 at 25 a
// second, no audio unless given), piece offset and length.
inline Bytes chunk_head(const Frame &f, int32_t frame_size, int32_t offset, int32_t length, int32_t audio_codec = 0)
{
    return Buf(kChunkHead)
        .i32(0, f.type)
        .i32(4, 1)
        .i32(8, 160)
        .i32(12, 120)
        .i32(16, 25)
        .i32(20, f.key ? 1 : 0)
        .i32(32, audio_codec)
        .i32(36, audio_codec ? 8000 : 0)
        .i32(40, frame_size)
        .i32(44, audio_codec ? 1 : 0)
        .i32(88, offset)
        .i32(92, length)
        .b;
}

// A chunk holding frame bytes [offset, offset + n).
inline DaemonReply piece(const Frame &f, size_t offset, size_t n)
{
    return {kChunkReply, chunk_head(f, static_cast<int32_t>(f.data.size()), static_cast<int32_t>(offset),
                                    static_cast<int32_t>(n)) +
                             f.data.substr(offset, n)};
}

// The last chunk: -1 complete, -2 interrupted.
inline DaemonReply end_chunk(int32_t length = -1)
{
    return {kChunkReply, Buf(kChunkHead).i32(92, length).b};
}

// Every frame cut into pieces of at most `chunk` bytes.
inline std::vector<DaemonReply> stream_of(const std::vector<Frame> &frames, size_t chunk)
{
    std::vector<DaemonReply> out;
    for (const Frame &f : frames)
        for (size_t off = 0; off < f.data.size(); off += chunk)
            out.push_back(piece(f, off, std::min(chunk, f.data.size() - off)));
    return out;
}

// ---- A minimal AVI reader ---------------------------------------------------

struct AviChunk {
    std::string id; // "00dc", "01wb"
    Bytes data;
    bool key = false; // from the index, when there is one
};

struct AviFile {
    bool ok = false;
    uint32_t riff_size = 0;
    uint32_t movi_size = 0;
    bool indexed = false;
    std::vector<AviChunk> chunks;
};

inline uint32_t le32_at(const Bytes &b, size_t at)
{
    return at + 4 <= b.size() ? static_cast<uint32_t>(nvrtest::word_at(b, at)) : 0;
}

// Walks RIFF / LIST hdrl / LIST movi / idx1. A size of 0 means "to the end
// of the file", as a writer on a pipe leaves it.
inline AviFile read_avi(const Bytes &b)
{
    AviFile f;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "AVI ") != 0)
        return f;
    f.riff_size = le32_at(b, 4);
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id = b.substr(at, 4);
        uint32_t size = le32_at(b, at + 4);
        if (id == "LIST" && b.compare(at + 8, 4, "movi") == 0) {
            f.movi_size = size;
            size_t end = size ? at + 8 + size : b.size();
            size_t c = at + 12;
            while (c + 8 <= end && c + 8 <= b.size() && b.compare(c, 4, "idx1") != 0) {
                uint32_t n = le32_at(b, c + 4);
                if (c + 8 + n > b.size())
                    return f;
                f.chunks.push_back({b.substr(c, 4), b.substr(c + 8, n), false});
                c += 8 + n + (n & 1);
            }
            at = c;
            continue;
        }
        if (id == "idx1") {
            f.indexed = true;
            size_t k = 0;
            for (size_t e = at + 8; e + 16 <= at + 8 + size && e + 16 <= b.size(); e += 16, k++)
                if (k < f.chunks.size())
                    f.chunks[k].key = (le32_at(b, e + 4) & 0x10) != 0;
        }
        if (size == 0 && id != "LIST")
            break;
        at += 8 + size + (size & 1);
    }
    f.ok = true;
    return f;
}

// ---- ffprobe and ffmpeg ------------------------------------------------------

using nvrtest::command_output;

inline bool have_ffmpeg()
{
    return command_output("command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null && echo yes") == "yes\n";
}

#define REQUIRE_FFMPEG()                                                                                    \
    do {                                                                                                    \
        if (!downloadtest::have_ffmpeg())                                                                   \
            GTEST_SKIP() << "ffprobe and ffmpeg are needed (scripts/install-deps.sh installs them)";        \
    } while (0)

// What ffprobe sees in a file.
struct Probe {
    std::string video_codec, audio_codec;
    int width = 0, height = 0;
    std::vector<int> video_sizes, audio_sizes; // packet sizes in order
    std::vector<bool> video_keys;
    std::string errors; // anything ffprobe complained about
};

inline Probe probe(const std::string &file)
{
    Probe p;
    std::string q = "'" + file + "'";
    std::string s = command_output("ffprobe -v error -of csv=p=0 -show_entries stream=codec_type,codec_name,width,height " +
                                q + " 2>/dev/null");
    char line[256];
    for (size_t at = 0; at < s.size();) {
        size_t nl = s.find('\n', at);
        std::string l = s.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? s.size() : nl + 1;
        char name[64] = "", type[64] = "";
        int w = 0, h = 0;
        snprintf(line, sizeof line, "%s", l.c_str());
        if (sscanf(line, "%63[^,],%63[^,],%d,%d", name, type, &w, &h) >= 2) {
            if (strcmp(type, "video") == 0)
                p.video_codec = name, p.width = w, p.height = h;
            else if (strcmp(type, "audio") == 0)
                p.audio_codec = name;
        }
    }
    s = command_output("ffprobe -v error -of csv=p=0 -show_entries packet=codec_type,size,flags " + q + " 2>/dev/null");
    for (size_t at = 0; at < s.size();) {
        size_t nl = s.find('\n', at);
        std::string l = s.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? s.size() : nl + 1;
        char type[16] = "", flags[16] = "";
        int size = 0;
        snprintf(line, sizeof line, "%s", l.c_str());
        if (sscanf(line, "%15[^,],%d,%15s", type, &size, flags) >= 2) {
            if (strcmp(type, "video") == 0) {
                p.video_sizes.push_back(size);
                p.video_keys.push_back(flags[0] == 'K');
            } else {
                p.audio_sizes.push_back(size);
            }
        }
    }
    p.errors = command_output("ffprobe -v error -show_entries format=nb_streams " + q + " 2>&1 >/dev/null");
    return p;
}

// The video stream's packets, concatenated, as ffmpeg copies them out.
inline Bytes video_bytes(const std::string &file)
{
    return command_output("ffmpeg -v error -i '" + file + "' -map 0:v -c copy -f h264 - 2>/dev/null");
}

} // namespace downloadtest
