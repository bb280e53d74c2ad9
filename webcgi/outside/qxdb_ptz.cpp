// Named store calls: PTZ speeds, PTZ serial ports and tour tables.
#include "outside/qxdb_ptz.h"
#include "outside/qxdb_store.h"

namespace {

// Negative store results become -1, all others 0.
int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

} // namespace

int32_t read_ptz_speed(const char *path, PtzSpeedRecord *speed, int32_t chn)
{
    // The channel number is used directly as the row key.
    return status(qxdb::read(path, qxdb::kPtzSpeed, chn, speed));
}

int32_t write_ptz_speed(const char *path, const PtzSpeedRecord *speed)
{
    // No channel argument: qxdb::write keys the row by the record's own key member.
    return status(qxdb::write(path, qxdb::kPtzSpeed, speed));
}

int32_t read_ptz_port(const char *path, PtzPortRecord *port, int32_t chn)
{
    return status(qxdb::read(path, qxdb::kPtzPort, chn, port));
}

int32_t write_ptz_port(const char *path, const PtzPortRecord *port)
{
    return status(qxdb::write(path, qxdb::kPtzPort, port));
}

int32_t read_ptz_tour(const char *path, PtzTourTable *tours, int32_t chn)
{
    // The whole tour table of one channel is read as a single row keyed by chn.
    return status(qxdb::read(path, qxdb::kPtzTour, chn, tours));
}

int32_t write_ptz_tour(const char *path, const PtzTourTable *tours, int32_t chn)
{
    // Unlike speed and port, the tour table is stored under the explicit chn rather than under a
    // key taken from the record.
    return status(qxdb::write_at(path, qxdb::kPtzTour, chn, tours));
}
