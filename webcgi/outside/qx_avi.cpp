#include "qx_avi.h"

#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum : uint32_t {
    AVIF_HASINDEX = 0x10,
    AVIF_ISINTERLEAVED = 0x100,
    AVIIF_KEYFRAME = 0x10,
    DEFAULT_FPS = 25,
    MAX_FPS = 240,
    MAX_AUDIO_CHANNELS = 8,
    SUGGESTED_BUFFER = 1 << 20,
};

struct IndexEntry {
    char ckid[4];
    uint32_t flags;
    uint32_t offset; // from the 'movi' tag
    uint32_t size;
};

void put32(std::string &s, uint32_t v)
{
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
    s.append(b, 4);
}

void put16(std::string &s, uint16_t v)
{
    char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    s.append(b, 2);
}

void put_tag(std::string &s, const char *tag)
{
    s.append(tag, 4);
}

uint32_t u32(int32_t v)
{
    return v > 0 ? static_cast<uint32_t>(v) : 0;
}

} // namespace

struct QxAvi {
    FILE *fp = nullptr;
    bool seekable = false;
    off_t base = 0;       // where the file starts in the stream
    bool failed = false;  // a write failed: nothing more is written
    bool started = false; // the header is out

    // Streams, from the first frame.
    bool has_audio = false;
    int32_t audio_codec = QX_AUDIO_NONE;
    uint32_t block_align = 1;

    // Positions, counted from the file's start.
    uint64_t pos = 0;
    uint64_t movi_list = 0;        // the movi LIST header
    size_t avih_flags_at = 0;      // fields of the header to patch
    size_t avih_frames_at = 0;
    size_t video_length_at = 0;
    size_t audio_length_at = 0;

    uint32_t video_frames = 0;
    uint64_t audio_bytes = 0;
    std::vector<IndexEntry> index; // kept only when the sizes can be patched
};

