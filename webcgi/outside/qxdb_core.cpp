// The generic record store on SQLite: connections, schema, and the
// byte-level read, write, copy and column calls every named call uses.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_hash.h"
#include "nvr_root.h"
#include "outside/qxdb_blob.h"
#include "outside/qxdb_internal.h"
#include "outside/qxdb_io.h"
#include "outside/qxdb_store.h"

namespace qxdb {
namespace detail {
namespace {

// Several web requests may reach the store at once, and the core daemon
// reads it too: a writer waits this long for the file instead of failing.
constexpr int kBusyTimeoutMs = 20000;
constexpr int kMaxConnections = 8;

struct Connection {
    char file[512];      // the file under the root in force when opened
    sqlite3 *db;
    pid_t pid;
};

Connection g_conns[kMaxConnections];
pthread_mutex_t g_conns_lock = PTHREAD_MUTEX_INITIALIZER;

// Family tables this process has seen made and registered, per connection,
// so that later writes go straight to their rows. When full, tables are
// simply checked again (a read, never a write). A table made or found
// inside a transaction that is still open is pending: it counts as known
// for the rest of the transaction (a copy to many channels writes the same
// tables again and again), stays known once the outermost commit is done,
// and is forgotten when any part of the transaction is rolled back (the
// table may be gone with it; it is then checked again).
constexpr int kMaxKnownTables = 128;
struct KnownTable {
    sqlite3 *db;
    bool pending;
    char name[64];
};
KnownTable g_known[kMaxKnownTables];
// Taken alone, or inside g_conns_lock (open_store runs transactions while
// it holds that one); never the other way round.
pthread_mutex_t g_known_lock = PTHREAD_MUTEX_INITIALIZER;

// Statements prepared once per connection and kept for the process's later
// calls: a copy to 63 channels runs the same few statements on dozens of
// tables, and parsing SQL was a third of its work. Guarded by
// g_stmts_lock; a statement in use is never handed out twice (a second
// user gets one of its own, finalized after use).
constexpr int kMaxStmts = 160;
struct CachedStmt {
    sqlite3 *db;
    sqlite3_stmt *st;
    bool busy;
    uint32_t hash;    // of the SQL text, looked at before the text itself
    char sql[232];
};
CachedStmt g_stmts[kMaxStmts];
pthread_mutex_t g_stmts_lock = PTHREAD_MUTEX_INITIALIZER;

// Frees the rows of one connection in a table kept per connection (each
// row names its connection in `db`; nullptr is a free row).
template <typename Row, size_t N>
void forget_rows(Row (&rows)[N], pthread_mutex_t *lock, sqlite3 *db)
{
    pthread_mutex_lock(lock);
    for (Row &r : rows)
        if (r.db == db)
            r.db = nullptr;
    pthread_mutex_unlock(lock);
}

void forget_tables(sqlite3 *db)
{
    forget_rows(g_known, &g_known_lock, db);
}

bool table_known(sqlite3 *db, const char *table)
{
    pthread_mutex_lock(&g_known_lock);
    bool found = false;
    for (const KnownTable &t : g_known)
        if (t.db == db && strcmp(t.name, table) == 0)
            found = true;
    pthread_mutex_unlock(&g_known_lock);
    return found;
}

// A table made or found registered inside the open transaction.
void note_table(sqlite3 *db, const char *table)
{
    if (strlen(table) >= sizeof g_known[0].name)
        return;
    pthread_mutex_lock(&g_known_lock);
    for (KnownTable &t : g_known) {
        if (!t.db) {
            t.db = db;
            t.pending = true;
            snprintf(t.name, sizeof t.name, "%s", table);
            break;
        }
    }
    pthread_mutex_unlock(&g_known_lock);
}

// Records read or written inside the open transaction of a connection.
// Every transaction of the store is a write transaction (BEGIN IMMEDIATE):
// while it is open no other process can change the file, and this process
// changes records only through the calls below, which keep these up to
// date. So a record read again (a copy reads back the source record the
// same request has just saved) comes from here instead of the file. They
// are dropped when the transaction ends or any part of it is rolled back.
constexpr int kMemoRows = 16;
struct MemoRow {
    sqlite3 *db;             // nullptr: free
    int32_t key;
    bool stored;             // false: no such row
    uint32_t size;
    char table[64];
    unsigned char *rec;
    size_t cap;
};
MemoRow g_memo[kMemoRows];
int g_memo_next = 0;
pthread_mutex_t g_memo_lock = PTHREAD_MUTEX_INITIALIZER;

// Callers hold g_memo_lock.
MemoRow *memo_find(sqlite3 *db, const char *table, int32_t key)
{
    for (MemoRow &m : g_memo)
        if (m.db == db && m.key == key && strcmp(m.table, table) == 0)
            return &m;
    return nullptr;
}

void memo_clear(sqlite3 *db)
{
    forget_rows(g_memo, &g_memo_lock, db);
}

// Per connection, the file's schema version at which this process last
// found its schema in memory current: while the file keeps that version, a
// table missing from the schema in memory is missing from the file too.
struct SchemaSeen {
    sqlite3 *db;
    int version;
};
SchemaSeen g_schema_seen[kMaxConnections];
pthread_mutex_t g_schema_lock = PTHREAD_MUTEX_INITIALIZER;

int schema_seen(sqlite3 *db)
{
    int v = -1;
    pthread_mutex_lock(&g_schema_lock);
    for (const SchemaSeen &e : g_schema_seen)
        if (e.db == db)
            v = e.version;
    pthread_mutex_unlock(&g_schema_lock);
    return v;
}

void set_schema_seen(sqlite3 *db, int version)
{
    pthread_mutex_lock(&g_schema_lock);
    SchemaSeen *slot = nullptr;
    for (SchemaSeen &e : g_schema_seen)
        if (!slot && e.db == db)
            slot = &e;
    for (SchemaSeen &e : g_schema_seen)
        if (!slot && !e.db)
            slot = &e;
    if (!slot)
        slot = &g_schema_seen[0];
    slot->db = db;
    slot->version = version;
    pthread_mutex_unlock(&g_schema_lock);
}

// The end of a transaction, or a part of it rolled back: the pending
// tables settle or are forgotten, the remembered records go.
void end_pending(sqlite3 *db, bool committed)
{
    memo_clear(db);
    pthread_mutex_lock(&g_known_lock);
    for (KnownTable &t : g_known) {
        if (t.db != db || !t.pending)
            continue;
        if (committed)
            t.pending = false;
        else
            t.db = nullptr;
    }
    pthread_mutex_unlock(&g_known_lock);
}

uint32_t sql_hash(const char *sql, size_t *len)
{
    *len = strlen(sql);
    return fnv1a(sql, *len);
}

// Runs a statement on the kind's qxdb_kinds row (table, record, size, key
// range bound in that order); the step's result, or SQLITE_ERROR.
int step_kind_row(sqlite3 *db, const char *sql, const Kind &k, const char *table)
{
    sqlite3_stmt *st = take_stmt(db, sql);
    if (!st)
        return SQLITE_ERROR;
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, k.record, -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 3, static_cast<int>(k.size));
    sqlite3_bind_int(st, 4, k.key_min);
    sqlite3_bind_int(st, 5, k.key_max);
    int rc = sqlite3_step(st);
    give_stmt(st);
    return rc;
}

// Whether the table exists and qxdb_kinds holds exactly this kind for it.
bool registered(sqlite3 *db, const Kind &k, const char *table)
{
    return step_kind_row(db,
                         "SELECT 1 FROM qxdb_kinds k JOIN sqlite_master m ON m.type = 'table' AND m.name = k.name "
                         "WHERE k.name = ? AND k.record = ? AND k.size = ? AND k.key_min = ? AND k.key_max = ?",
                         k, table) == SQLITE_ROW;
}

// Changes whenever a fixed kind is added or changes size, so that a store
// made by an older program gets the new tables on first open.
int32_t schema_stamp()
{
    uint32_t h = kFnv1aBasis;
    auto mix = [&h](const void *p, size_t n) { h = fnv1a(p, n, h); };
    size_t n = 0;
    const Kind *const *kinds = all_kinds(&n);
    for (size_t i = 0; i < n; i++) {
        if (!kinds[i]->table)
            continue;
        mix(kinds[i]->table, strlen(kinds[i]->table) + 1);
        mix(kinds[i]->record, strlen(kinds[i]->record) + 1);
        mix(&kinds[i]->size, sizeof kinds[i]->size);
    }
    return static_cast<int32_t>((h & 0x7fffffffu) | 1u);
}

int user_version(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
}

bool mkdirs_for(const char *file)
{
    char dir[512];
    snprintf(dir, sizeof dir, "%s", file);
    char *slash = strrchr(dir, '/');
    if (!slash || slash == dir)
        return true;
    *slash = '\0';
    for (char *p = dir + 1; *p; p++) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (mkdir(dir, 0755) != 0 && errno != EEXIST)
            return false;
        *p = '/';
    }
    return mkdir(dir, 0755) == 0 || errno == EEXIST;
}

// Whether the schema in memory holds the table (looked up without SQL; it
// may be behind the file when another process has changed the schema).
bool in_schema(sqlite3 *db, const char *table)
{
    return sqlite3_table_column_metadata(db, "main", table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

// The file's schema version (read from the file), or -1.
int schema_version(sqlite3 *db)
{
    sqlite3_stmt *st = take_stmt(db, "PRAGMA schema_version");
    int v = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    give_stmt(st);
    return v;
}

// Makes and registers the table unless it is there already (read only then).
// Runs under g_conns_lock when open_store makes the schema.
bool make_table(sqlite3 *db, const Kind &k, const char *table)
{
    if (in_schema(db, table) && registered(db, k, table))
        return true;
    // Run once per table: not kept among the statements.
    char sql[256];
    snprintf(sql, sizeof sql, "CREATE TABLE IF NOT EXISTS \"%s\" (key INTEGER PRIMARY KEY, data BLOB NOT NULL)",
             table);
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK ||
        step_kind_row(db, "INSERT OR REPLACE INTO qxdb_kinds VALUES (?, ?, ?, ?, ?)", k, table) != SQLITE_DONE)
        return false;
    // The statement checked the schema in memory against the file before it
    // changed both, inside a write transaction: they agree now. (A rollback
    // takes the file's version back, so the note no longer matches.)
    set_schema_seen(db, schema_version(db));
    return true;
}

bool make_schema(sqlite3 *db)
{
    int32_t stamp = schema_stamp();
    if (user_version(db) == stamp)
        return true;
    Txn txn(db);
    if (!txn.ok())
        return false;
    if (user_version(db) == stamp)    // another process made it meanwhile
        return txn.commit();
    bool ok = exec(db, "CREATE TABLE IF NOT EXISTS params (name TEXT PRIMARY KEY, value)") &&
              exec(db, "CREATE TABLE IF NOT EXISTS qxdb_kinds (name TEXT PRIMARY KEY, record TEXT NOT NULL, "
                           "size INTEGER NOT NULL, key_min INTEGER NOT NULL, key_max INTEGER NOT NULL)");
    size_t n = 0;
    const Kind *const *kinds = all_kinds(&n);
    for (size_t i = 0; ok && i < n; i++) {
        if (!kinds[i]->table)
            continue;
        ok = make_table(db, *kinds[i], kinds[i]->table);
    }
    char sql[64];
    snprintf(sql, sizeof sql, "PRAGMA user_version = %d", static_cast<int>(stamp));
    return ok && exec(db, sql) && txn.commit();
}

} // namespace

// Drops the connection's statements (finalized when this process owns the
// connection, forgotten when it was inherited).
void drop_stmts(sqlite3 *db, bool finalize)
{
    forget_rows(g_schema_seen, &g_schema_lock, db);
    pthread_mutex_lock(&g_stmts_lock);
    for (CachedStmt &c : g_stmts) {
        if (c.db != db || !c.st)
            continue;
        if (finalize)
            sqlite3_finalize(c.st);
        c = CachedStmt{};
    }
    pthread_mutex_unlock(&g_stmts_lock);
}

bool memo_get(sqlite3 *db, const char *table, int32_t key, void *rec, uint32_t size, int *result)
{
    if (sqlite3_get_autocommit(db))
        return false;
    pthread_mutex_lock(&g_memo_lock);
    const MemoRow *m = memo_find(db, table, key);
    bool hit = m && m->size == size;
    if (hit) {
        if (m->stored)
            memcpy(rec, m->rec, size);
        *result = m->stored ? 1 : 0;
    }
    pthread_mutex_unlock(&g_memo_lock);
    return hit;
}

void memo_put(sqlite3 *db, const char *table, int32_t key, const void *rec, uint32_t size, bool stored)
{
    if (sqlite3_get_autocommit(db) || strlen(table) >= sizeof g_memo[0].table)
        return;
    pthread_mutex_lock(&g_memo_lock);
    MemoRow *m = memo_find(db, table, key);
    if (!m) {
        m = &g_memo[g_memo_next];
        g_memo_next = (g_memo_next + 1) % kMemoRows;
        m->db = nullptr;
    }
    if (stored && m->cap < size) {
        void *p = realloc(m->rec, size);
        if (!p) {
            m->db = nullptr;
            pthread_mutex_unlock(&g_memo_lock);
            return;
        }
        m->rec = static_cast<unsigned char *>(p);
        m->cap = size;
    }
    if (stored)
        memcpy(m->rec, rec, size);
    m->db = db;
    m->key = key;
    m->stored = stored;
    m->size = size;
    snprintf(m->table, sizeof m->table, "%s", table);
    pthread_mutex_unlock(&g_memo_lock);
}

void memo_forget(sqlite3 *db, const char *table, int32_t key)
{
    pthread_mutex_lock(&g_memo_lock);
    if (MemoRow *m = memo_find(db, table, key))
        m->db = nullptr;
    pthread_mutex_unlock(&g_memo_lock);
}

sqlite3_stmt *take_stmt(sqlite3 *db, const char *sql)
{
    size_t len = 0;
    uint32_t hash = sql_hash(sql, &len);
    pthread_mutex_lock(&g_stmts_lock);
    CachedStmt *free_slot = nullptr;
    for (CachedStmt &c : g_stmts) {
        if (c.st && c.hash == hash && c.db == db && !c.busy && strcmp(c.sql, sql) == 0) {
            c.busy = true;
            pthread_mutex_unlock(&g_stmts_lock);
            return c.st;
        }
        if (!c.st && !free_slot)
            free_slot = &c;
    }
    if (len >= sizeof free_slot->sql)
        free_slot = nullptr;
    if (free_slot) {
        free_slot->db = db;
        free_slot->busy = true;
        free_slot->hash = hash;
        memcpy(free_slot->sql, sql, len + 1);
    }
    pthread_mutex_unlock(&g_stmts_lock);
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, static_cast<int>(len), free_slot ? SQLITE_PREPARE_PERSISTENT : 0, &st,
                                &tail);
    if (rc != SQLITE_OK || !st || (tail && *tail)) {
        // Not one statement: the caller's failure (and nothing kept).
        sqlite3_finalize(st);
        st = nullptr;
    }
    if (free_slot) {
        pthread_mutex_lock(&g_stmts_lock);
        if (st)
            free_slot->st = st;
        else
            *free_slot = CachedStmt{};
        pthread_mutex_unlock(&g_stmts_lock);
    }
    return st;
}

