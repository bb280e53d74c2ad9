// Named store calls of the network service pages.
#include "outside/qxdb_netsvc.h"

#include "outside/qxdb_store.h"

namespace {

// Negative store results become -1 and all others 0, which hides the difference between a found
// row (1) and 0.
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

// Each expansion defines read_<name> and write_<name> for a record kept as the single row under
// key 0.
SINGLE_ROW_CALLS(push_msg_nvr_event, PushNvrEvent, kPushNvrEvent)
SINGLE_ROW_CALLS(p2p_info, P2pRecord, kP2p)
SINGLE_ROW_CALLS(snmp, SnmpRecord, kSnmp)
SINGLE_ROW_CALLS(multicast, MulticastRecord, kMulticast)

int32_t read_push_msg_events(const char *path, PushMsgEvent *events, int32_t capacity, int32_t *count)
{
    // read_all fills at most capacity events and reports how many through count.
    return status(qxdb::read_all(path, qxdb::kPushMsgEvent, events, capacity, count));
}

int32_t write_push_msg_event(const char *path, const PushMsgEvent *event)
{
    // qxdb::write takes no key, so the row comes from the event's own key member; the event must
    // carry its key before this call.
    return status(qxdb::write(path, qxdb::kPushMsgEvent, event));
}

int32_t read_ssl_params(const char *path, SslParamsRecord *ssl, int32_t index)
{
    // The index is used as the row key as given, unlike the single-row calls above that always use
    // key 0.
    return status(qxdb::read(path, qxdb::kSslParams, index, ssl));
}

int32_t write_ssl_params(const char *path, const SslParamsRecord *ssl, int32_t index)
{
    // write_at stores under the caller's index rather than under a key read from the record.
    return status(qxdb::write_at(path, qxdb::kSslParams, index, ssl));
}
