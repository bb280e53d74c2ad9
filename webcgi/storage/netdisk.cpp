// Network disks: delete ("/6200"), add ("/6201"), the shares a server
// offers ("/6202") and edit ("/6203"). A network disk is an NFS (type 3) or
// SMB/CIFS (type 10) share kept in the disk records of the store; the core
// daemon mounts it when told.
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "outside/qxfs_log.h"
#include "storage/storage.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"
#include "web_utils/url_codec.h"

namespace {

// The share settings of one disk, as the store keeps them.
struct ShareItem {
    const char *vendor;
    const char *address;
    const char *directory;
    const char *user;
    const char *password;
};

DiskRecord net_disk_record(int32_t slot, int32_t type, const ShareItem &s)
{
    DiskRecord d;
    memset(&d, 0, sizeof d);
    d.slot = slot;
    d.enable = 1;
    d.type = type;
    d.property = 1;
    copy_text(d.vendor, s.vendor);
    copy_text(d.address, s.address);
    copy_text(d.directory, s.directory);
    copy_url_decoded(d.user, s.user);
    copy_url_decoded(d.password, s.password);
    return d;
}

// The kind text of a log entry: "NFS", "SMB/CIFS", or "" when the entry
// names no other type (edit only).
void log_net_disk(int64_t sub, int detail_kind, const DiskRecord &d, bool kind_for_any_type)
{
    NetDiskLogDetail detail;
    memset(&detail, 0, sizeof detail);
    if (d.type == HDD_TYPE_NFS)
        copy_text(detail.kind, "NFS");
    else if (kind_for_any_type || d.type == HDD_TYPE_SMB)
        copy_text(detail.kind, "SMB/CIFS");
    memcpy(detail.address, d.address, sizeof detail.address);
    memcpy(detail.directory, d.directory, sizeof detail.directory);
    detail.address[sizeof detail.address - 1] = '\0';
    detail.directory[sizeof detail.directory - 1] = '\0';

    OpLogRecord log;
    cgi_init_log_info(&log);
    log.sub_type = sub;
    log.chn = d.slot;
    qxfs_log_pack_detail(&log, detail_kind, &detail, sizeof detail);
    cgi_send_oplog(&log);
}

json_object *text_member(json_object *req, const char *key)
{
    return cgi_json_member(req, key, json_type_string);
}

const char *member_text(json_object *req, const char *key)
{
    json_object *v = text_member(req, key);
    const char *s = v ? json_object_get_string(v) : nullptr;
    return s ? s : "";
}

// The slots of a request's "port" array: the first "num" items, at most
// the 33 a slot list holds. False when an item is missing or not a slot.
bool request_slots(json_object *req, SlotList *list)
{
    json_object *ports = cgi_json_member(req, "port", json_type_array);
    int n = storage_item_count(req, "num", ports, STORAGE_MAX_SLOT_LIST);
    if (n < 0)
        return false;
    memset(list, 0, sizeof *list);
    for (int i = 0; i < n; i++)
        if (!storage_item_int(ports, static_cast<size_t>(i), 1, STORAGE_MAX_DISKS, &list->slots[i]))
            return false;
    list->count = n;
    return true;
}

} // namespace

void on_add_net_disk(const char *text)
{
    CgiJsonRequest req(text);
    int32_t type = HDD_TYPE_NFS;
    SlotList list;
    if (!req.obj || cgi_json_whole_int(req.obj, "type", &type) < 0 || !request_slots(req.obj, &list))
        return;

    json_object *vendor = cgi_json_member(req.obj, "vendor", json_type_array);
    json_object *address = cgi_json_member(req.obj, "address", json_type_array);
    json_object *directory = cgi_json_member(req.obj, "directory", json_type_array);
    json_object *user = cgi_json_member(req.obj, "userName", json_type_array);
    json_object *password = cgi_json_member(req.obj, "password", json_type_array);
    static DiskRecord disks[STORAGE_MAX_SLOT_LIST];
    for (int i = 0; i < list.count; i++) {
        size_t k = static_cast<size_t>(i);
        ShareItem s = {storage_item_text(vendor, k), storage_item_text(address, k), storage_item_text(directory, k),
                       storage_item_text(user, k), storage_item_text(password, k)};
        disks[i] = net_disk_record(list.slots[i], type, s);
    }

    // All the new disks or none of them.
    bool stored;
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        stored = batch.ok();
        for (int i = 0; stored && i < list.count; i++)
            stored = write_disk(CONFIG_DB_PATH, &disks[i]) == 0;
        stored = stored && batch.commit();
    }
    if (!cgi_stored(stored, kSetAnswersText))
        return;

    if (cgi_query(on_storage_ipc_callback, REQ_NETDISK_ADD, &list, sizeof list, CGI_TEXT) != 0)
        return;
    for (int i = 0; i < list.count; i++)
        log_net_disk(LOG_SUB_NETDISK_ADD, LOG_DETAIL_NETDISK, disks[i], true);
}