void give_stmt(sqlite3_stmt *st)
{
    if (!st)
        return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    pthread_mutex_lock(&g_stmts_lock);
    for (CachedStmt &c : g_stmts) {
        if (c.st == st) {
            c.busy = false;
            pthread_mutex_unlock(&g_stmts_lock);
            return;
        }
    }
    pthread_mutex_unlock(&g_stmts_lock);
    sqlite3_finalize(st);
}

bool exec(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = take_stmt(db, sql);
    if (!st)
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    give_stmt(st);
    return rc == SQLITE_DONE;
}

// Inside a Batch the connection already holds a transaction: a savepoint
// keeps this step all-or-nothing, and the Batch's commit makes it durable.
Txn::Txn(sqlite3 *db)
    : db_(db), nested_(db && !sqlite3_get_autocommit(db)),
      begun_(db && exec(db, nested_ ? "SAVEPOINT txn" : "BEGIN IMMEDIATE"))
{
    // Nothing is carried over from an earlier transaction (one that SQLite
    // rolled back by itself, on a full disk, never reached our rollback).
    if (begun_ && !nested_)
        end_pending(db_, false);
}

Txn::~Txn()
{
    if (!begun_)
        return;
    if (nested_) {
        exec(db_, "ROLLBACK TO txn");
        exec(db_, "RELEASE txn");
    } else {
        exec(db_, "ROLLBACK");
    }
    end_pending(db_, false);
}

