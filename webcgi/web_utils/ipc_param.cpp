/*
 * Builds an IpcParamRecord on a zeroed record, so the reserved bytes and padding reach the daemon
 * as zeros.
 */
#include "web_utils/ipc_param.h"

#include <cstring>

IpcParamRecord cgi_ipc_param(int32_t chn, const char *page_name, const char *http_name, const char *key,
                             const char *value)
{
    IpcParamRecord p;
    memset(&p, 0, sizeof p);
    p.chnid = chn;
    copy_text(p.page_name, page_name);
    copy_text(p.http_name, http_name);
    copy_text(p.key, key);
    copy_text(p.value, value);
    return p;
}
