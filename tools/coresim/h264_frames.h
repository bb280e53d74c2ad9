// Frames of an H.264 elementary stream (Annex B byte stream, as Debian's
// ffmpeg writes it with "-f h264"), for streaming a recording the way the
// core daemon does.
#pragma once

#include <string>
#include <vector>

struct H264Frame {
    std::string bytes; // the access unit's NAL units with their start codes
    bool key = false;  // holds an IDR picture
};

// Splits the stream into access units: parameter sets, SEI and access
// unit delimiters go with the picture that follows them; a picture starts
// with a slice whose first macroblock is 0. Bytes before the first start
// code are dropped.
std::vector<H264Frame> h264_frames(const std::string &es);