bool Txn::commit()
{
    if (!begun_)
        return false;
    if (!exec(db_, nested_ ? "RELEASE txn" : "COMMIT"))
        return false;    // still open: the destructor rolls back
    begun_ = false;
    if (!nested_)
        end_pending(db_, true);
    return true;
}

bool ensure_table(sqlite3 *db, const Kind &k, const char *table)
{
    if (table_known(db, table))
        return true;
    if (!make_table(db, k, table))
        return false;
    note_table(db, table);
    return true;
}

sqlite3 *open_store(const char *path)
{
    if (!path || !*path)
        return nullptr;
    char file[512];
    store_file(path, file, sizeof file);
    if (strlen(file) >= sizeof file - 1)
        return nullptr;    // cut: not the file the caller meant
    pid_t pid = getpid();
    pthread_mutex_lock(&g_conns_lock);
    Connection *free_slot = nullptr;
    for (Connection &c : g_conns) {
        // A connection made before a fork belongs to the parent; the child
        // leaves it alone and opens its own.
        if (c.db && c.pid == pid && strcmp(c.file, file) == 0) {
            pthread_mutex_unlock(&g_conns_lock);
            return c.db;
        }
        if (!free_slot && (!c.db || c.pid != pid))
            free_slot = &c;
    }
    if (!free_slot) {
        // More store files than slots (a test switching roots): reuse the
        // slots in turn.
        static int next_evict = 0;
        free_slot = &g_conns[next_evict];
        next_evict = (next_evict + 1) % kMaxConnections;
        forget_tables(free_slot->db);
        drop_stmts(free_slot->db, true);
        sqlite3_close(free_slot->db);
        free_slot->db = nullptr;
    }
    io_watch_install();
    sqlite3 *db = nullptr;
    if (mkdirs_for(file) &&
        sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) ==
            SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Reads through a memory map instead of one read call per page: a
        // copy to many channels compares megabytes of stored records.
        exec(db, "PRAGMA mmap_size = 67108864");
        // A new store gets small pages: with compact records a request
        // changes a few rows, and every page it touches is written twice
        // (its old bytes to the rollback journal, then the new ones), so
        // 1 KiB pages write less than half of what 4 KiB pages do. (An
        // existing store keeps its size; an import brings the export's.)
        // The rollback journal stays: with WAL each request still writes
        // its pages twice (log, then checkpoint), and the log and its
        // shared-memory index live beside the store on the flash.
        exec(db, "PRAGMA page_size = 1024");
        if (make_schema(db)) {
            snprintf(free_slot->file, sizeof free_slot->file, "%s", file);
            free_slot->db = db;
            free_slot->pid = pid;
        } else {
            drop_stmts(db, true);
            sqlite3_close(db);
            db = nullptr;
        }
    } else if (db) {
        drop_stmts(db, true);
        sqlite3_close(db);
        db = nullptr;
    }
    pthread_mutex_unlock(&g_conns_lock);
    return db;
}

