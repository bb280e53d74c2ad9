// Disk health ("/6206"), per-channel storage quotas ("/6208", "/6209") and
// disk groups ("/6210"). The quota page also shows the group assignment,
// so its one reply answers both.
#include <cstring>
#include <string>

#include "outside/qxdb.h"
#include "storage/storage.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Upper bound for a quota item's channel; it also keeps the value within the uint8_t the daemon
// record holds.
enum { MAX_CHANNEL = 63 };

// Store parameter shared by the quota reply, which shows it as "group_enable", and the group
// setter, which writes it.
const char kGroupModeKey[] = "group_mode";

// One item of "quota_array": the channel is required.
struct QuotaForm {
    int32_t channel;
    int32_t video_quota;
    int32_t picture_quota;
};

// Only the channel is range-checked and required. Both quotas take any whole number, and a missing
// one stays 0 because the form is zeroed before each item is applied.
const JsonField kQuotaItemFields[] = {
    jf_required(jf_conv(JF_INT(QuotaForm, channel, "channel", 0, MAX_CHANNEL), JF_CONV_WHOLE)),
    jf_conv(JF_ANY_INT(QuotaForm, video_quota, "video_quota"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(QuotaForm, picture_quota, "picture_quota"), JF_CONV_WHOLE),
};

// The switches of the quota and group pages, both required.
struct EnableForm {
    int32_t enable;
};
const JsonField kQuotaEnableField =
    jf_required(jf_conv(JF_ANY_INT(EnableForm, enable, "enable"), JF_CONV_SWITCH));
const JsonField kGroupEnableField =
    jf_required(jf_conv(JF_ANY_INT(EnableForm, enable, "group_enable"), JF_CONV_SWITCH));

// The stored groups by group number; a group never stored is empty.
bool read_group_table(DiskGroupRecord (&table)[QXDB_MAX_DISK_GROUPS])
{
    static DiskGroupRecord stored[QXDB_MAX_DISK_GROUPS];
    int32_t n = 0;
    if (read_groups(CONFIG_DB_PATH, stored, &n) != 0)
        return false;
    // The table is cleared, then each row is given its own index as group number, so a group never
    // stored still reads as, for example, table[5].group == 5 with empty channels.
    memset(table, 0, sizeof table);
    for (int i = 0; i < QXDB_MAX_DISK_GROUPS; i++)
        table[i].group = i;
    // Stored records land by their own group number, not by read order. A number outside the table
    // is dropped, and of two records with the same number the later one wins.
    for (int i = 0; i < n && i < QXDB_MAX_DISK_GROUPS; i++)
        if (stored[i].group >= 0 && stored[i].group < QXDB_MAX_DISK_GROUPS)
            table[stored[i].group] = stored[i];
    return true;
}

json_object *quota_entry_json(const QuotaEntry &e)
{
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "channel", e.channel);
    cgi_json_add_int(o, "video_used", e.video_used);
    cgi_json_add_int(o, "video_quota", e.video_quota);
    cgi_json_add_int(o, "picture_used", e.picture_used);
    cgi_json_add_int(o, "picture_quota", e.picture_quota);
    return o;
}

} // namespace

void on_get_smart_info(const char *text)
{
    // Only the last of the first "num" ports is asked about.
    CgiJsonRequest req(text);
    if (!req.obj)
        return;
    json_object *ports = cgi_json_member(req.obj, "port", json_type_array);
    // The count is "num" checked against the "port" array. For example, num 3 with port [1,2,5]
    // asks only about slot 5, item index 2.
    int n = storage_item_count(req.obj, "num", ports, INT32_MAX);
    int32_t slot = 0;
    if (n < 1 || !storage_item_int(ports, static_cast<size_t>(n - 1), 0, STORAGE_SLOT_MAX, &slot))
        return;
    cgi_query(on_storage_ipc_callback, REQ_SMART, &slot, sizeof slot, CGI_JSON);
}

void on_smart_info_cb(int count, const void *payload)
{
    SmartReply r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    // The result field is read up to field_len, so text without a terminator is still bounded. Any
    // occurrence of "PASSED" counts as a passed self-check.
    std::string result(r.result, field_len(r.result));
    cgi_writeback_int("selfEvaluation", result.find("PASSED") != std::string::npos ? 1 : 0);
}

void on_get_quota_info(const char *)
{
    cgi_query(on_storage_ipc_callback, REQ_QUOTA_GET, nullptr, 0, CGI_JSON);
}

