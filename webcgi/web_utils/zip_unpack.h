// Reading and unpacking ZIP archives that come from a request (the
// customisation package). Every member becomes a plain file or directory
// under the target directory, or the archive is refused as a whole:
// no links or devices (whichever field of the entry says so), no absolute
// names, no "..", no drive letters, and caps on the number of members and
// on the bytes unpacked, counted while unpacking so that a header that lies
// about a size cannot pass them.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZipLimits {
    uint32_t max_members;
    uint64_t max_bytes;
};

enum ZipResult {
    ZIP_UNPACKED = 0,
    ZIP_NOT_AN_ARCHIVE = -1, // unreadable, damaged, encrypted, or no zip library
    ZIP_BAD_MEMBER = -2,     // a link, a device, or a name leading out
    ZIP_TOO_LARGE = -3,      // too many members or too many bytes
    ZIP_WRITE_FAILED = -4,   // the target could not be written
};

// What a walk hands its member to.
struct ZipSink {
    virtual ~ZipSink() = default;
    // A directory member ("a/b", no trailing "/").
    virtual bool dir(const char *name) = 0;
    // A file member: begin, its bytes in pieces, end.
    virtual bool begin_file(const char *name) = 0;
    virtual bool data(const void *buf, size_t n) = 0;
    virtual bool end_file() = 0;
};

// Checks every member of the archive in memory and hands it to the sink,
// bytes included (unpacked and checked against the entry's CRC).
ZipResult zip_walk(const void *archive, size_t size, const ZipLimits &limits, ZipSink *sink);

// Unpacks the archive into the directory (a device path), replacing files
// of the same names. Members are unpacked into a private folder beside them
// first and moved in only once the whole archive passed, so a refused
// archive leaves nothing behind.
ZipResult zip_unpack(const void *archive, size_t size, const char *device_dir, const ZipLimits &limits);

// True when the member name stays inside the target directory: relative,
// no empty, "." or ".." part, no "\", ":" or control characters.
bool zip_member_name_ok(const char *name);