// The kind of an existing table: a fixed kind by name, or the family that
// the table was made for.
const Kind *kind_of_table(sqlite3 *db, const char *table)
{
    const Kind *k = find_kind(table);
    if (k)
        return k;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT record FROM qxdb_kinds WHERE name = ?", -1, &st, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW)
        k = find_family(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return k;
}

} // namespace detail

using detail::exec;
using detail::open_store;
using detail::Txn;
using detail::kind_of_table;

// A Batch inside another one joins it as a savepoint: its part is undone
// alone when it is not committed, and the outermost commits the whole.
Batch::Batch(const char *path)
    : db_(open_store(path)), nested_(db_ && !sqlite3_get_autocommit(db_)),
      begun_(db_ && exec(db_, nested_ ? "SAVEPOINT batch" : "BEGIN IMMEDIATE"))
{
    if (begun_ && !nested_)
        detail::end_pending(db_, false);
}

Batch::~Batch()
{
    if (!begun_)
        return;
    if (nested_) {
        exec(db_, "ROLLBACK TO batch");
        exec(db_, "RELEASE batch");
    } else {
        exec(db_, "ROLLBACK");
    }
    detail::end_pending(db_, false);
}

bool Batch::commit()
{
    if (!begun_ || !exec(db_, nested_ ? "RELEASE batch" : "COMMIT"))
        return false;
    begun_ = false;
    if (!nested_)
        detail::end_pending(db_, true);
    return true;
}

