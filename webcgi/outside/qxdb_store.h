// Generic record store underneath the named config-store calls.
//
// A store file is an SQLite database. Every record kind has a table
//     CREATE TABLE <table> (key INTEGER PRIMARY KEY, data BLOB NOT NULL)
// holding each record in its compact form (qxdb_blob.h; rows stored by
// older programs hold the bytes as they are in memory, and still read);
// named parameters live in
//     CREATE TABLE params (name TEXT PRIMARY KEY, value)
// and the table qxdb_kinds tells which record type each table holds.
//
// Rules every kind follows:
// - a key outside the kind's range, or a store file other than the kind's
//   own, is refused (-1) before the file is touched;
// - a read zero-fills the record; a missing row reads as zeros, a stored row
//   shorter or longer than the record (after a layout change) reads as far as
//   it goes; the key member, when the record has one, is set to the key read;
//   a damaged compact row is a failed read (-1), never a record of garbage;
// - each write or copy is one transaction (BEGIN IMMEDIATE), so another
//   process sees the old or the new records, never part of them, and waits
//   (busy timeout) instead of failing while a writer holds the file;
// - a row that already holds the same bytes is not written again, and a
//   family's table is made and registered once: saving a page unchanged
//   writes nothing to the flash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "outside/qxdb_records.h"
#include "outside/records/members.h"

struct sqlite3;