namespace {

bool put(QxAvi *avi, const void *p, size_t n)
{
    if (avi->failed)
        return false;
    if (n && fwrite(p, 1, n, avi->fp) != n) {
        avi->failed = true;
        return false;
    }
    avi->pos += n;
    return true;
}

// The audio stream's format: WAVEFORMATEX tag and bits a sample.
bool audio_format(int32_t codec, uint16_t *tag, uint16_t *bits)
{
    switch (codec) {
    case QX_AUDIO_G711A: *tag = 6, *bits = 8; return true;
    case QX_AUDIO_G711U: *tag = 7, *bits = 8; return true;
    case QX_AUDIO_PCM16: *tag = 1, *bits = 16; return true;
    default: return false;
    }
}

std::string stream_list(const std::string &strh, const std::string &strf)
{
    std::string s;
    put_tag(s, "LIST");
    put32(s, static_cast<uint32_t>(4 + 8 + strh.size() + 8 + strf.size()));
    put_tag(s, "strl");
    put_tag(s, "strh");
    put32(s, static_cast<uint32_t>(strh.size()));
    s += strh;
    put_tag(s, "strf");
    put32(s, static_cast<uint32_t>(strf.size()));
    s += strf;
    return s;
}

// Everything up to and including the movi LIST header, laid out from the
// first frame's descriptor (or none: a video stream of unknown size).
std::string build_header(QxAvi *avi, const QxFrameDesc *d)
{
    QxFrameDesc none;
    memset(&none, 0, sizeof none);
    if (!d)
        d = &none;
    uint32_t fps = d->frame_rate > 0 && d->frame_rate <= static_cast<int32_t>(MAX_FPS) ? u32(d->frame_rate)
                                                                                     : DEFAULT_FPS;
    uint32_t width = u32(d->width), height = u32(d->height);
    const char *fourcc = d->video_codec == QX_VIDEO_H265 ? "HEVC" : "H264";

    uint16_t format_tag = 0, bits = 0;
    avi->has_audio = audio_format(d->audio_codec, &format_tag, &bits) && d->sample_rate > 0 &&
                     d->channels > 0 && d->channels <= static_cast<int32_t>(MAX_AUDIO_CHANNELS);
    uint32_t channels = avi->has_audio ? u32(d->channels) : 0;
    avi->audio_codec = avi->has_audio ? d->audio_codec : QX_AUDIO_NONE;
    avi->block_align = avi->has_audio ? channels * bits / 8 : 1;

    std::string vh, vf;
    put_tag(vh, "vids");
    put_tag(vh, fourcc);
    put32(vh, 0);          // flags
    put32(vh, 0);          // priority, language
    put32(vh, 0);          // initial frames
    put32(vh, 1);          // scale
    put32(vh, fps);        // rate: frames a second
    put32(vh, 0);          // start
    size_t video_length = vh.size();
    put32(vh, 0);          // length, in frames
    put32(vh, SUGGESTED_BUFFER);
    put32(vh, 0xFFFFFFFF); // quality: default
    put32(vh, 0);          // sample size: varies
    put16(vh, 0), put16(vh, 0), put16(vh, static_cast<uint16_t>(width)), put16(vh, static_cast<uint16_t>(height));
    put32(vf, 40);         // BITMAPINFOHEADER
    put32(vf, width);
    put32(vf, height);
    put16(vf, 1);          // planes
    put16(vf, 24);         // bits a pixel
    put_tag(vf, fourcc);
    put32(vf, width * height * 3);
    put32(vf, 0), put32(vf, 0), put32(vf, 0), put32(vf, 0);

    std::string ah, af;
    size_t audio_length = 0;
    if (avi->has_audio) {
        uint32_t rate = u32(d->sample_rate);
        put_tag(ah, "auds");
        put32(ah, 0);                 // handler
        put32(ah, 0);                 // flags
        put32(ah, 0);                 // priority, language
        put32(ah, 0);                 // initial frames
        put32(ah, avi->block_align);  // scale
        put32(ah, rate * avi->block_align); // rate: bytes a second
        put32(ah, 0);                 // start
        audio_length = ah.size();
        put32(ah, 0);                 // length, in blocks
        put32(ah, SUGGESTED_BUFFER);
        put32(ah, 0xFFFFFFFF);
        put32(ah, avi->block_align);  // sample size
        put32(ah, 0), put32(ah, 0);   // frame rectangle
        put16(af, format_tag);        // WAVEFORMATEX
        put16(af, static_cast<uint16_t>(channels));
        put32(af, rate);
        put32(af, rate * avi->block_align);
        put16(af, static_cast<uint16_t>(avi->block_align));
        put16(af, bits);
        put16(af, 0);                 // no extra bytes
    }

    std::string avih;
    put32(avih, 1000000 / fps);
    put32(avih, 0);                   // max bytes a second
    put32(avih, 0);                   // padding granularity
    size_t flags_at = avih.size();
    put32(avih, AVIF_ISINTERLEAVED);
    size_t frames_at = avih.size();
    put32(avih, 0);                   // total frames
    put32(avih, 0);                   // initial frames
    put32(avih, avi->has_audio ? 2 : 1);
    put32(avih, SUGGESTED_BUFFER);
    put32(avih, width);
    put32(avih, height);
    put32(avih, 0), put32(avih, 0), put32(avih, 0), put32(avih, 0);

    std::string video = stream_list(vh, vf), audio = avi->has_audio ? stream_list(ah, af) : "";
    std::string h;
    put_tag(h, "RIFF");
    put32(h, 0);                      // size: patched when possible
    put_tag(h, "AVI ");
    put_tag(h, "LIST");
    put32(h, static_cast<uint32_t>(4 + 8 + avih.size() + video.size() + audio.size()));
    put_tag(h, "hdrl");
    put_tag(h, "avih");
    put32(h, static_cast<uint32_t>(avih.size()));
    avi->avih_flags_at = h.size() + flags_at;
    avi->avih_frames_at = h.size() + frames_at;
    h += avih;
    // Inside a stream list the strh data starts 20 bytes in.
    avi->video_length_at = h.size() + 20 + video_length;
    h += video;
    avi->audio_length_at = avi->has_audio ? h.size() + 20 + audio_length : 0;
    h += audio;
    avi->movi_list = h.size();
    put_tag(h, "LIST");
    put32(h, 0);                      // size: patched when possible
    put_tag(h, "movi");
    return h;
}

bool start(QxAvi *avi, const QxFrameDesc *d)
{
    if (avi->started)
        return !avi->failed;
    avi->started = true;
    try {
        std::string h = build_header(avi, d);
        return put(avi, h.data(), h.size());
    } catch (...) {
        avi->failed = true;
        return false;
    }
}

bool patch32(QxAvi *avi, uint64_t at, uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    if (fseeko(avi->fp, avi->base + static_cast<off_t>(at), SEEK_SET) != 0 || fwrite(b, 1, 4, avi->fp) != 4) {
        avi->failed = true;
        return false;
    }
    return true;
}

// On a stream that can seek: the index after the movi list, then the sizes
// and counts the header was written without.
bool finish_seekable(QxAvi *avi)
{
    uint64_t movi_end = avi->pos;
    uint64_t index_bytes = static_cast<uint64_t>(avi->index.size()) * sizeof(IndexEntry);
    // A RIFF size is 32 bits: a longer file keeps the sizes of a stream.
    if (movi_end + 8 + index_bytes > 0xFFFFFFFFull)
        return true;
    char head[8] = {'i', 'd', 'x', '1'};
    uint32_t n = static_cast<uint32_t>(index_bytes);
    memcpy(head + 4, &n, 4);
    if (!put(avi, head, sizeof head) || !put(avi, avi->index.data(), index_bytes))
        return false;
    uint64_t end = avi->pos;
    bool ok = patch32(avi, 4, static_cast<uint32_t>(end - 8)) &&
              patch32(avi, avi->avih_flags_at, AVIF_ISINTERLEAVED | AVIF_HASINDEX) &&
              patch32(avi, avi->avih_frames_at, avi->video_frames) &&
              patch32(avi, avi->video_length_at, avi->video_frames) &&
              (!avi->has_audio || patch32(avi, avi->audio_length_at,
                                          static_cast<uint32_t>(avi->audio_bytes / avi->block_align))) &&
              patch32(avi, avi->movi_list + 4, static_cast<uint32_t>(movi_end - avi->movi_list - 8));
    return fseeko(avi->fp, avi->base + static_cast<off_t>(end), SEEK_SET) == 0 && ok;
}

} // namespace