// Handed the reply's size in bytes: the entries read are the ones the count
// announces, the record holds and the payload carries, whichever are fewest.
void on_quota_info_cb(int size, const void *payload)
{
    // A reply shorter than the fixed part before the entries writes no answer at all.
    if (!payload || size < static_cast<int>(offsetof(QuotaRecord, entries)))
        return;
    QuotaRecord q;
    memset(&q, 0, sizeof q);
    // Bytes past the record are ignored, and a short payload leaves the rest zeroed. For example,
    // a size covering the header plus 3 entries, with count 5, gives held 3 and so 3 entries,
    // while a negative count gives none.
    size_t take = static_cast<size_t>(size) < sizeof q ? static_cast<size_t>(size) : sizeof q;
    memcpy(&q, payload, take);
    int held = static_cast<int>((take - offsetof(QuotaRecord, entries)) / sizeof(QuotaEntry));
    int entries = q.count > 0 ? q.count : 0;
    if (entries > held)
        entries = held;

    DiskGroupRecord groups[QXDB_MAX_DISK_GROUPS];
    static DiskRecord disks[QXDB_MAX_DISKS];
    int32_t ndisks = 0;
    // Both store reads must succeed before any JSON is built; otherwise the page gets the error
    // answer.
    if (!read_group_table(groups) || read_disks(CONFIG_DB_PATH, disks, &ndisks) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }

    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "enable", q.enable);
    json_object *quotas = json_object_new_array();
    for (int i = 0; i < entries; i++)
        json_object_array_add(quotas, quota_entry_json(q.entries[i]));
    json_object_object_add(o, "quota_array", quotas);

    json_object *channels = json_object_new_array();
    // One string per group in group-number order, empty groups included, because the table has a
    // row for every group number.
    for (const DiskGroupRecord &g : groups)
        json_object_array_add(channels, codec::field_string(g.channels));
    json_object_object_add(o, "channel", channels);

    // One entry per disk slot 1 to 36: its group + 1, or 0 when the slot
    // holds no configured disk.
    int32_t disk_group[STORAGE_MAX_DISKS] = {};
    // For example, an enabled disk in slot 4 of group 0 sets disk_group[3] to 1. Disabled disks
    // and out-of-range slots leave 0, and a repeated slot keeps the later record.
    for (int i = 0; i < ndisks && i < QXDB_MAX_DISKS; i++) {
        const DiskRecord &d = disks[i];
        if (d.slot >= 1 && d.slot <= STORAGE_MAX_DISKS && d.enable != 0)
            disk_group[d.slot - 1] = d.group + 1;
    }
    json_object *disk = json_object_new_array();
    for (int32_t g : disk_group)
        json_object_array_add(disk, json_object_new_int(g));
    json_object_object_add(o, "disk", disk);

    cgi_json_add_int(o, "max_chan", get_param_int(CONFIG_DB_PATH, "max_cameras", 32));
    cgi_json_add_int(o, "group_enable", get_param_int(CONFIG_DB_PATH, kGroupModeKey, 0));
    cgi_writeback_json(o);
}

void on_set_quota_info(const char *text)
{
    CgiJsonRequest req(text);
    QuotaRecord q;
    memset(&q, 0, sizeof q);
    if (!req.obj || cgi_field_int(req.obj, kQuotaEnableField, &q.enable) != 1)
        return;
    // The record carries 8 entries: the daemon is never told of more.
    json_object *items = cgi_json_member(req.obj, "quota_array", json_type_array);
    size_t n = items ? codec::bounded_length(items, STORAGE_MAX_QUOTAS) : 0;
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(items, i);
        QuotaForm form;
        memset(&form, 0, sizeof form);
        // A single malformed item abandons the whole request, so the daemon is sent nothing.
        if (!codec::is_object(item) || cgi_fields_apply(item, kQuotaItemFields, &form) < 0)
            return;
        q.entries[i].channel = static_cast<uint8_t>(form.channel);
        q.entries[i].video_quota = form.video_quota;
        q.entries[i].picture_quota = form.picture_quota;
    }
    // Entries were filled in order from index 0, so the count of items read is also the count of
    // valid entries.
    q.count = static_cast<int32_t>(n);
    cgi_query(on_storage_ipc_callback, REQ_QUOTA_SET, &q, sizeof q, CGI_TEXT);
}

void on_set_disk_group(const char *text)
{
    CgiJsonRequest req(text);
    EnableForm form = {0};
    if (!req.obj || cgi_field_int(req.obj, kGroupEnableField, &form.enable) != 1)
        return;

    // Switching off only stores mode 0 and tells the daemon; any "channel" array in the request is
    // ignored.
    if (form.enable == 0) {
        if (!cgi_store_ok(set_param_int(CONFIG_DB_PATH, kGroupModeKey, 0), kSetAnswersText))
            return;
        int32_t off = 0;
        cgi_notify(REQ_GROUP_MODE, &off, sizeof off);
        cgi_set_done(kSetAnswersText);
        return;
    }

    // Everything is read and stored before the daemon hears of any of it.
    DiskGroupRecord groups[QXDB_MAX_DISK_GROUPS];
    if (!cgi_stored(read_group_table(groups), kSetAnswersText))
        return;
    // The mode is stored and announced only when it was off; when it is already on, the request's
    // value is neither stored nor sent.
    bool switch_on = get_param_int(CONFIG_DB_PATH, kGroupModeKey, 0) == 0;
    if (switch_on && !cgi_store_ok(set_param_int(CONFIG_DB_PATH, kGroupModeKey, form.enable), kSetAnswersText))
        return;
    if (switch_on)
        cgi_notify(REQ_GROUP_MODE, &form.enable, sizeof form.enable);

    // Item i holds the channels of group i; a request without the array
    // changes no group.
    json_object *channels = cgi_json_member(req.obj, "channel", json_type_array);
    size_t n = channels ? codec::bounded_length(channels, QXDB_MAX_DISK_GROUPS) : 0;
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(channels, i);
        // An item that is not a string leaves that group unchanged.
        if (!item || !json_object_is_type(item, json_type_string))
            continue;
        // The change starts from the stored record so every field but the channels keeps its
        // value. The channel bytes are cleared first so nothing of a longer old text remains. The
        // changed group goes only to the daemon; this function does not write it to the store.
        DiskGroupRecord change = groups[i];
        memset(change.channels, 0, sizeof change.channels);
        copy_text(change.channels, json_object_get_string(item));
        cgi_notify(REQ_GROUP_CHANGE, &change, sizeof change);
    }
    // Sent even when no group item was sent, after all the per-group changes.
    cgi_notify(REQ_GROUPS_CHANGED, nullptr, 0);
    cgi_set_done(kSetAnswersText);
}