namespace {

// The table a call works on: the kind's own, or for a family the caller's
// (checked, since it is put into SQL text); nullptr when the call names a
// store file other than the kind's.
const char *target(const char *path, const Kind &k, const char *table)
{
    if (!path || !in_its_file(k, path))
        return nullptr;
    if (k.table)
        return k.table;
    return valid_table_name(table) ? table : nullptr;
}

// The connection for a call on the kind with a record of `size` bytes,
// after the checks every call makes (*t: the table); nullptr when refused
// or the store cannot be opened.
sqlite3 *open_for(const char *path, const Kind &k, const char *table, uint32_t size, const char **t)
{
    *t = target(path, k, table);
    return size == k.size && *t ? open_store(path) : nullptr;
}

bool table_exists(sqlite3 *db, const char *table)
{
    sqlite3_stmt *st = detail::take_stmt(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    if (!st)
        return false;
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    bool found = sqlite3_step(st) == SQLITE_ROW;
    detail::give_stmt(st);
    return found;
}

// Whether the kind's records carry their row key in a member.
bool has_key_member(const Kind &k)
{
    return k.key_offset >= 0 && static_cast<uint32_t>(k.key_offset) + sizeof(int32_t) <= k.size;
}

void set_key(const Kind &k, void *rec, int32_t key)
{
    if (has_key_member(k))
        memcpy(static_cast<char *>(rec) + k.key_offset, &key, sizeof key);
}

// Fills a zeroed record from a stored blob (compact or as in memory), as
// far as both go; false, with the record left zeros, when the blob is
// damaged: such a row is a failed read, never a record of garbage.
bool fill_record(const Kind &k, sqlite3_stmt *st, int col, void *rec, int32_t key)
{
    const void *data = sqlite3_column_blob(st, col);
    int n = sqlite3_column_bytes(st, col);
    bool ok = blob::unpack(data, n > 0 ? static_cast<size_t>(n) : 0, rec, k.size);
    set_key(k, rec, key);
    return ok;
}

// What the schema says of a table without asking the file.
//
// A family table not made yet is common (pages read the actions of every
// event kind), and finding that out through a failing statement and a
// search of the schema table cost more than the rest of a read. When the
// schema in memory lacks the table and the file's schema has not changed
// since this process last found that schema current, it is missing.
// `unsure`: the file must be asked (missing_in_file), with *version.
enum class Schema { has, lacks, unsure };

Schema schema_says(sqlite3 *db, const char *table, int *version)
{
    *version = -1;
    if (detail::in_schema(db, table))
        return Schema::has;
    *version = detail::schema_version(db);
    return *version >= 0 && *version == detail::schema_seen(db) ? Schema::lacks : Schema::unsure;
}

// Asks the file whether the table is missing; a missing one notes the
// schema as current at `version` (from schema_says).
bool missing_in_file(sqlite3 *db, const char *table, int version)
{
    bool missing = !table_exists(db, table);
    if (missing && version >= 0)
        detail::set_schema_seen(db, version);
    return missing;
}

// The kept statement on a table (its "%s" is the table's name), given back
// with detail::give_stmt; a failure on a family table that has not been
// made yet is "no rows" (*missing set), any other failure is an error.
sqlite3_stmt *prepare_on(sqlite3 *db, const char *sql_of_table, const char *table, bool *missing)
{
    int version = -1;
    *missing = schema_says(db, table, &version) == Schema::lacks;
    if (*missing)
        return nullptr;
    char sql[200];
    snprintf(sql, sizeof sql, sql_of_table, table);
    sqlite3_stmt *st = detail::take_stmt(db, sql);
    if (st)
        return st;
    // The failed statement has brought the schema in memory up to date.
    *missing = missing_in_file(db, table, version);
    return nullptr;
}

int select_row(sqlite3 *db, const Kind &k, const char *table, int32_t key, void *rec)
{
    int result = -1;
    if (detail::memo_get(db, table, key, rec, k.size, &result))
        return result;
    bool missing = false;
    sqlite3_stmt *st = prepare_on(db, "SELECT data FROM \"%s\" WHERE key = ?", table, &missing);
    if (!st) {
        if (missing)
            detail::memo_put(db, table, key, rec, k.size, false);
        return missing ? 0 : -1;
    }
    sqlite3_bind_int(st, 1, key);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        result = fill_record(k, st, 0, rec, key) ? 1 : -1;
    } else if (rc == SQLITE_DONE) {
        result = 0;
    }
    detail::give_stmt(st);
    if (result >= 0)
        detail::memo_put(db, table, key, rec, k.size, result == 1);
    return result;
}

// The stored records of the kind's range in key order, inside an open
// connection; fn(rec, key) returns true to stop. Each record is read into
// `rec`, or with a stride, the i-th one into rec + i * stride. 0, or -1.
template <typename Fn>
int walk(sqlite3 *db, const Kind &k, const char *table, void *rec, size_t stride, Fn fn)
{
    bool missing = false;
    sqlite3_stmt *st =
        prepare_on(db, "SELECT key, data FROM \"%s\" WHERE key BETWEEN ? AND ? ORDER BY key", table, &missing);
    if (!st)
        return missing ? 0 : -1;
    sqlite3_bind_int(st, 1, k.key_min);
    sqlite3_bind_int(st, 2, k.key_max);
    int rc;
    char *dest = static_cast<char *>(rec);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        int32_t key = sqlite3_column_int(st, 0);
        if (!fill_record(k, st, 1, dest, key)) {
            rc = SQLITE_CORRUPT;
            break;
        }
        bool stop = fn(dest, key);
        dest += stride;
        if (stop) {
            rc = SQLITE_DONE;
            break;
        }
    }
    detail::give_stmt(st);
    return rc == SQLITE_DONE ? 0 : -1;
}

