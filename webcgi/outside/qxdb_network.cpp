// Named store calls of the network pages: each record is one row, key 0.
#include "outside/qxdb_network.h"

#include "outside/qxdb_store.h"

namespace {

int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

// The read and write calls of a record kept as a single row.
#define SINGLE_ROW_CALLS(name, R, kind)                                   \
    int32_t read_##name(const char *path, R *rec)                         \
    {                                                                     \
        return status(qxdb::read(path, qxdb::kind, 0, rec));              \
    }                                                                     \
    int32_t write_##name(const char *path, const R *rec)                  \
    {                                                                     \
        return status(qxdb::write_at(path, qxdb::kind, 0, rec));          \
    }

} // namespace

SINGLE_ROW_CALLS(network, NetworkRecord, kNetwork)
SINGLE_ROW_CALLS(network_bond, NetworkRecord, kNetwork)
SINGLE_ROW_CALLS(network_muti, NetworkRecord, kNetwork)
SINGLE_ROW_CALLS(time, TimeRecord, kTime)
SINGLE_ROW_CALLS(pppoe, PppoeRecord, kPppoe)
SINGLE_ROW_CALLS(ddns, DdnsRecord, kDdns)
SINGLE_ROW_CALLS(email, EmailRecord, kEmail)
SINGLE_ROW_CALLS(port, PortRecord, kPort)

int32_t read_network_mode(const char *path, int32_t *mode)
{
    NetworkRecord net;
    int rc = qxdb::read(path, qxdb::kNetwork, 0, &net);
    if (rc < 0 || !mode)
        return -1;
    *mode = rc == 1 ? net.mode : -1;
    return 0;
}
