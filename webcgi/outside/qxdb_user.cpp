// Named store calls for user accounts: slot allocation, lookup by name and
// counting, on the generic walk and first-free-slot calls.
#include <cstring>

#include "outside/qxdb.h"

namespace {

bool enabled(const UserRecord &u)
{
    return u.enable != 0;
}

} // namespace

int32_t add_user(const char *path, UserRecord *user)
{
    if (!user)
        return -1;
    return qxdb::status(qxdb::add_in_free_slot(path, qxdb::kUser, user, enabled));
}

int32_t read_user_by_name_n(const char *path, const char *name, int32_t n, UserRecord *user)
{
    if (!user)
        return -1;
    memset(user, 0, sizeof *user);
    if (!name || n <= 0)
        return -1;
    if (n > static_cast<int32_t>(sizeof user->name))
        n = static_cast<int32_t>(sizeof user->name);
    bool found = false;
    qxdb::for_each(path, qxdb::kUser, [&](const UserRecord &r, int32_t) {
        if (!enabled(r))
            return false;
        // The stored name may fill its field: compare a terminated copy.
        char stored[sizeof r.name + 1];
        size_t len = field_len(r.name);
        memcpy(stored, r.name, len);
        stored[len] = '\0';
        if (strncmp(stored, name, static_cast<size_t>(n)) != 0)
            return false;
        *user = r;
        found = true;
        return true;
    });
    return found ? 0 : -1;
}

int32_t read_user_by_name(const char *path, const char *name, UserRecord *user)
{
    // One more than the longest stored name, so only the whole name matches.
    return read_user_by_name_n(path, name, static_cast<int32_t>(sizeof user->name), user);
}

int32_t read_user_count(const char *path)
{
    int32_t count = 0;
    qxdb::for_each(path, qxdb::kUser, [&count](const UserRecord &r, int32_t) {
        count += enabled(r);
        return false;
    });
    return count;
}