// The first key of the range whose row is missing or not in use, or -1.
int free_key(sqlite3 *db, const Kind &k, const char *table, void *rec, bool (*in_use)(void *, const void *),
             void *ctx)
{
    int32_t next = k.key_min;
    int32_t found = -1;
    int rc = walk(db, k, table, rec, 0, [&](const void *r, int32_t key) {
        if (key > next || !in_use(ctx, r)) {
            found = key > next ? next : key;
            return true;
        }
        next = key + 1;
        return false;
    });
    if (rc < 0)
        return -1;
    if (found < 0 && next <= k.key_max)
        found = next;
    return found;
}

// Stores records in one table, in their compact form, with statements
// prepared once for all the rows of a copy (and kept for later calls). A
// row that already holds the same blob is left alone (a record always packs
// to the same bytes): saving a page unchanged, or copying settings to
// channels that have them, writes nothing to the flash. A row of the old
// raw form differs, so it is written compact.
//
// One statement does it: it inserts a new row, and updates an existing one
// only where its bytes differ. Where that statement cannot be made (the
// table is not a plain table), the same is done in two steps: a look at the
// stored row, then the row put in place unless it held the same bytes.
class RowWriter {
public:
    RowWriter(sqlite3 *db, const char *table) : db_(db), table_(table)
    {
        char sql[256];
        snprintf(sql, sizeof sql,
                 "INSERT INTO \"%s\" (key, data) VALUES (?, ?) "
                 "ON CONFLICT (key) DO UPDATE SET data = excluded.data WHERE data IS NOT excluded.data",
                 table);
        put_ = detail::take_stmt(db, sql);
        if (put_)
            return;
        snprintf(sql, sizeof sql, "SELECT 1 FROM \"%s\" WHERE key = ? AND data = ?", table);
        same_ = detail::take_stmt(db, sql);
        snprintf(sql, sizeof sql, "INSERT OR REPLACE INTO \"%s\" (key, data) VALUES (?, ?)", table);
        put_ = detail::take_stmt(db, sql);
    }
    ~RowWriter()
    {
        detail::give_stmt(put_);
        detail::give_stmt(same_);
    }
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    bool put(int32_t key, const void *rec, uint32_t size)
    {
        if (!put_)
            return false;
        size_t n = 0;
        const void *packed = blob::pack(rec, size, &n);
        return packed && put_packed(key, rec, size, packed, n);
    }

    // The record and its blob from blob::pack, put as it is.
    bool put_packed(int32_t key, const void *rec, uint32_t size, const void *packed, size_t n)
    {
        if (!put_)
            return false;
        bool ok = (same_ && step(same_, key, packed, n) == SQLITE_ROW) || step(put_, key, packed, n) == SQLITE_DONE;
        if (ok && remember_)
            detail::memo_put(db_, table_, key, rec, size, true);
        else
            detail::memo_forget(db_, table_, key);
        return ok;
    }

    // The rows of a copy are not kept for reading again (one record
    // remembered per channel would cost more than it saves).
    void remember(bool on) { remember_ = on; }

private:
    static int step(sqlite3_stmt *st, int32_t key, const void *data, size_t size)
    {
        sqlite3_bind_int(st, 1, key);
        sqlite3_bind_blob(st, 2, data, static_cast<int>(size), SQLITE_STATIC);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    }

    sqlite3 *db_;
    const char *table_;
    bool remember_ = true;
    sqlite3_stmt *put_ = nullptr;
    sqlite3_stmt *same_ = nullptr;    // only for the two-step way
};

// One write transaction on one table: begun, a family's table made when it
// is new, rows put, committed. Not committed = rolled back.
class TableWrite {
public:
    TableWrite(sqlite3 *db, const Kind &k, const char *table)
        : txn_(db), made_(txn_.ok() && (k.table || detail::ensure_table(db, k, table))),
          rows_(db, table)
    {
    }
    bool ok() const { return made_; }
    void remember(bool on) { rows_.remember(on); }
    bool put(int32_t key, const void *rec, uint32_t size) { return made_ && rows_.put(key, rec, size); }
    bool put_packed(int32_t key, const void *rec, uint32_t size, const void *packed, size_t n)
    {
        return made_ && rows_.put_packed(key, rec, size, packed, n);
    }
    bool commit() { return made_ && txn_.commit(); }

private:
    Txn txn_;
    bool made_;
    RowWriter rows_;
};

