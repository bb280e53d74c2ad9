// Compact record blobs: a short header and a zstd frame (see qxdb_blob.h).
#include "outside/qxdb_blob.h"

#include <cstdlib>
#include <cstring>

#include <zstd.h>

namespace qxdb {
namespace blob {
namespace {

constexpr unsigned char kMark[3] = {0xFF, 'Q', 'Z'};
constexpr unsigned char kFormZstd = 1;
// Level 1: records are runs of zeros with a few values, where higher levels
// gain a byte or two for several times the time (a copy packs 63 records).
constexpr int kLevel = 1;

// The frame magic, as it lies in a blob (little-endian 0xFD2FB528).
constexpr unsigned char kFrameMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};

uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A record packed lately, and its compact form. A request often packs the
// same record several times (the schedules a page saves alike, a copy's
// source read back and written to every channel, the records a copy gives
// every channel unchanged): the bytes are compared with these first, and
// packed only when new.
constexpr int kRecent = 4;
struct Recent {
    unsigned char *raw = nullptr;
    size_t raw_cap = 0;
    uint32_t raw_size = 0;
    unsigned char *packed = nullptr;
    size_t packed_cap = 0;
    size_t packed_size = 0;    // 0: empty
};

// The contexts and buffers of one thread, kept for its later records.
struct Codec {
    ZSTD_CCtx *cctx = nullptr;
    ZSTD_DCtx *dctx = nullptr;
    unsigned char *out = nullptr;
    size_t out_size = 0;
    unsigned char *raw = nullptr;
    size_t raw_size = 0;
    Recent recent[kRecent];
    int next_recent = 0;
    ~Codec()
    {
        ZSTD_freeCCtx(cctx);
        ZSTD_freeDCtx(dctx);
        free(out);
        free(raw);
        for (Recent &r : recent) {
            free(r.raw);
            free(r.packed);
        }
    }
};

thread_local Codec t_codec;

bool reserve(unsigned char **buf, size_t *have, size_t need)
{
    if (*have >= need)
        return true;
    void *p = realloc(*buf, need);
    if (!p)
        return false;
    *buf = static_cast<unsigned char *>(p);
    *have = need;
    return true;
}

// A compact blob: marked, or (mark damaged) holding a frame where the
// frame of a compact blob starts.
bool is_compact(const unsigned char *b, size_t n)
{
    if (n >= sizeof kMark && memcmp(b, kMark, sizeof kMark) == 0)
        return true;
    return n >= kHeaderSize + sizeof kFrameMagic && memcmp(b + kHeaderSize, kFrameMagic, sizeof kFrameMagic) == 0;
}

} // namespace

bool is_packed(const void *blob, size_t n)
{
    return blob && is_compact(static_cast<const unsigned char *>(blob), n);
}

namespace {

// The compact form of rec when it was packed lately, else nullptr.
const Recent *recent_pack(const Codec &c, const void *rec, uint32_t size)
{
    for (const Recent &r : c.recent)
        if (r.packed_size && r.raw_size == size && memcmp(r.raw, rec, size) == 0)
            return &r;
    return nullptr;
}

// Keeps rec and its compact form (in c.out) among the recent ones; the
// kept compact form, or c.out itself when there is no room for it.
const unsigned char *keep_recent(Codec &c, const void *rec, uint32_t size, size_t n)
{
    Recent &r = c.recent[c.next_recent];
    c.next_recent = (c.next_recent + 1) % kRecent;
    r.packed_size = 0;
    if (!reserve(&r.raw, &r.raw_cap, size ? size : 1) || !reserve(&r.packed, &r.packed_cap, n))
        return c.out;
    memcpy(r.raw, rec, size);
    memcpy(r.packed, c.out, n);
    r.raw_size = size;
    r.packed_size = n;
    return r.packed;
}

} // namespace

const void *pack(const void *rec, uint32_t size, size_t *packed_size)
{
    *packed_size = 0;
    if (!rec || size > kMaxRecordSize)
        return nullptr;
    Codec &c = t_codec;
    if (const Recent *r = recent_pack(c, rec, size)) {
        *packed_size = r->packed_size;
        return r->packed;
    }
    if (!c.cctx) {
        c.cctx = ZSTD_createCCtx();
        if (!c.cctx || ZSTD_isError(ZSTD_CCtx_setParameter(c.cctx, ZSTD_c_compressionLevel, kLevel)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(c.cctx, ZSTD_c_checksumFlag, 1)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(c.cctx, ZSTD_c_contentSizeFlag, 1))) {
            ZSTD_freeCCtx(c.cctx);
            c.cctx = nullptr;
            return nullptr;
        }
    }
    if (!reserve(&c.out, &c.out_size, kHeaderSize + ZSTD_compressBound(size)))
        return nullptr;
    size_t n = ZSTD_compress2(c.cctx, c.out + kHeaderSize, c.out_size - kHeaderSize, rec, size);
    if (ZSTD_isError(n)) {
        ZSTD_CCtx_reset(c.cctx, ZSTD_reset_session_only);
        return nullptr;
    }
    memcpy(c.out, kMark, sizeof kMark);
    c.out[3] = kFormZstd;
    put32(c.out + 4, size);
    *packed_size = kHeaderSize + n;
    return keep_recent(c, rec, size, *packed_size);
}

bool stored_size(const void *blob, size_t n, uint32_t *size)
{
    const unsigned char *b = static_cast<const unsigned char *>(blob);
    *size = 0;
    if (!b || !is_compact(b, n)) {
        *size = static_cast<uint32_t>(n);
        return n <= kMaxRecordSize;
    }
    if (n < kHeaderSize + sizeof kFrameMagic || memcmp(b, kMark, sizeof kMark) != 0 || b[3] != kFormZstd)
        return false;
    uint32_t claimed = get32(b + 4);
    unsigned long long in_frame = ZSTD_getFrameContentSize(b + kHeaderSize, n - kHeaderSize);
    if (claimed > kMaxRecordSize || in_frame != claimed)
        return false;
    *size = claimed;
    return true;
}

bool unpack(const void *blob, size_t n, void *rec, uint32_t size)
{
    memset(rec, 0, size);
    const unsigned char *b = static_cast<const unsigned char *>(blob);
    if (!b || n == 0)
        return true;
    uint32_t raw_size = 0;
    if (!stored_size(blob, n, &raw_size))
        return false;
    if (!is_compact(b, n)) {
        memcpy(rec, b, raw_size < size ? raw_size : size);
        return true;
    }
    Codec &c = t_codec;
    if (!c.dctx && !(c.dctx = ZSTD_createDCtx()))
        return false;
    // Straight into the record when the sizes agree; else through a buffer
    // of the stored size (a record of another layout reads as far as it goes).
    unsigned char *dst = static_cast<unsigned char *>(rec);
    if (raw_size != size) {
        if (!reserve(&c.raw, &c.raw_size, raw_size ? raw_size : 1))
            return false;
        dst = c.raw;
    }
    // The frame must be the blob's whole rest: one frame, its checksum checked.
    size_t frame = ZSTD_findFrameCompressedSize(b + kHeaderSize, n - kHeaderSize);
    bool ok = !ZSTD_isError(frame) && frame == n - kHeaderSize;
    if (ok) {
        size_t got = ZSTD_decompressDCtx(c.dctx, dst, raw_size, b + kHeaderSize, frame);
        ok = !ZSTD_isError(got) && got == raw_size;
    }
    if (!ok) {
        ZSTD_DCtx_reset(c.dctx, ZSTD_reset_session_only);
        memset(rec, 0, size);
        return false;
    }
    if (dst != rec)
        memcpy(rec, dst, raw_size < size ? raw_size : size);
    return true;
}

} // namespace blob
} // namespace qxdb
