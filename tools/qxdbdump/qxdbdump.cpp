// qxdbdump: prints the records of a config store file.
//
//   qxdbdump DBFILE                  the tables, their record types and row counts
//   qxdbdump [--hex] DBFILE KIND [KEY]
//                                    the records of one table (or one key) as
//                                    JSON, named members where the record type
//                                    has them, else the bytes in hex;
//                                    KIND "params" prints the named parameters
//
// The file is opened read-only and used as given (no NVR_ROOT prefix).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <json-c/json.h>
#include <sqlite3.h>

#include "outside/qxdb_blob.h"
#include "outside/qxdb_internal.h"
#include "outside/qxdb_store.h"

namespace {

// Returns 2 so that main can pass it straight back as the exit status for bad arguments, the same
// status dump_kind uses for a bad kind name.
int usage()
{
    fprintf(stderr, "usage: qxdbdump DBFILE\n"
                    "       qxdbdump [--hex] DBFILE KIND [KEY]\n");
    return 2;
}

// Each byte becomes two lowercase digits, high nibble first: 0x3a gives "3a", and n bytes give 2n
// characters. Zero bytes give an empty string.
std::string hex(const unsigned char *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Prints rows of 16 bytes: a six-digit hex offset, the bytes, then the printable ASCII characters
// 32 to 126, with '.' for any other byte. On a short last row the missing bytes are padded with
// three spaces each so the ASCII column lines up. For example, 20 bytes print two rows, the second
// with 4 bytes and 12 blank slots.
void hexdump(const unsigned char *p, size_t n)
{
    for (size_t off = 0; off < n; off += 16) {
        printf("  %06zx ", off);
        for (size_t i = off; i < off + 16; i++) {
            if (i < n)
                printf(" %02x", p[i]);
            else
                printf("   ");
        }
        printf("  |");
        for (size_t i = off; i < off + 16 && i < n; i++)
            putchar(p[i] >= 32 && p[i] < 127 ? p[i] : '.');
        printf("|\n");
    }
}

// A schedule as its days, each with its words and the segments in use
// ([slot, start, end, action]); the whole record in hex would be 52 KB.
json_object *schedule_json(json_object *o, const unsigned char *blob, size_t n)
{
    // The record is kept static rather than on the stack and is cleared on each call, so a short
    // blob never shows bytes left over from the previous record.
    static ScheduleRecord s;
    memset(&s, 0, sizeof s);
    // At most sizeof s bytes are copied. A shorter blob leaves the rest zero, and any bytes past
    // the record are ignored.
    memcpy(&s, blob, n < sizeof s ? n : sizeof s);
    json_object *days = json_object_new_array();
    for (const ScheduleDay &day : s.day) {
        json_object *d = json_object_new_object();
        json_object_object_add(d, "valid", json_object_new_int(day.valid));
        json_object_object_add(d, "action", json_object_new_int(day.action));
        json_object *segs = json_object_new_array();
        for (int i = 0; i < SCHEDULE_SEGMENTS; i++) {
            const ScheduleSegment &g = day.seg[i];
            // A segment whose start and end are both empty and whose action is zero counts as
            // unused and is left out. The slot index i goes first in each entry, so the segments
            // that remain keep their positions.
            if (!g.start_time[0] && !g.end_time[0] && !g.action_type)
                continue;
            json_object *e = json_object_new_array();
            json_object_array_add(e, json_object_new_int(i));
            json_object_array_add(e, json_object_new_string_len(g.start_time, static_cast<int>(field_len(g.start_time))));
            json_object_array_add(e, json_object_new_string_len(g.end_time, static_cast<int>(field_len(g.end_time))));
            json_object_array_add(e, json_object_new_int(g.action_type));
            json_object_array_add(segs, e);
        }
        json_object_object_add(d, "segments", segs);
        json_object_array_add(days, d);
    }
    json_object_object_add(o, "days", days);
    return o;
}

// Picks one of three forms: the schedule layout, raw hex when the kind is unknown or declares no
// fields, or one JSON member per declared field.
json_object *record_json(const qxdb::Kind *k, int64_t key, const unsigned char *blob, size_t n)
{
    json_object *o = json_object_new_object();
    json_object_object_add(o, "key", json_object_new_int64(key));
    json_object_object_add(o, "size", json_object_new_int64(static_cast<int64_t>(n)));
    // A recording schedule is the days of a schedule and 4 reserved bytes.
    if (k && (strcmp(k->record, "ScheduleRecord") == 0 || strcmp(k->record, "RecordScheduleRecord") == 0))
        return schedule_json(o, blob, n);
    // k is null when the table has no entry in the kind registry, so the record can only be shown
    // as bytes.
    if (!k || !k->field_count) {
        json_object_object_add(o, "hex", json_object_new_string(hex(blob, n).c_str()));
        return o;
    }
    // Read as the store does: as far as the stored bytes go, the rest zero.
    std::vector<unsigned char> rec(k->size, 0);
    // A blob shorter than the record size reads its missing fields as zero.
    memcpy(rec.data(), blob, n < k->size ? n : k->size);
    for (uint32_t i = 0; i < k->field_count; i++) {
        const qxdb::Field &f = k->fields[i];
        const unsigned char *p = rec.data() + f.offset;
        if (f.type == qxdb::FIELD_TEXT) {
            const char *t = reinterpret_cast<const char *>(p);
            // Text stops at the first NUL or after f.size bytes, whichever comes first.
            json_object_object_add(o, f.name, json_object_new_string_len(t, static_cast<int>(strnlen(t, f.size))));
        } else if (f.type == qxdb::FIELD_FLAGS) {
            std::string flags;
            // Each 32-bit word becomes '1' if it is nonzero and '0' otherwise. For example, a
            // 12-byte field holding 0, 5, 0 gives "010". Trailing bytes that don't fill a whole
            // word are ignored.
            for (uint32_t j = 0; j + 4 <= f.size; j += 4) {
                int32_t v;
                memcpy(&v, p + j, sizeof v);
                flags += v ? '1' : '0';
            }
            json_object_object_add(o, f.name, json_object_new_string(flags.c_str()));
        } else if (f.type == qxdb::FIELD_U32) {
            uint32_t v;
            memcpy(&v, p, sizeof v);
            // The value goes out as int64, so values above 2^31 stay positive. Every other field
            // type is read as a signed 32-bit value.
            json_object_object_add(o, f.name, json_object_new_int64(v));
        } else {
            int32_t v;
            memcpy(&v, p, sizeof v);
            json_object_object_add(o, f.name, json_object_new_int(v));
        }
    }
    return o;
}

int list_tables(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    // If this prepare fails, the file has no qxdb_kinds table and is reported as not a config
    // store.
    if (sqlite3_prepare_v2(db, "SELECT name, record, size, key_min, key_max FROM qxdb_kinds ORDER BY name", -1, &st,
                           nullptr) != SQLITE_OK) {
        fprintf(stderr, "qxdbdump: not a config store: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    printf("%-40s %-24s %6s %11s %6s\n", "KIND", "RECORD", "SIZE", "KEYS", "ROWS");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        std::string sql = std::string("SELECT count(*) FROM \"") + name + "\"";
        sqlite3_stmt *cnt = nullptr;
        long long rows = -1;
        // The kind name goes into the count query only after it passes valid_table_name. The row
        // count stays -1 when the name fails that check or its table can't be read.
        if (qxdb::valid_table_name(name) && sqlite3_prepare_v2(db, sql.c_str(), -1, &cnt, nullptr) == SQLITE_OK &&
            sqlite3_step(cnt) == SQLITE_ROW)
            rows = sqlite3_column_int64(cnt, 0);
        sqlite3_finalize(cnt);
        char keys[32];
        // The key range is printed as min-max, for example "1-16".
        snprintf(keys, sizeof keys, "%d-%d", sqlite3_column_int(st, 3), sqlite3_column_int(st, 4));
        printf("%-40s %-24s %6d %11s %6lld\n", name, sqlite3_column_text(st, 1), sqlite3_column_int(st, 2), keys,
               rows);
    }
    sqlite3_finalize(st);
    return 0;
}

int dump_params(sqlite3 *db, const char *key)
{
    sqlite3_stmt *st = nullptr;
    // With a key, the query fetches that one parameter. Without one, it fetches all of them sorted
    // by name. An unknown key prints an empty object.
    const char *sql = key ? "SELECT name, value FROM params WHERE name = ?" : "SELECT name, value FROM params ORDER BY name";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "qxdbdump: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    if (key)
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    json_object *o = json_object_new_object();
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        // Integer values stay JSON numbers. Any other storage class is printed as its text form.
        json_object *v = sqlite3_column_type(st, 1) == SQLITE_INTEGER
                             ? json_object_new_int64(sqlite3_column_int64(st, 1))
                             : json_object_new_string(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        json_object_object_add(o, name, v);
    }
    sqlite3_finalize(st);
    printf("%s\n", json_object_to_json_string_ext(o, JSON_C_TO_STRING_PRETTY));
    json_object_put(o);
    return 0;
}

int dump_kind(sqlite3 *db, const char *table, const char *key, bool as_hex)
{
    // "params" is handled before the name check because it is a plain table rather than a record
    // kind.
    if (strcmp(table, "params") == 0)
        return dump_params(db, key);
    // Table names can't be bound as parameters, so the name is checked before it is spliced
    // between double quotes into the query.
    if (!qxdb::valid_table_name(table)) {
        fprintf(stderr, "qxdbdump: bad kind name: %s\n", table);
        return 2;
    }
    // This may be null, in which case record_json falls back to hex.
    const qxdb::Kind *k = qxdb::detail::kind_of_table(db, table);
    std::string sql = std::string("SELECT key, data FROM \"") + table + "\"" + (key ? " WHERE key = ?" : "") +
                      " ORDER BY key";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "qxdbdump: no such kind in this file: %s\n", table);
        return 1;
    }
    if (key)
        sqlite3_bind_int64(st, 1, strtoll(key, nullptr, 10));
    json_object *arr = json_object_new_array();
    while (sqlite3_step(st) == SQLITE_ROW) {
        int64_t row_key = sqlite3_column_int64(st, 0);
        const void *stored = sqlite3_column_blob(st, 1);
        size_t stored_n = static_cast<size_t>(sqlite3_column_bytes(st, 1));
        // The record as the store reads it (compact rows unpacked).
        uint32_t n32 = 0;
        std::vector<unsigned char> rec;
        // The resize runs only after stored_size succeeds, because of the comma operator. The
        // extra byte keeps the buffer non-empty even for a zero-length record. A damaged row is
        // reported and skipped, the remaining rows are still printed, and the exit status stays 0.
        if (!qxdb::blob::stored_size(stored, stored_n, &n32) ||
            (rec.resize(n32 + 1u), !qxdb::blob::unpack(stored, stored_n, rec.data(), n32))) {
            fprintf(stderr, "qxdbdump: %s key %lld: damaged record\n", table, static_cast<long long>(row_key));
            continue;
        }
        const unsigned char *blob = rec.data();
        size_t n = n32;
        // Hex mode prints each record as it is read. JSON mode collects the records and prints a
        // single array at the end.
        if (as_hex) {
            printf("%s key %lld: %zu bytes%s%s\n", table, static_cast<long long>(row_key), n, k ? ", " : "",
                   k ? k->record : "");
            hexdump(blob, n);
        } else {
            json_object_array_add(arr, record_json(k, row_key, blob, n));
        }
    }
    sqlite3_finalize(st);
    if (!as_hex)
        printf("%s\n", json_object_to_json_string_ext(arr, JSON_C_TO_STRING_PRETTY));
    json_object_put(arr);
    return 0;
}

} // namespace

// Counting the arguments after an optional leading --hex: 1 lists the tables, 2 dumps a kind, and
// 3 dumps one key. --hex is recognised only as the first argument and has no effect on the table
// listing.
int main(int argc, char **argv)
{
    int i = 1;
    bool as_hex = false;
    if (i < argc && strcmp(argv[i], "--hex") == 0) {
        as_hex = true;
        i++;
    }
    if (argc - i < 1 || argc - i > 3)
        return usage();
    const char *file = argv[i];
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // db is left null only when SQLite could not allocate the handle, and sqlite3_close
        // accepts null.
        fprintf(stderr, "qxdbdump: cannot open %s: %s\n", file, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    // Waits up to 5 seconds when another process holds a lock on the file, instead of failing at
    // once.
    sqlite3_busy_timeout(db, 5000);
    int rc = argc - i == 1 ? list_tables(db) : dump_kind(db, argv[i + 1], argc - i == 3 ? argv[i + 2] : nullptr, as_hex);
    sqlite3_close(db);
    return rc;
}