// ---- Empty records in family tables not made yet -----------------------------
//
// Pages save and copy the actions of every event kind and region, most of
// them never set: a record that reads the same as no row at all (zeros but
// for the key member), written to a family table that has not been made,
// leaves the table unmade and writes nothing. Only families: their rows are
// read one by one, where a missing row and a missing table read alike.

bool reads_as_absent(const Kind &k, const void *rec, int32_t key)
{
    const unsigned char *p = static_cast<const unsigned char *>(rec);
    if (!has_key_member(k))
        return blob::all_zero(p, k.size);
    int32_t v = 0;
    memcpy(&v, p + k.key_offset, sizeof v);
    uint32_t after = static_cast<uint32_t>(k.key_offset) + sizeof v;
    return v == key && blob::all_zero(p, static_cast<uint32_t>(k.key_offset)) &&
           blob::all_zero(p + after, k.size - after);
}

// Whether a family table has not been made; asked inside a write
// transaction, the answer holds until it ends.
bool family_missing(sqlite3 *db, const char *table)
{
    if (detail::table_known(db, table))
        return false;
    int version = -1;
    Schema says = schema_says(db, table, &version);
    return says == Schema::unsure ? missing_in_file(db, table, version) : says == Schema::lacks;
}

// Runs put (which writes inside a nested TableWrite) unless every record
// it would write reads as absent (`empty`) and the kind's family table is
// not made: then nothing is written. 0, or -1.
template <typename Put>
int put_unless_empty(sqlite3 *db, const Kind &k, const char *table, bool empty, Put put)
{
    if (k.table || !empty)
        return put() ? 0 : -1;
    Txn txn(db);
    if (!txn.ok())
        return -1;
    if (family_missing(db, table))
        return txn.commit() ? 0 : -1;
    return put() && txn.commit() ? 0 : -1;
}

} // namespace

