// Compact record blobs: a short header and a zstd frame (see qxdb_blob.h).
#include "outside/qxdb_blob.h"

#include <cstdlib>
#include <cstring>

#include <zstd.h>

#include "nvr_hash.h"

namespace qxdb {
namespace blob {
namespace {

constexpr unsigned char kMark[3] = {0xFF, 'Q', 'Z'};
constexpr unsigned char kFormZstd = 1;
constexpr unsigned char kFormRuns = 2;
// Level 1: records are runs of zeros with a few values, where higher levels
// gain a byte or two for several times the time (a copy packs 63 records).
constexpr int kLevel = 1;

// Both forms start their data with a magic of this many bytes.
constexpr size_t kMagicSize = 4;

// The frame magic, as it lies in a blob (little-endian 0xFD2FB528).
constexpr unsigned char kFrameMagic[kMagicSize] = {0x28, 0xB5, 0x2F, 0xFD};

// Form 2: its magic where a frame would start (no text and no small number
// holds these bytes, so a raw record of an older store is not taken for
// one), then the checksum, then the runs.
constexpr unsigned char kRunsMagic[kMagicSize] = {0x5A, 0x2A, 0x4D, 0x18};
constexpr size_t kRunsSum = kHeaderSize + kMagicSize;
constexpr size_t kRunsStart = kRunsSum + 4;
// A record whose runs take more than this packs as a zstd frame.
constexpr size_t kRunsMax = 64;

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

// A compact blob: marked, or (mark damaged) holding a frame or runs where
// those of a compact blob start.
bool is_compact(const unsigned char *b, size_t n)
{
    if (n >= sizeof kMark && memcmp(b, kMark, sizeof kMark) == 0)
        return true;
    return n >= kHeaderSize + kMagicSize && (memcmp(b + kHeaderSize, kFrameMagic, kMagicSize) == 0 ||
                                             memcmp(b + kHeaderSize, kRunsMagic, kMagicSize) == 0);
}

// ---- Form 2: the runs of an all but empty record ----------------------------

// The checksum of a form-2 blob of n bytes: its record size and its runs.
uint32_t runs_checksum(const unsigned char *b, size_t n)
{
    return fnv1a(b + kRunsStart, n - kRunsStart, fnv1a(b + 4, 4));
}

size_t leb_size(uint32_t v)
{
    size_t n = 1;
    while (v >>= 7)
        n++;
    return n;
}

unsigned char *put_leb(unsigned char *p, uint32_t v)
{
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

bool get_leb(const unsigned char **p, const unsigned char *end, uint32_t *v)
{
    uint64_t x = 0;
    for (int shift = 0; shift < 35 && *p < end; shift += 7) {
        unsigned char c = *(*p)++;
        x |= static_cast<uint64_t>(c & 0x7F) << shift;
        if (!(c & 0x80)) {
            *v = static_cast<uint32_t>(x);
            return x <= UINT32_MAX;
        }
    }
    return false;
}

// The first byte at or after `from` that is not zero, or size.
uint32_t next_set(const unsigned char *r, uint32_t from, uint32_t size)
{
    uint32_t i = from;
    for (; i < size && (i & 7); i++)
        if (r[i])
            return i;
    for (; size - i >= 8; i += 8) {
        uint64_t w;
        memcpy(&w, r + i, sizeof w);
        if (w)
            break;
    }
    for (; i < size; i++)
        if (r[i])
            return i;
    return size;
}

// Writes the runs of r to out (kRunsMax bytes) and sets *n to their length;
// false when they take more. A stretch of one or two zeros stays inside its
// run: a new run would cost as much.
bool make_runs(const unsigned char *r, uint32_t size, unsigned char *out, size_t *n)
{
    unsigned char *p = out;
    uint32_t done = 0;
    for (uint32_t at = next_set(r, 0, size); at < size; at = next_set(r, done, size)) {
        uint32_t end = at;
        while (end < size) {
            if (r[end]) {
                end++;
                continue;
            }
            uint32_t z = end;
            while (z < size && z - end < 3 && !r[z])
                z++;
            if (z == size || z - end == 3)
                break;
            end = z;
        }
        uint32_t gap = at - done, len = end - at;
        if (static_cast<size_t>(p - out) + leb_size(gap) + leb_size(len) + len > kRunsMax)
            return false;
        p = put_leb(put_leb(p, gap), len);
        memcpy(p, r + at, len);
        p += len;
        done = end;
    }
    *n = static_cast<size_t>(p - out);
    return true;
}

// Fills rec (size bytes, all zeros) from the runs of a form-2 blob whose
// header stored_size has checked (record of raw_size bytes); runs past
// rec's end are checked, not copied.
bool unpack_runs(const unsigned char *b, size_t n, uint32_t raw_size, unsigned char *rec, uint32_t size)
{
    if (get32(b + kRunsSum) != runs_checksum(b, n))
        return false;
    const unsigned char *p = b + kRunsStart, *end = b + n;
    uint64_t at = 0;
    while (p < end) {
        uint32_t gap = 0, len = 0;
        if (!get_leb(&p, end, &gap) || !get_leb(&p, end, &len) || len == 0 ||
            static_cast<size_t>(end - p) < len)
            return false;
        at += gap;
        if (at + len > raw_size)
            return false;
        if (at < size)
            memcpy(rec + at, p, at + len <= size ? len : size - at);
        p += len;
        at += len;
    }
    return true;
}

} // namespace

bool all_zero(const void *p, uint32_t n)
{
    return next_set(static_cast<const unsigned char *>(p), 0, n) == n;
}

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
    size_t runs = 0;
    if (!reserve(&c.out, &c.out_size, kRunsStart + kRunsMax))
        return nullptr;
    if (make_runs(static_cast<const unsigned char *>(rec), size, c.out + kRunsStart, &runs)) {
        memcpy(c.out, kMark, sizeof kMark);
        c.out[3] = kFormRuns;
        put32(c.out + 4, size);
        memcpy(c.out + kHeaderSize, kRunsMagic, kMagicSize);
        *packed_size = kRunsStart + runs;
        put32(c.out + kRunsSum, runs_checksum(c.out, *packed_size));
        return c.out;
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
    if (n < kHeaderSize + kMagicSize || memcmp(b, kMark, sizeof kMark) != 0)
        return false;
    uint32_t claimed = get32(b + 4);
    if (claimed > kMaxRecordSize)
        return false;
    if (b[3] == kFormZstd) {
        if (ZSTD_getFrameContentSize(b + kHeaderSize, n - kHeaderSize) != claimed)
            return false;
    } else if (b[3] != kFormRuns || n < kRunsStart || memcmp(b + kHeaderSize, kRunsMagic, kMagicSize) != 0) {
        return false;
    }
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
    if (b[3] == kFormRuns) {
        if (unpack_runs(b, n, raw_size, static_cast<unsigned char *>(rec), size))
            return true;
        memset(rec, 0, size);
        return false;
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
