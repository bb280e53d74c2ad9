// The stored form of a record blob.
//
// Records are mostly zeros (a weekly schedule fills a few of its 48
// segments a day), so the store keeps each one compact:
//     0  0xFF 'Q' 'Z'          mark of the compact form
//     3  form: 1 = zstd frame (with its content checksum), 2 = runs
//     4  record size in bytes, 32-bit little-endian
//     8  form 1: the frame
//        form 2: 5A 2A 4D 18, a 32-bit FNV-1a checksum of bytes 4-7 and
//        of the runs, then the runs: each the count of zero bytes before
//        it and its length (LEB128 each), then its bytes; the record is
//        zero past the last run
// A record that is all but empty (the usual row of a copy: a key or two
// set) takes form 2: zstd spends more on building its tables for one
// frame than on the record itself. Either form packs the same record to
// the same bytes.
// A blob without the mark is a record as it is in memory, the form stores
// made by earlier programs hold; it reads as it always did and is written
// compact the next time it is written. A blob with the mark, or with a
// frame or runs where those of a compact blob start, must decode whole and
// check out, or the read fails: a damaged row never reads as a record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxdb {
namespace blob {

constexpr size_t kHeaderSize = 8;
// Records are small; a header claiming more is damage.
constexpr uint32_t kMaxRecordSize = 16u << 20;

// The compact form of a record, in a buffer of the calling thread that the
// next pack() replaces; nullptr when it cannot be made. The same record
// always packs to the same bytes, so stored rows compare by their blobs.
const void *pack(const void *rec, uint32_t size, size_t *packed_size);

// Fills rec (size bytes) from a stored blob of either form: zero-filled,
// then the stored record's bytes as far as both go. False, with rec all
// zeros, when the blob is damaged.
bool unpack(const void *blob, size_t n, void *rec, uint32_t size);

// Whether the n bytes at p are all zero (what a record of no settings is).
bool all_zero(const void *p, uint32_t n);

// Whether a stored blob is in the compact form (or a damaged one of it).
bool is_packed(const void *blob, size_t n);

// The record size a stored blob holds (its own length for the old form);
// false when a compact blob's header is damaged.
bool stored_size(const void *blob, size_t n, uint32_t *size);

} // namespace blob
} // namespace qxdb
