#include "h264_frames.h"

namespace {

// Positions of the start codes (00 00 01, with a zero before it counted as
// part of a 4-byte one).
std::vector<size_t> start_codes(const std::string &es)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 <= es.size(); i++) {
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            at.push_back(i > 0 && es[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    return at;
}

} // namespace

std::vector<H264Frame> h264_frames(const std::string &es)
{
    std::vector<H264Frame> frames;
    std::vector<size_t> at = start_codes(es);
    H264Frame cur;
    bool has_picture = false;
    for (size_t k = 0; k < at.size(); k++) {
        size_t begin = at[k], end = k + 1 < at.size() ? at[k + 1] : es.size();
        size_t head = es[begin] == 0 && es[begin + 1] == 0 && es[begin + 2] == 0 ? begin + 4 : begin + 3;
        if (head >= end)
            continue;
        unsigned type = static_cast<unsigned char>(es[head]) & 0x1f;
        bool slice = type >= 1 && type <= 5;
        // first_mb_in_slice is the first field of the slice header, as
        // ue(v): its first bit is 1 exactly when it is 0.
        bool first_slice = slice && head + 1 < end && (static_cast<unsigned char>(es[head + 1]) & 0x80);
        bool starts_unit = first_slice || type == 6 || type == 7 || type == 8 || type == 9;
        if (starts_unit && has_picture) {
            frames.push_back(cur);
            cur = H264Frame();
            has_picture = false;
        }
        cur.bytes.append(es, begin, end - begin);
        if (slice)
            has_picture = true;
        if (type == 5)
            cur.key = true;
    }
    if (has_picture)
        frames.push_back(cur);
    return frames;
}
