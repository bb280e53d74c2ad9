// Connection handling shared by the store's own files; not for handlers.
#pragma once

#include <sqlite3.h>

#include "outside/qxdb_store.h"

namespace qxdb {
namespace detail {

// The process's connection to a store file (opened, schema made, on first
// use); nullptr when the file cannot be opened.
sqlite3 *open_store(const char *path);

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() succeeded.
class Txn {
public:
    explicit Txn(sqlite3 *db);
    ~Txn();
    bool ok() const { return begun_; }
    bool commit();
    Txn(const Txn &) = delete;
    Txn &operator=(const Txn &) = delete;

private:
    sqlite3 *db_;
    bool nested_; // inside a Batch: a savepoint instead of a transaction
    bool begun_;
};

// Creates a kind's table and notes its record type in qxdb_kinds, unless
// they are there already: a table seen registered is not looked at again by
// this process (nor later in the same transaction), and a present one is
// never written again. Call it inside a Txn or Batch.
bool ensure_table(sqlite3 *db, const Kind &k, const char *table);

// The kind of an existing table: a fixed kind by name, or the family that
// the table was made for; nullptr for a table the store does not know.
const Kind *kind_of_table(sqlite3 *db, const char *table);

// Records read or written inside the connection's open transaction, kept
// until it ends (or any part of it is rolled back): memo_get fills rec (size
// bytes) and *result (1 stored, 0 no such row) when it has the row; outside
// a transaction it has none and memo_put keeps nothing.
bool memo_get(sqlite3 *db, const char *table, int32_t key, void *rec, uint32_t size, int *result);
void memo_put(sqlite3 *db, const char *table, int32_t key, const void *rec, uint32_t size, bool stored);
void memo_forget(sqlite3 *db, const char *table, int32_t key);

// Runs a statement without results; true on success.
bool exec(sqlite3 *db, const char *sql);

// A prepared statement of one SQL text on the connection, kept for the
// process's later calls (nullptr when it does not prepare); give it back,
// reset, with give_stmt.
sqlite3_stmt *take_stmt(sqlite3 *db, const char *sql);
void give_stmt(sqlite3_stmt *st);
// Drops the connection's kept statements, before it is closed.
void drop_stmts(sqlite3 *db, bool finalize);

} // namespace detail
} // namespace qxdb
