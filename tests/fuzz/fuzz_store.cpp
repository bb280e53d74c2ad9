// The config store's stored record blobs: any bytes in a row read as a
// record or as a failed read (a zero record), never anything else, and a
// record that reads packs and reads back the same.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"
#include "outside/qxdb.h"
#include "outside/qxdb_blob.h"
#include "outside/qxdb_store.h"

namespace {

bool all_zero(const void *p, size_t n, size_t from)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = from; i < n; i++)
        if (b[i])
            return false;
    return true;
}

// The input as the stored blob of motion record 1, read by the store.
void read_through_store(const uint8_t *data, size_t size)
{
    static sqlite3 *db = [] {
        get_param_int(CONFIG_DB_PATH, "make", 0);    // the store and its tables
        char file[512];
        qxdb::store_file(CONFIG_DB_PATH, file, sizeof file);
        sqlite3 *d = nullptr;
        if (sqlite3_open(file, &d) != SQLITE_OK)
            abort();
        // Many inputs a second: no syncs for the fuzzer's own writes.
        sqlite3_exec(d, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
        return d;
    }();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO motion (key, data) VALUES (1, ?)", -1, &st, nullptr) !=
        SQLITE_OK)
        abort();
    sqlite3_bind_blob(st, 1, size ? data : reinterpret_cast<const uint8_t *>(""), static_cast<int>(size),
                      SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE)
        abort();
    sqlite3_finalize(st);
    MotionRecord m;
    if (read_motion(CONFIG_DB_PATH, &m, 1) != 0 && (m.chnid != 1 || !all_zero(&m, sizeof m, sizeof m.chnid)))
        abort();    // a failed read left something besides the key
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (fuzz_scratch_root(), true);
    (void)ready;
    static unsigned char rec[26176 + 64], again[26176 + 64];
    // Read as records of a few sizes: the schedule's, the motion record's,
    // and one the input picks.
    uint32_t sizes[] = {26176, 700, size ? static_cast<uint32_t>(data[0]) * 40u : 1u};
    for (uint32_t n : sizes) {
        memset(rec, 0xEE, sizeof rec);
        bool ok = qxdb::blob::unpack(data, size, rec, n);
        if (!ok && !all_zero(rec, n, 0))
            abort();
        if (rec[n] != 0xEE)
            abort();    // wrote past the record
        if (!ok)
            continue;
        size_t packed_n = 0;
        const void *packed = qxdb::blob::pack(rec, n, &packed_n);
        if (!packed || !qxdb::blob::unpack(packed, packed_n, again, n) || memcmp(rec, again, n) != 0)
            abort();
    }
    read_through_store(data, size);
    return 0;
}
