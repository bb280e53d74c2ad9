/* A minimal CGI program that does what every store write must: open the
 * SQLite config store read-write, write one row in one transaction (with the
 * syncs that make it safe), answer with a json-c object. */
#include <json-c/json.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void)
{
    const char *root = getenv("NVR_ROOT");
    char path[4096];
    snprintf(path, sizeof path, "%s/mnt/nand/app/qxdb.db", root ? root : "");
    sqlite3 *db = NULL;
    int ok = 0;
    /* Waits for other writers as the store does (SQLite's busy timeout):
     * without it, concurrent starts would fail instead of writing. */
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, NULL) == SQLITE_OK &&
        sqlite3_busy_timeout(db, 20000) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN IMMEDIATE", NULL, NULL, NULL) == SQLITE_OK) {
        sqlite3_stmt *st = NULL;
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        /* A value that differs at every start: the row is really written. */
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO params (name, value) VALUES ('bench_floor', ?)", -1, &st,
                               NULL) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, (sqlite3_int64)ts.tv_sec * 1000000000 + ts.tv_nsec);
            ok = sqlite3_step(st) == SQLITE_DONE;
        }
        sqlite3_finalize(st);
        ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", NULL, NULL, NULL) == SQLITE_OK && ok;
    }
    sqlite3_close(db);
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "status", json_object_new_int(ok ? 0 : -1));
    printf("Content-type: application/json\r\n\r\n%s", json_object_to_json_string(answer));
    json_object_put(answer);
    return 0;
}