QxAvi *qx_avi_open_fp(FILE *fp)
{
    if (!fp)
        return nullptr;
    QxAvi *avi = new (std::nothrow) QxAvi;
    if (!avi)
        return nullptr;
    avi->fp = fp;
    // Only a regular file can be patched; /dev/null and pipes are streams.
    struct stat st;
    int fd = fileno(fp);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        off_t at = ftello(fp);
        avi->seekable = at >= 0;
        avi->base = at >= 0 ? at : 0;
    }
    return avi;
}

int qx_avi_write_fp_ex(QxAvi *avi, const QxFrameDesc *desc, const void *data)
{
    if (!avi || !desc || !data || desc->frame_size <= 0)
        return -1;
    if (!start(avi, desc))
        return -1;
    bool video = desc->frame_type != QX_FRAME_AUDIO;
    if (!video && !avi->has_audio)
        return 0; // no audio stream in this file
    uint32_t size = static_cast<uint32_t>(desc->frame_size);
    char head[8];
    memcpy(head, video ? "00dc" : "01wb", 4);
    memcpy(head + 4, &size, 4);
    uint64_t at = avi->pos;
    static const char pad = 0;
    if (!put(avi, head, sizeof head) || !put(avi, data, size) || ((size & 1) && !put(avi, &pad, 1)))
        return -1;
    if (video)
        avi->video_frames++;
    else
        avi->audio_bytes += size;
    if (avi->seekable) {
        IndexEntry e;
        memcpy(e.ckid, head, 4);
        e.flags = !video || desc->key_frame ? static_cast<uint32_t>(AVIIF_KEYFRAME) : 0u;
        e.offset = static_cast<uint32_t>(at - avi->movi_list - 8);
        e.size = size;
        // Without memory for the index, or past 4 GiB, the file keeps the
        // form of a stream: sizes 0, no index.
        try {
            avi->index.push_back(e);
        } catch (...) {
            avi->seekable = false;
            std::vector<IndexEntry>().swap(avi->index);
        }
    }
    return 0;
}

int qx_avi_close_fp(QxAvi *avi)
{
    if (!avi)
        return -1;
    bool ok = start(avi, nullptr);
    if (ok && avi->seekable)
        ok = finish_seekable(avi);
    if (fflush(avi->fp) != 0)
        ok = false;
    ok = ok && !avi->failed;
    delete avi;
    return ok ? 0 : -1;
}
