// Named store calls: the plate lists of licence-plate recognition.
//
// A plate is stored under a key found from its text (a hash, then the next
// free key when another plate holds that one), so that looking a plate up,
// replacing or removing it costs a few row reads whatever the list's size.
#include <cstdlib>
#include <cstring>

#include "nvr_hash.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace {

// Keys run 0 .. QXDB_ANPR_LIST_KEYS - 1 and wrap around.
constexpr uint32_t kKeys = static_cast<uint32_t>(QXDB_ANPR_LIST_KEYS);
// Plates sharing a run of neighbouring keys; the key space is so much
// larger than any list that a run this long means a damaged table.
constexpr int kMaxProbes = 256;

int32_t next_key(int32_t key)
{
    return static_cast<int32_t>((static_cast<uint32_t>(key) + 1u) % kKeys);
}

// The entry as stored: both texts cut within their fields.
AnprPlateEntry normalised(const AnprPlateEntry &e)
{
    AnprPlateEntry n;
    memset(&n, 0, sizeof n);
    memcpy(n.type, e.type, strnlen(e.type, sizeof e.type - 1));
    memcpy(n.plate, e.plate, strnlen(e.plate, sizeof e.plate - 1));
    return n;
}

// FNV-1a of the plate text.
int32_t home_key(const char *plate)
{
    uint32_t h = fnv1a(plate, strnlen(plate, sizeof(AnprPlateEntry::plate) - 1));
    return static_cast<int32_t>(h % kKeys);
}

bool same_plate(const AnprListRow &row, const char *plate)
{
    return strncmp(row.entry.plate, plate, sizeof row.entry.plate) == 0;
}

// Looks the plate up: 1 and its key (and row), 0 and the free key where it
// belongs, -1 when the list cannot be read.
int find_plate(const char *path, const char *plate, int32_t *key, AnprListRow *row)
{
    int32_t k = home_key(plate);
    for (int i = 0; i < kMaxProbes; i++, k = next_key(k)) {
        int rc = qxdb::read(path, qxdb::kAnprList, k, row);
        if (rc < 0)
            return -1;
        if (rc == 0 || same_plate(*row, plate)) {
            *key = k;
            return rc;
        }
    }
    return -1;
}

int put_row(const char *path, int32_t key, const AnprPlateEntry &e)
{
    AnprListRow row;
    memset(&row, 0, sizeof row);
    row.slot = key;
    row.entry = e;
    return qxdb::write(path, qxdb::kAnprList, &row);
}

// Key `k` of a row lies cyclically within (from, to].
bool between(int32_t from, int32_t k, int32_t to)
{
    return from < to ? (k > from && k <= to) : (k > from || k <= to);
}

// Removes the row at `hole` and moves up the rows after it that could no
// longer be found past the gap.
int remove_row(const char *path, int32_t hole)
{
    if (qxdb::erase_raw(path, qxdb::kAnprList.kind, nullptr, hole) != 0)
        return -1;
    int32_t j = next_key(hole);
    for (int i = 0; i < kMaxProbes; i++, j = next_key(j)) {
        AnprListRow row;
        int rc = qxdb::read(path, qxdb::kAnprList, j, &row);
        if (rc < 0)
            return -1;
        if (rc == 0)
            return 0;
        if (between(hole, home_key(row.entry.plate), j))
            continue;
        if (put_row(path, hole, row.entry) != 0 || qxdb::erase_raw(path, qxdb::kAnprList.kind, nullptr, j) != 0)
            return -1;
        hole = j;
    }
    return -1;
}

int write_one(const char *path, const AnprPlateEntry &entry)
{
    AnprPlateEntry e = normalised(entry);
    AnprListRow row;
    int32_t key = 0;
    if (find_plate(path, e.plate, &key, &row) < 0)
        return -1;
    return put_row(path, key, e);
}

int delete_one(const char *path, const AnprPlateEntry &entry)
{
    AnprPlateEntry e = normalised(entry);
    AnprListRow row;
    int32_t key = 0;
    int rc = find_plate(path, e.plate, &key, &row);
    if (rc <= 0)
        return rc;
    return remove_row(path, key);
}

// Runs `one` for each entry, all of them in one transaction.
int32_t each_entry(const char *path, const AnprPlateEntry *entries, int32_t count,
                   int (*one)(const char *, const AnprPlateEntry &))
{
    if (!entries || count < 0)
        return -1;
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    for (int32_t i = 0; i < count; i++)
        if (one(path, entries[i]) != 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

} // namespace

int32_t write_anpr_list_replace_batch(const char *path, const AnprPlateEntry *entries, int32_t count)
{
    return each_entry(path, entries, count, write_one);
}

int32_t delete_anpr_lists(const char *path, const AnprPlateEntry *entries, int32_t count)
{
    return each_entry(path, entries, count, delete_one);
}

int32_t delete_anpr_list(const char *path, const AnprPlateEntry *entry)
{
    return each_entry(path, entry, 1, delete_one);
}

int32_t write_anpr_list(const char *path, const AnprPlateEntry *entry)
{
    return each_entry(path, entry, 1, write_one);
}

int32_t update_anpr_list(const char *path, const AnprPlateEntry *entry)
{
    if (!entry)
        return -1;
    AnprPlateEntry e = normalised(*entry);
    AnprListRow row;
    int32_t key = 0;
    if (find_plate(path, e.plate, &key, &row) != 1)
        return -1;
    return put_row(path, key, e) == 0 ? 0 : -1;
}

int32_t read_anpr_list_plate(const char *path, AnprPlateEntry *found, const char *plate)
{
    if (!found)
        return -1;
    memset(found, 0, sizeof *found);
    if (!plate)
        return -1;
    AnprPlateEntry want;
    memset(&want, 0, sizeof want);
    copy_text(want.plate, plate);
    AnprListRow row;
    int32_t key = 0;
    int rc = find_plate(path, want.plate, &key, &row);
    if (rc < 0)
        return -1;
    if (rc == 1)
        *found = normalised(row.entry);
    return 0;
}

int32_t read_anpr_lists(const char *path, AnprPlateEntry *entries, int32_t capacity, int32_t *count)
{
    if (count)
        *count = 0;
    if (!entries || capacity <= 0)
        return -1;
    AnprListRow *rows = static_cast<AnprListRow *>(calloc(static_cast<size_t>(capacity), sizeof(AnprListRow)));
    if (!rows)
        return -1;
    int32_t n = 0;
    int rc = qxdb::read_all(path, qxdb::kAnprList, rows, capacity, &n);
    memset(entries, 0, sizeof(AnprPlateEntry) * static_cast<size_t>(capacity));
    for (int32_t i = 0; rc == 0 && i < n; i++)
        entries[i] = normalised(rows[i].entry);
    free(rows);
    if (rc != 0)
        return -1;
    if (count)
        *count = n;
    return 0;
}