namespace qxdb {

// Field, FieldType: a named member of a record (outside/records/members.h),
// for copy_table_column_int, the dump tool and the seed tool.

struct Kind {
    const char *file;        // the store file, as a device path (CONFIG_DB_PATH)
    const char *table;       // nullptr: a family, the caller names the table
    const char *record;      // record type name, "DiskRecord"
    uint32_t size;           // record size in bytes
    int32_t key_offset;      // offset of the int32 key member, -1 when none
    int32_t key_min;
    int32_t key_max;
    const Field *fields;     // may be nullptr
    uint32_t field_count;
};

// A kind bound to its record type, so the typed calls below check the type.
template <typename R>
struct TypedKind {
    using Record = R;
    Kind kind;
};

// The record type of a kind object: record_of<decltype(kDisk)> is DiskRecord.
template <typename K>
using record_of = typename std::remove_cv<K>::type::Record;

#define QXDB_CALLER_TABLE nullptr
#define QXDB_KIND(name, file, table, R, member, lo, hi) extern const TypedKind<R> name;
#define QXDB_KIND_NOKEY(name, file, table, R, lo, hi) extern const TypedKind<R> name;
#include "outside/qxdb_kinds.def"
#undef QXDB_KIND
#undef QXDB_KIND_NOKEY

// Every declared kind, families included, in declaration order.
const Kind *const *all_kinds(size_t *count);
// The kind of a fixed table name, or the family of a record type name.
const Kind *find_kind(const char *table);
const Kind *find_family(const char *record);
// The key member's name ("slot", "chnid"), or "key" when the record has none.
const char *key_column(const Kind &k);
const Field *find_field(const Kind &k, const char *name);

bool key_in_range(const Kind &k, int32_t key);
bool valid_table_name(const char *table);
// True when `path` names the kind's store file (as a device path, or the
// same path already under NVR_ROOT).
bool in_its_file(const Kind &k, const char *path);

// The named calls' result: 0 success, -1 failure.
inline int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

// Byte-level calls. `table` names the table of a family and is ignored for
// a fixed kind (pass nullptr). Results: read_raw 1 found, 0 missing, -1
// refused or failed; the others 0 or -1.
int read_raw(const char *path, const Kind &k, const char *table, int32_t key, void *rec, uint32_t size);
// Stored records in key order, at most `capacity`; *count = number filled.
int read_all_raw(const char *path, const Kind &k, const char *table, void *recs, uint32_t size,
                 int32_t capacity, int32_t *count);
int write_raw(const char *path, const Kind &k, const char *table, int32_t key, const void *rec,
              uint32_t size);
// Writes the record under key_base + i for every bit i of the mask whose key
// lies in the kind's range; `fix` adjusts each copy for its channel i
// (default: the key member is set to the key).
int copy_raw(const char *path, const Kind &k, const char *table, const void *rec, uint32_t size,
             uint64_t mask, void (*fix)(void *rec, int32_t chn), int32_t key_base = 0);
int erase_raw(const char *path, const Kind &k, const char *table, int32_t key);
// Walks the stored records in key order: `visit` gets each one in `rec`
// (zero-filled past the stored bytes, key member set) with its key, and
// returns true to stop. 0 (also for a family table not made yet), or -1.
int for_each_raw(const char *path, const Kind &k, const char *table, void *rec, uint32_t size,
                 bool (*visit)(void *ctx, const void *rec, int32_t key), void *ctx);
// The first key of the kind's range whose record is missing or not in use
// (`in_use` false); -1 when every key is taken or the store cannot be read.
int first_free_raw(const char *path, const Kind &k, const char *table, void *rec, uint32_t size,
                   bool (*in_use)(void *ctx, const void *rec), void *ctx);
// Stores `rec` under the first free key, found and taken in one transaction
// (two adds at once never get the same key), with the key member set to it.
// Returns the key, or -1 when none is free or the write fails.
int add_raw(const char *path, const Kind &k, const char *table, void *rec, uint32_t size,
            bool (*in_use)(void *ctx, const void *rec), void *ctx);
// Sets one int32 field in the rows of the masked keys (missing rows are
// created as zero records with that field set).
int set_column_int(const char *path, const char *table, const char *column, int32_t value,
                   uint64_t mask, const char *key_column);

// Several writes and copies as one transaction: one commit (one set of
// flash syncs) for all of them, and all or none of them after a power cut.
// Calls and Batches made on the same store file while a Batch is open join
// it; one that fails (or is not committed) undoes only its own part, and
// the outermost Batch's commit makes the whole lasting. Not committed =
// rolled back.
class Batch {
public:
    explicit Batch(const char *path);
    ~Batch();
    bool ok() const { return begun_; }
    bool commit();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

private:
    ::sqlite3 *db_;
    bool nested_;
    bool begun_;
};

// Closes the cached connections of this process (tests; the CGI just exits).
void close_all();
// The file the store opens for a device path (under NVR_ROOT).
void store_file(const char *path, char *out, size_t size);

// Typed calls.
template <typename R>
inline int key_of(const TypedKind<R> &k, const R *rec)
{
    int32_t key = 0;
    memcpy(&key, reinterpret_cast<const char *>(rec) + k.kind.key_offset, sizeof key);
    return key;
}

template <typename R>
inline int read(const char *path, const TypedKind<R> &k, int32_t key, R *rec, const char *table = nullptr)
{
    static_assert(std::is_trivially_copyable<R>::value, "records are plain data");
    return read_raw(path, k.kind, table, key, rec, sizeof(R));
}

template <typename R>
inline int read_all(const char *path, const TypedKind<R> &k, R *recs, int32_t capacity, int32_t *count,
                    const char *table = nullptr)
{
    return read_all_raw(path, k.kind, table, recs, sizeof(R), capacity, count);
}

// Key taken from the record's key member.
template <typename R>
inline int write(const char *path, const TypedKind<R> &k, const R *rec, const char *table = nullptr)
{
    static_assert(std::is_trivially_copyable<R>::value, "records are plain data");
    if (!rec || k.kind.key_offset < 0)
        return -1;
    return write_raw(path, k.kind, table, key_of(k, rec), rec, sizeof(R));
}

// Key passed by the caller (kinds without a key member).
template <typename R>
inline int write_at(const char *path, const TypedKind<R> &k, int32_t key, const R *rec,
                    const char *table = nullptr)
{
    static_assert(std::is_trivially_copyable<R>::value, "records are plain data");
    return write_raw(path, k.kind, table, key, rec, sizeof(R));
}

template <typename R>
inline int copy(const char *path, const TypedKind<R> &k, const R *rec, uint64_t mask,
                const char *table = nullptr, void (*fix)(void *, int32_t) = nullptr, int32_t key_base = 0)
{
    return copy_raw(path, k.kind, table, rec, sizeof(R), mask, fix, key_base);
}

// fn(const R &rec, int32_t key) for every stored record in key order;
// returning true stops the walk.
template <typename R, typename Fn>
inline int for_each(const char *path, const TypedKind<R> &k, Fn fn, const char *table = nullptr)
{
    R rec;
    return for_each_raw(
        path, k.kind, table, &rec, sizeof(R),
        [](void *ctx, const void *r, int32_t key) -> bool {
            return (*static_cast<Fn *>(ctx))(*static_cast<const R *>(r), key);
        },
        &fn);
}

// Entry i = the record of key key_base + i, for the n keys from key_base, in
// one read: a stored record in its place, the others zeros (key member set,
// when the kind has one). The entries stay so (-1) when the read fails.
template <typename R>
inline int read_by_key(const char *path, const TypedKind<R> &k, R *recs, int32_t n, int32_t key_base = 0,
                       const char *table = nullptr)
{
    static_assert(std::is_trivially_copyable<R>::value, "records are plain data");
    if (!recs || n < 0)
        return -1;
    memset(static_cast<void *>(recs), 0, sizeof(R) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n && k.kind.key_offset >= 0; i++) {
        int32_t key = key_base + i;
        memcpy(reinterpret_cast<char *>(&recs[i]) + k.kind.key_offset, &key, sizeof key);
    }
    return for_each(
        path, k,
        [&](const R &rec, int32_t key) {
            if (key >= key_base && key - key_base < n)
                recs[key - key_base] = rec;
            return key - key_base >= n - 1;
        },
        table);
}

// Writes the `count` records each under its own key member, in one
// transaction: all of them or none.
template <typename R>
inline int write_all(const char *path, const TypedKind<R> &k, const R *recs, int32_t count,
                     const char *table = nullptr)
{
    if (!recs || count < 0)
        return -1;
    Batch batch(path);
    if (!batch.ok())
        return -1;
    for (int32_t i = 0; i < count; i++)
        if (write(path, k, &recs[i], table) < 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

template <typename R, typename Fn>
inline int first_free_slot(const char *path, const TypedKind<R> &k, Fn in_use, const char *table = nullptr)
{
    R rec;
    return first_free_raw(
        path, k.kind, table, &rec, sizeof(R),
        [](void *ctx, const void *r) -> bool { return (*static_cast<Fn *>(ctx))(*static_cast<const R *>(r)); },
        &in_use);
}

// Stores *rec in the first free slot and sets its key member; the key, or -1.
template <typename R, typename Fn>
inline int add_in_free_slot(const char *path, const TypedKind<R> &k, R *rec, Fn in_use,
                            const char *table = nullptr)
{
    static_assert(std::is_trivially_copyable<R>::value, "records are plain data");
    return add_raw(
        path, k.kind, table, rec, sizeof(R),
        [](void *ctx, const void *r) -> bool { return (*static_cast<Fn *>(ctx))(*static_cast<const R *>(r)); },
        &in_use);
}

} // namespace qxdb
