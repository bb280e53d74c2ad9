// Names of the recorder's exception kinds: the keys of their HTTP
// notification targets in the pages.
#include <cstring>

#include "outside/qxdb.h"

namespace {

const char *const kExceptionNames[EXCEPTION_HTTP_ENTRIES] = {
    "diskFull", "diskError", "noDisk", "netDisconnect", "ipConflict", "illegalAccess", "recordError", "videoLoss",
};

} // namespace

int32_t get_exception_name(int32_t index, char *buf, int32_t size)
{
    if (!buf || size <= 0 || index < 0 || index >= EXCEPTION_HTTP_ENTRIES)
        return -1;
    strncpy(buf, kExceptionNames[index], static_cast<size_t>(size) - 1);
    buf[size - 1] = '\0';
    return 0;
}
