// Named store calls of cameras with more to them than a record read or
// write: one member of a camera or OSD record, models by protocol.
#include <cstring>

#include "outside/qxdb.h"

int32_t write_camera_ip(const char *path, int32_t chn, const char *ip)
{
    if (!ip)
        return -1;
    CameraRecord cam;
    if (qxdb::read(path, qxdb::kCamera, chn, &cam) < 0)
        return -1;
    copy_text(cam.ip_addr, ip);
    return qxdb::status(qxdb::write(path, qxdb::kCamera, &cam));
}

int32_t read_osd_name(const char *path, int32_t chn, char *name, int32_t size)
{
    if (!name || size <= 0)
        return -1;
    name[0] = '\0';
    OsdRecord osd;
    if (qxdb::read(path, qxdb::kOsd, chn, &osd) < 0)
        return -1;
    size_t n = field_len(osd.name);
    if (n > static_cast<size_t>(size) - 1)
        n = static_cast<size_t>(size) - 1;
    memcpy(name, osd.name, n);
    name[n] = '\0';
    return 0;
}

int32_t read_ipc_models_by_protocol(const char *path, int32_t protocol, IpcModelRecord *models, int32_t capacity,
                                    int32_t *count)
{
    if (!models || !count || capacity < 0)
        return -1;
    *count = 0;
    int rc = qxdb::for_each(path, qxdb::kIpcModel, [&](const IpcModelRecord &m, int32_t) {
        if (*count >= capacity)
            return true;
        if (m.protocol == protocol)
            models[(*count)++] = m;
        return false;
    });
    return qxdb::status(rc);
}
