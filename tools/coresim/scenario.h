// Scenario of the simulated core daemon: which replies each request code
// gets. The file format is described in docs/coresim.md.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "h264_frames.h"

// A recording streamed as chunk replies: the frames of an H.264 file, each
// cut into pieces of at most `chunk` bytes (docs/recording-download.md).
struct SimStream {
    std::vector<H264Frame> frames;
    int fps = 25;
    int width = 0;
    int height = 0;
    int chunk = 614400;
    int repeat = 1;
    bool has_end = true;
    int32_t end = -1;  // length of the last chunk: -1 complete, -2 interrupted
};

struct SimReply {
    int32_t code;
    std::string payload;
    int delay_ms = 0;
    std::shared_ptr<const SimStream> stream; // set: the reply is this stream
};

struct Scenario {
    // Request code -> replies in order; an empty list means "never answer".
    std::map<int32_t, std::vector<SimReply>> replies;
};

// Parses a scenario text; relative "file:" items are read from base_dir.
// On a malformed line returns false and says where in err.
bool parse_scenario(const std::string &text, const std::string &base_dir, Scenario &out, std::string &err);
bool load_scenario(const std::string &path, Scenario &out, std::string &err);
