// The IPC common parameter record: one web parameter of a channel's camera,
// read (request 3225) or set (request 3226) through the core daemon. Every
// camera pass-through page and the PTZ pages build it here.
#pragma once

#include <cstdint>

#include "nvr_records.h"

enum { CGI_REQ_IPC_PARAM_GET = 3225, CGI_REQ_IPC_PARAM_SET = 3226 };

struct IpcParamRecord {
    int32_t chnid;
    char page_name[64];
    char http_name[64];
    char key[128];
    char value[128];
    uint8_t reserved[4];
};
RECORD_SIZE(IpcParamRecord, 392);
RECORD_OFFSET(IpcParamRecord, page_name, 4);
RECORD_OFFSET(IpcParamRecord, http_name, 68);
RECORD_OFFSET(IpcParamRecord, key, 132);
RECORD_OFFSET(IpcParamRecord, value, 260);
RECORD_OFFSET(IpcParamRecord, reserved, 388);

// A zeroed record with the channel and the texts (each cut to its field;
// nullptr leaves a field empty).
IpcParamRecord cgi_ipc_param(int32_t chn, const char *page_name, const char *http_name, const char *key,
                             const char *value);
