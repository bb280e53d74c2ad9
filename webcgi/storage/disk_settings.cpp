// A disk's property and group ("/6101"), the disk-number check ("/6103") and
// removing a disk entry ("/6207").
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "storage/storage.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

enum {
    PROPERTY_PORT_MAX = 35,
    DISK_NUMBER_MAX = 16,
};

} // namespace

namespace {

// "/6101": the property is required, the group taken when present.
const JsonField kPropertyFields[] = {
    jf_required(jf_conv(JF_INT(DiskRecord, property, "property", 0, 1), JF_CONV_WHOLE)),
    jf_conv(JF_ANY_INT(DiskRecord, group, "group"), JF_CONV_WHOLE),
};

void tell_disk_property(json_object *, int32_t slot, const DiskRecord &disk)
{
    DiskPropertyRequest change = {slot, disk.property, disk.group, 0};
    cgi_notify(REQ_DISK_PROPERTY, &change, sizeof change);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_DISK_PROPERTY, LOG_PARAM_DISK_PROPERTY, slot);
}

const RecordRoute<DiskRecord> kSetDiskProperty = {
    "portId", 0, PROPERTY_PORT_MAX, read_disk, write_disk, JF_ROWS(kPropertyFields), kSetAnswersText, nullptr,
    tell_disk_property};

} // namespace

void on_set_disk_property(const char *req)
{
    cgi_set_record(req, kSetDiskProperty);
}

void on_check_disk_number(const char *req)
{
    if (cgi_text_to_int_in(req, 0, DISK_NUMBER_MAX, nullptr))
        cgi_writeback_webserver(CGI_TEXT, "OK");
}

namespace {

// Status of reply 8496, left for "/6207", which stores the entry before it
// answers.
int32_t g_disk_removed_status = -1;

// Whether the store takes the disk's entry now: written once inside a
// transaction that is then rolled back.
bool disk_entry_storable(const DiskRecord &disk)
{
    qxdb::Batch trial(CONFIG_DB_PATH);
    return trial.ok() && write_disk(CONFIG_DB_PATH, &disk) == 0;
}

} // namespace

void on_del_disk_cb(int count, const void *payload)
{
    if (cgi_reply_status(count, payload, &g_disk_removed_status))
        cgi_reply_handled();
}

void on_del_disk(const char *req)
{
    json_object *obj = get_request_tokener_json_object(req);
    if (!obj)
        return;
    int32_t port = 0, type = 0;
    bool ok = (cgi_json_whole_int(obj, "port", &port) == 1) && (cgi_json_whole_int(obj, "hddType", &type) == 1);
    json_object_put(obj);
    if (!ok)
        return;

    if (type == HDD_TYPE_RAID) {
        RaidRequest raid;
        memset(&raid, 0, sizeof raid);
        raid.id = port;
        cgi_query(on_storage_ipc_callback, REQ_RAID_REMOVE, &raid, sizeof raid, CGI_TEXT);
    } else if (storage_is_network_disk(type)) {
        SlotList list;
        memset(&list, 0, sizeof list);
        list.count = 1;
        list.slots[0] = port;
        cgi_query(on_storage_ipc_callback, REQ_NETDISK_DELETE, &list, sizeof list, CGI_TEXT);
        return; // network disks get no log entry from this route
    } else {
        // The port becomes a store key below, and the daemon must not be
        // told of a disk that cannot exist: refuse one outside the slots.
        if (port < 1 || port > STORAGE_MAX_DISKS)
            return;
        DiskRecord disk;
        memset(&disk, 0, sizeof disk);
        disk.slot = port;
        disk.property = 1;
        // The daemon drops the disk first and the entry is cleared on its
        // reply. A store that could not take the entry is found before the
        // daemon is told, so the disk stays in place.
        if (!cgi_stored(disk_entry_storable(disk), kSetAnswersText))
            return;
        g_disk_removed_status = -1;
        if (cgi_query(on_storage_ipc_callback, REQ_DISK_REMOVE, &port, sizeof port, CGI_TEXT) == 0) {
            if (write_disk(CONFIG_DB_PATH, &disk) != 0)
                cgi_error_to_webserver(CGI_TEXT);
            else
                cgi_writeback_webserver(CGI_TEXT, g_disk_removed_status == 0 ? "OK" : "Error");
        }
    }
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_DISK_REMOVE, LOG_PARAM_DISK, port);
}
