// RAID arrays: create ("/6104"), remove ("/6105"), hot spare ("/6106"),
// rebuild ("/6107") and the RAID mode switch ("/6108", "/6109"). The arrays
// themselves belong to the core daemon; these routes relay the actions.
#include <cstdio>
#include <cstring>

#include "outside/qxdb.h"
#include "storage/storage.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/query_route.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

enum { RAID_ID_MIN = 10, RAID_ID_MAX = 15, RAID_REMOVE_ID_MAX = 16, RAID_MEMBER_BITS = 16 };

const char kRaidModeKey[] = "raidmode";

// The members of a creation request, all required.
struct RaidCreateForm {
    int32_t id;
    int32_t enable;
    int32_t level;
    int32_t sata_cnt;
    int32_t sata_port;   // bit mask of member slots
};

const JsonField kRaidCreateFields[] = {
    jf_required(jf_conv(JF_INT(RaidCreateForm, id, "id", RAID_ID_MIN, RAID_ID_MAX), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_ANY_INT(RaidCreateForm, enable, "enable"), JF_CONV_SWITCH)),
    jf_required(jf_conv(JF_INT(RaidCreateForm, level, "level", 0, INT32_MAX), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(RaidCreateForm, sata_cnt, "sata_cnt", 0, INT32_MAX), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(RaidCreateForm, sata_port, "sata_port", 0, INT32_MAX), JF_CONV_WHOLE)),
};

// Hot spare: a missing member counts as 0.
struct HotSpareForm {
    int32_t port;
    int32_t hotflag;
};

const JsonField kHotSpareFields[] = {
    jf_conv(JF_INT(HotSpareForm, port, "port", 0, STORAGE_SLOT_MAX), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(HotSpareForm, hotflag, "hotflag"), JF_CONV_SWITCH),
};

// Rebuild: the disk and the array it joins; missing members count as 0.
const JsonField kRebuildFields[] = {
    jf_conv(JF_INT(RaidRebuildRequest, disk_port, "diskport", 0, STORAGE_SLOT_MAX), JF_CONV_WHOLE),
    jf_conv(JF_INT(RaidRebuildRequest, raid_port, "raidport", 0, STORAGE_SLOT_MAX), JF_CONV_WHOLE),
};

} // namespace

void on_set_raid_create(const char *text)
{
    CgiJsonRequest req(text);
    RaidCreateForm form;
    if (cgi_fields_read(req.obj, kRaidCreateFields, &form) < 0)
        return;

    RaidRequest raid;
    memset(&raid, 0, sizeof raid);
    raid.id = form.id;
    raid.enable = form.enable;
    raid.level = form.level;
    int members = 0;
    for (int bit = 0; bit < RAID_MEMBER_BITS && members < STORAGE_MAX_RAID_MEMBERS; bit++)
        if (form.sata_port & (1 << bit))
            raid.sata_port[members++] = bit;
    // The daemon reads as many member slots as the count says: never more
    // than the mask named, so that no empty entry is taken for slot 0.
    raid.sata_cnt = form.sata_cnt < members ? form.sata_cnt : members;
    cgi_query(on_storage_ipc_callback, REQ_RAID_CREATE, &raid, sizeof raid, CGI_TEXT);
}

void on_set_raid_remove(const char *text)
{
    // A JSON number holding the array number, and nothing else.
    json_object *obj = get_request_tokener_json_object(text);
    if (!obj)
        return;
    json_object_put(obj);
    int32_t id = 0;
    if (!cgi_text_to_int_in(text, RAID_ID_MIN, RAID_REMOVE_ID_MAX, &id))
        return;
    RaidRequest raid;
    memset(&raid, 0, sizeof raid);
    raid.id = id;
    cgi_query(on_storage_ipc_callback, REQ_RAID_REMOVE, &raid, sizeof raid, CGI_TEXT);
}

void on_set_raid_hotspare(const char *text)
{
    CgiJsonRequest req(text);
    HotSpareForm form;
    if (cgi_fields_read(req.obj, kHotSpareFields, &form) < 0)
        return;
    int32_t code = form.hotflag != 0 ? REQ_HOTSPARE_SET : REQ_HOTSPARE_UNSET;
    cgi_query(on_storage_ipc_callback, code, &form.port, sizeof form.port, CGI_TEXT);
}

void on_set_raid_rebuild(const char *text)
{
    cgi_query_fields<RaidRebuildRequest>(text, kRebuildFields, on_storage_ipc_callback, REQ_RAID_REBUILD, CGI_TEXT);
}

void on_get_raid_mode(const char *)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%d", static_cast<int>(get_param_int(CONFIG_DB_PATH, kRaidModeKey, 0)));
    cgi_writeback_webserver(CGI_TEXT, buf);
}

void on_set_raid_mode(const char *text)
{
    // Only a decimal number is a mode; any other number switches RAID off.
    int32_t mode = 0;
    if (!cgi_text_to_int(text, &mode))
        return;
    if (mode != 0 && mode != 1)
        mode = 0;
    if (!cgi_store_ok(set_param_int(CONFIG_DB_PATH, kRaidModeKey, mode), kSetAnswersText))
        return;
    cgi_set_done(kSetAnswersText);
}
