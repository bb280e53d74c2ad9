#include "dispatchreq.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "web_utils/cgi_log.h"

namespace {

struct WebResTable {
    WebRes rows[MAX_WEBREQ_COUNT];
    unsigned char used[MAX_WEBREQ_COUNT];
    int32_t count;
};

WebResTable g_table;

bool same_path(const WebRes &row, const char *path)
{
    return strncmp(row.path, path, WEBRES_PATH_SIZE) == 0 && strlen(path) < WEBRES_PATH_SIZE;
}

// A path as one number: its bytes up to the first NUL, the rest zero. Two
// paths have the same key exactly when strncmp over the path size finds
// them equal.
uint64_t path_key(const char (&path)[WEBRES_PATH_SIZE])
{
    static_assert(WEBRES_PATH_SIZE == sizeof(uint64_t), "a path fits one key");
    unsigned char b[WEBRES_PATH_SIZE] = {};
    for (size_t i = 0; i < WEBRES_PATH_SIZE && path[i]; i++)
        b[i] = static_cast<unsigned char>(path[i]);
    uint64_t k = 0;
    memcpy(&k, b, sizeof k);
    return k;
}

} // namespace

int WebResRegister(const WebRes *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    if (g_table.count + count >= MAX_WEBREQ_COUNT) {
        cgi_log("dispatchreq.c", 62, "", "[ardo debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)");
        return -1;
    }
    int next = 0;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT && next < count; slot++) {
        if (g_table.used[slot])
            continue;
        g_table.rows[slot] = rows[next++];
        g_table.rows[slot].path[WEBRES_PATH_SIZE - 1] = '\0';
        g_table.used[slot] = 1;
        g_table.count++;
    }
    return 0;
}

int WebResUnregister(const WebRes *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    // Every module's array leaves the table at every exit: the slots are
    // looked up among the array's sorted keys rather than compared with
    // each row in turn (that was a sixth of a light request's time).
    uint64_t keys[MAX_WEBREQ_COUNT];
    for (int from = 0; from < count; from += MAX_WEBREQ_COUNT) {
        int n = std::min(count - from, static_cast<int>(MAX_WEBREQ_COUNT));
        for (int i = 0; i < n; i++)
            keys[i] = path_key(rows[from + i].path);
        std::sort(keys, keys + n);
        for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++) {
            if (g_table.used[slot] && std::binary_search(keys, keys + n, path_key(g_table.rows[slot].path))) {
                memset(&g_table.rows[slot], 0, sizeof g_table.rows[slot]);
                g_table.used[slot] = 0;
                g_table.count--;
            }
        }
    }
    return 0;
}

const WebRes *FindWebRes(const char *path)
{
    if (!path)
        return nullptr;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (g_table.used[slot] && same_path(g_table.rows[slot], path))
            return &g_table.rows[slot];
    return nullptr;
}

void DispatchWebReq(const char *path, const char *req)
{
    const WebRes *row = FindWebRes(path);
    if (!row || !row->handler)
        return;
    // A handler that throws must not take the process down with a half
    // answer and an abort; it simply answers nothing more.
    try {
        row->handler(req);
    } catch (...) {
        cgi_log("dispatchreq.c", __LINE__, "", "handler of %s threw", path);
    }
}

int WebResCount()
{
    return g_table.count;
}

const WebRes *WebResSlot(int i)
{
    if (i < 0 || i >= MAX_WEBREQ_COUNT || !g_table.used[i])
        return nullptr;
    return &g_table.rows[i];
}