void on_set_net_disk(const char *text)
{
    CgiJsonRequest req(text);
    int32_t slot = 0, type = HDD_TYPE_NFS;
    if (!req.obj || !cgi_json_key(req.obj, "port", 1, STORAGE_MAX_DISKS, &slot) ||
        cgi_json_whole_int(req.obj, "type", &type) < 0)
        return;
    ShareItem s = {member_text(req.obj, "vendor"), member_text(req.obj, "address"),
                   member_text(req.obj, "directory"), member_text(req.obj, "userName"),
                   member_text(req.obj, "password")};
    DiskRecord disk = net_disk_record(slot, type, s);
    // Editing the share of a network disk keeps the group and property the
    // disk page gave it ("/6101"); a slot that held none starts fresh.
    DiskRecord old;
    memset(&old, 0, sizeof old);
    if (!cgi_store_ok(read_disk(CONFIG_DB_PATH, &old, slot), kSetAnswersText))
        return;
    if (old.slot == slot && old.enable == 1 && storage_is_network_disk(old.type)) {
        disk.group = old.group;
        disk.property = old.property;
    }
    if (!cgi_store_ok(write_disk(CONFIG_DB_PATH, &disk), kSetAnswersText))
        return;
    if (cgi_query(on_storage_ipc_callback, REQ_NETDISK_EDIT, &slot, sizeof slot, CGI_TEXT) != 0)
        return;
    log_net_disk(LOG_SUB_NETDISK_EDIT, LOG_DETAIL_NETDISK_EDIT, disk, false);
}

void on_del_net_disk(const char *text)
{
    CgiJsonRequest req(text);
    SlotList list;
    if (!req.obj || !request_slots(req.obj, &list))
        return;
    // The stored records give the log entries; the daemon removes them.
    static DiskRecord stored[QXDB_MAX_DISKS];
    int32_t n = 0;
    if (!cgi_store_ok(read_disks(CONFIG_DB_PATH, stored, &n), kSetAnswersText))
        return;
    if (cgi_query(on_storage_ipc_callback, REQ_NETDISK_DELETE, &list, sizeof list, CGI_TEXT) != 0)
        return;
    for (int i = 0; i < list.count; i++) {
        // Only a slot that has a stored record gets a log entry.
        for (int j = 0; j < n && j < QXDB_MAX_DISKS; j++) {
            if (stored[j].slot == list.slots[i]) {
                log_net_disk(LOG_SUB_NETDISK_DELETE, LOG_DETAIL_NETDISK, stored[j], true);
                break;
            }
        }
    }
}

void on_get_net_shares(const char *text)
{
    CgiJsonRequest req(text);
    ShareQuery query;
    memset(&query, 0, sizeof query);
    if (!req.obj || cgi_json_whole_int(req.obj, "port", &query.slot) < 0 || query.slot < 0 ||
        query.slot > STORAGE_SLOT_MAX)
        return;
    copy_text(query.address, member_text(req.obj, "serverAddr"));
    cgi_query(on_storage_ipc_callback, REQ_SHARE_LIST, &query, sizeof query, CGI_JSON);
}

void on_net_disk_cb(int count, const void *payload)
{
    int32_t res = 0;
    if (!cgi_reply_status(count, payload, &res))
        return;
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "status", 0);
    cgi_json_add_int(o, "res", res);
    cgi_writeback_json(o);
}

// Handed the reply's size in bytes: the paths read are the ones the count
// announces, the record holds and the payload carries, whichever are fewest.
void on_net_shares_cb(int size, const void *payload)
{
    // No bytes at all: a server without shares. Fewer than the count's
    // four: no reply.
    const unsigned char *p = static_cast<const unsigned char *>(payload);
    int32_t count = 0;
    size_t held = 0;
    if (size > 0) {
        if (!p || size < static_cast<int>(sizeof count))
            return;
        memcpy(&count, p, sizeof count);
        held = (static_cast<size_t>(size) - sizeof count) / sizeof ShareListReply::paths[0];
    }
    size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (n > STORAGE_MAX_SHARES)
        n = STORAGE_MAX_SHARES;
    if (n > held)
        n = held;

    json_object *nas = json_object_new_array();
    for (size_t i = 0; i < n; i++) {
        char path[sizeof ShareListReply::paths[0]];
        memcpy(path, p + offsetof(ShareListReply, paths) + i * sizeof path, sizeof path);
        json_object *item = json_object_new_object();
        cgi_json_add_text(item, "filePath", path);
        json_object_array_add(nas, item);
    }
    json_object *o = json_object_new_object();
    json_object_object_add(o, "resultString", json_object_new_string(n > 0 ? "OK" : "NO"));
    json_object_object_add(o, "NAS", nas);
    cgi_writeback_json(o);
}