bool valid_table_name(const char *table)
{
    if (!table || !*table || strlen(table) > 63)
        return false;
    if (!(table[0] == '_' || (table[0] >= 'a' && table[0] <= 'z') || (table[0] >= 'A' && table[0] <= 'Z')))
        return false;
    for (const char *p = table; *p; p++) {
        char c = *p;
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return strncmp(table, "sqlite_", 7) != 0;
}

bool in_its_file(const Kind &k, const char *path)
{
    return path && k.file && strcmp(nvr_unroot(path), k.file) == 0;
}

void store_file(const char *path, char *out, size_t size)
{
    nvr_path(out, size, path);
}

int read_raw(const char *path, const Kind &k, const char *table, int32_t key, void *rec, uint32_t size)
{
    if (!rec || size != k.size)
        return -1;
    // Callers use the record whatever the result, so it is always cleared.
    memset(rec, 0, size);
    const char *t = target(path, k, table);
    if (!t || !key_in_range(k, key))
        return -1;
    set_key(k, rec, key);
    sqlite3 *db = open_store(path);
    if (!db)
        return -1;
    return select_row(db, k, t, key, rec);
}

int for_each_raw(const char *path, const Kind &k, const char *table, void *rec, uint32_t size,
                 bool (*visit)(void *ctx, const void *rec, int32_t key), void *ctx)
{
    const char *t = nullptr;
    sqlite3 *db = rec && visit ? open_for(path, k, table, size, &t) : nullptr;
    if (!db)
        return -1;
    return walk(db, k, t, rec, 0, [&](const void *r, int32_t key) { return visit(ctx, r, key); });
}

int read_all_raw(const char *path, const Kind &k, const char *table, void *recs, uint32_t size, int32_t capacity,
                 int32_t *count)
{
    if (count)
        *count = 0;
    if (!recs || size != k.size || capacity <= 0)
        return -1;
    memset(recs, 0, static_cast<size_t>(size) * static_cast<size_t>(capacity));
    const char *t = target(path, k, table);
    sqlite3 *db = t ? open_store(path) : nullptr;
    if (!db)
        return -1;
    int32_t n = 0;
    int rc = walk(db, k, t, recs, size, [&](const void *, int32_t) { return ++n == capacity; });
    if (count)
        *count = n;
    return rc;
}

int write_raw(const char *path, const Kind &k, const char *table, int32_t key, const void *rec, uint32_t size)
{
    const char *t = target(path, k, table);
    if (!rec || size != k.size || !t || !key_in_range(k, key))
        return -1;
    sqlite3 *db = open_store(path);
    if (!db)
        return -1;
    return put_unless_empty(db, k, t, reads_as_absent(k, rec, key), [&] {
        TableWrite w(db, k, t);
        return w.put(key, rec, size) && w.commit();
    });
}

int copy_raw(const char *path, const Kind &k, const char *table, const void *rec, uint32_t size, uint64_t mask,
             void (*fix)(void *rec, int32_t chn), int32_t key_base)
{
    const char *t = target(path, k, table);
    if (!rec || size != k.size || !t)
        return -1;
    sqlite3 *db = open_store(path);
    if (!db)
        return -1;
    // Without a key member or a fix every target gets the same bytes: the
    // record is packed once (a weekly schedule is 26 KB, and a copy to 63
    // channels would pack it 63 times).
    const bool same_each = !fix && !has_key_member(k);
    char *buf = static_cast<char *>(malloc(size));
    if (!buf)
        return -1;
    unsigned char *packed = nullptr;
    size_t packed_size = 0;
    if (same_each) {
        const void *p = blob::pack(rec, size, &packed_size);
        packed = p ? static_cast<unsigned char *>(malloc(packed_size)) : nullptr;
        if (!packed) {
            free(buf);
            return -1;
        }
        memcpy(packed, p, packed_size);
    }
    // Every record the copy would write, as it would be written.
    auto each = [&](auto visit) {
        for (int32_t chn = 0; chn < 64; chn++) {
            int32_t key = key_base + chn;
            if (!(mask >> chn & 1u) || !key_in_range(k, key))
                continue;
            if (!same_each) {
                memcpy(buf, rec, size);
                if (fix)
                    fix(buf, chn);
                else
                    set_key(k, buf, key);
            }
            if (!visit(key, same_each ? rec : buf))
                return false;
        }
        return true;
    };
    bool empty = !k.table && (same_each ? reads_as_absent(k, rec, 0)
                                        : each([&](int32_t key, const void *r) { return reads_as_absent(k, r, key); }));
    int rc = put_unless_empty(db, k, t, empty, [&] {
        TableWrite w(db, k, t);
        w.remember(false);
        return w.ok() &&
               each([&](int32_t key, const void *r) {
                   return same_each ? w.put_packed(key, r, size, packed, packed_size) : w.put(key, r, size);
               }) &&
               w.commit();
    });
    free(packed);
    free(buf);
    return rc;
}

int first_free_raw(const char *path, const Kind &k, const char *table, void *rec, uint32_t size,
                   bool (*in_use)(void *ctx, const void *rec), void *ctx)
{
    const char *t = nullptr;
    sqlite3 *db = rec && in_use ? open_for(path, k, table, size, &t) : nullptr;
    return db ? free_key(db, k, t, rec, in_use, ctx) : -1;
}

int add_raw(const char *path, const Kind &k, const char *table, void *rec, uint32_t size,
            bool (*in_use)(void *ctx, const void *rec), void *ctx)
{
    const char *t = nullptr;
    sqlite3 *db = rec && in_use ? open_for(path, k, table, size, &t) : nullptr;
    char *scratch = db ? static_cast<char *>(malloc(size)) : nullptr;
    if (!scratch)
        return -1;
    int32_t key = -1;
    {
        TableWrite w(db, k, t);
        if (w.ok())
            key = free_key(db, k, t, scratch, in_use, ctx);
        if (key >= 0) {
            set_key(k, rec, key);
            if (!w.put(key, rec, size) || !w.commit())
                key = -1;
        }
    }
    free(scratch);
    return key;
}

int erase_raw(const char *path, const Kind &k, const char *table, int32_t key)
{
    const char *t = target(path, k, table);
    if (!t || !key_in_range(k, key))
        return -1;
    sqlite3 *db = open_store(path);
    if (!db)
        return -1;
    if (!k.table && !table_exists(db, t))
        return 0;
    char sql[160];
    snprintf(sql, sizeof sql, "DELETE FROM \"%s\" WHERE key = ?", t);
    Txn txn(db);
    sqlite3_stmt *st = nullptr;
    bool ok = txn.ok() && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_int(st, 1, key);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    detail::memo_forget(db, t, key);
    return ok && txn.commit() ? 0 : -1;
}

int set_column_int(const char *path, const char *table, const char *column, int32_t value, uint64_t mask,
                   const char *key_col)
{
    if (!path || !valid_table_name(table) || !column || !key_col)
        return -1;
    sqlite3 *db = open_store(path);
    if (!db)
        return -1;
    const Kind *k = kind_of_table(db, table);
    const Field *f = k ? find_field(*k, column) : nullptr;
    if (!f || (f->type != FIELD_I32 && f->type != FIELD_U32) || strcmp(key_column(*k), key_col) != 0 ||
        !in_its_file(*k, path))
        return -1;
    char *buf = static_cast<char *>(malloc(k->size));
    if (!buf)
        return -1;
    bool ok = false;
    {
        TableWrite w(db, *k, table);
        w.remember(false);
        ok = w.ok();
        for (int32_t key = 0; ok && key < 64; key++) {
            if (!(mask >> key & 1u) || !key_in_range(*k, key))
                continue;
            memset(buf, 0, k->size);
            if (select_row(db, *k, table, key, buf) < 0) {
                ok = false;
                break;
            }
            set_key(*k, buf, key);    // a missing row was returned untouched
            memcpy(buf + f->offset, &value, sizeof value);
            ok = w.put(key, buf, k->size);
        }
        ok = ok && w.commit();
    }
    free(buf);
    return ok ? 0 : -1;
}

void close_all()
{
    pthread_mutex_lock(&detail::g_conns_lock);
    pid_t pid = getpid();
    for (detail::Connection &c : detail::g_conns) {
        detail::drop_stmts(c.db, c.db && c.pid == pid);
        if (c.db && c.pid == pid)
            sqlite3_close(c.db);
        detail::forget_tables(c.db);
        c.db = nullptr;
    }
    pthread_mutex_unlock(&detail::g_conns_lock);
}

} // namespace qxdb
