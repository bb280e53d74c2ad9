// Read-only status pages: interfaces and throughput ("/8000", "/8001"),
// camera channels ("/8002"), alarms ("/8003"), the no-operation ping
// ("/8004"), memory ("/8008"), support flags ("/8009"), disk groups
// ("/8010") and the users logged in ("/8011").
//
// Every page but the disk groups asks the core daemon and lets its reply
// function answer; without a reply the page gets the JSON error document.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <json-c/json.h>

#include "OnState/state.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

// Shown where a channel has no live record from the reply, and for a camera with an empty stored
// address.
const char kNoValue[] = "--";

// Entries of a list reply: as many as arrived, never more than 64.
int bounded(int count)
{
    // A reply of 70 records is read as 64; a zero or negative count passes through unchanged, and
    // the loops bounded by it then run no times.
    return count < STATE_MAX_CHANNELS ? count : STATE_MAX_CHANNELS;
}

// "max_cameras", kept within the 64 channels the store and the masks hold.
int channel_count()
{
    // The stored camera count, 32 as the default argument; bounding it keeps every channel index
    // usable as a bit of the 64-bit masks and as an index of the 64-entry arrays.
    int32_t n = get_param_int(CONFIG_DB_PATH, "max_cameras", 32);
    return cgi_count_within(n, STATE_MAX_CHANNELS);
}

int bit_of(uint64_t mask, int bit)
{
    // Shifts the asked bit down to the lowest place: mask 0b1010 gives 1 for bit 1 and 0 for bit
    // 2. The bit must lie in 0 to 63 for the 64-bit shift.
    return static_cast<int>((mask >> bit) & 1u);
}

template <typename R>
R record_at(const void *payload, int i)
{
    // Record i starts at i * sizeof(R): for NetifStatusRecord, record 2 is bytes 640 to 959. The
    // copy through memcpy reads a payload that need not be aligned for R; the caller keeps i below
    // the records that arrived.
    R r;
    memcpy(&r, static_cast<const char *>(payload) + sizeof(R) * static_cast<size_t>(i), sizeof r);
    return r;
}

void ask(int32_t code)
{
    // Sends the code with no body; the daemon's reply reaches on_status_ipc_callback, whose table
    // picks the reply function by code + 5000.
    cgi_query(on_status_ipc_callback, code, nullptr, 0, CGI_JSON);
}

// ---- Interfaces --------------------------------------------------------------

// The interface object's members in the page's order; "ip6mode" (one
// byte) sits between the two halves.
const JsonField kNetifHead[] = {
    jf_out(JF_TEXT(NetifStatusRecord, ifname, "ifname")),
    jf_out(JF_ANY_INT(NetifStatusRecord, id, "id")),
    jf_out(JF_ANY_INT(NetifStatusRecord, state, "state")),
    jf_out(JF_ANY_INT(NetifStatusRecord, speed_mode, "speedMode")),
    jf_out(JF_ANY_INT(NetifStatusRecord, duplex, "duplex")),
    jf_out(JF_ANY_INT(NetifStatusRecord, enable, "enable")),
    jf_out(JF_ANY_INT(NetifStatusRecord, dhcp_enable, "dhcpEnable")),
    jf_out(JF_TEXT(NetifStatusRecord, ip_addr, "ipAddr")),
    jf_out(JF_TEXT(NetifStatusRecord, mac, "MAC")),
    jf_out(JF_TEXT(NetifStatusRecord, primary_dns, "primaryDNS")),
    jf_out(JF_TEXT(NetifStatusRecord, second_dns, "secondDNS")),
    jf_out(JF_TEXT(NetifStatusRecord, gateway, "gateway")),
    jf_out(JF_TEXT(NetifStatusRecord, netmask, "netmask")),
    jf_out(JF_ANY_INT(NetifStatusRecord, mtu, "mtu")),
};
// add_netif writes kNetifHead, then "ip6mode" by hand, then this table, so the members come out in
// the page's order.
const JsonField kNetifTail[] = {
    jf_out(JF_TEXT(NetifStatusRecord, ip6address, "ip6address")),
    jf_out(JF_ANY_INT(NetifStatusRecord, ip6prefix, "ip6prefix")),
    jf_out(JF_TEXT(NetifStatusRecord, ip6gateway, "ip6gateway")),
};

// "id" comes first here although the record starts with the interface name: the table, not the
// record, sets the order of the members.
const JsonField kNetSpeedFields[] = {
    jf_out(JF_ANY_INT(NetSpeedRecord, id, "id")),
    jf_out(JF_TEXT(NetSpeedRecord, ifname, "ifname")),
    jf_out(JF_ANY_INT(NetSpeedRecord, rx_speed, "RxSpeed")),
    jf_out(JF_ANY_INT(NetSpeedRecord, tx_speed, "TxSpeed")),
};

// The three counts as the daemon gave them; the page gets them unchanged.
const JsonField kMemoryFields[] = {
    jf_out(JF_ANY_INT(MemoryRecord, total, "total")),
    jf_out(JF_ANY_INT(MemoryRecord, free, "free")),
    jf_out(JF_ANY_INT(MemoryRecord, used, "used")),
};

// Answers {"netif": [...]} with one object per record, built by `add`.
template <typename R>
void answer_netif_list(int count, const void *payload, void (*add)(json_object *, const R &))
{
    // With no records or no payload nothing is written here.
    if (count < 1 || !payload)
        return;
    // The array and the objects in it are handed on: each object to the array, the array to the
    // answer as member "netif".
    json_object *list = json_object_new_array();
    // At most 64 objects, however many records the count claims.
    for (int i = 0; i < bounded(count); i++) {
        json_object *o = json_object_new_object();
        add(o, record_at<R>(payload, i));
        json_object_array_add(list, o);
    }
    cgi_writeback_member("netif", list);
}

// The three calls must stay in this order to keep "ip6mode" between "mtu" and "ip6address".
void add_netif(json_object *o, const NetifStatusRecord &r)
{
    cgi_fields_answer(o, kNetifHead, &r);
    cgi_json_add_int(o, "ip6mode", r.ip6mode);
    cgi_fields_answer(o, kNetifTail, &r);
}

void add_netspeed(json_object *o, const NetSpeedRecord &r)
{
    cgi_fields_answer(o, kNetSpeedFields, &r);
}

// ---- Camera channels -----------------------------------------------------------

json_object *stream_json(const StreamStatus &s)
{
    // Width and height go into a nested "res" object; the other four values sit beside it.
    json_object *o = json_object_new_object();
    json_object *res = json_object_new_object();
    cgi_json_add_int(res, "width", s.width);
    cgi_json_add_int(res, "height", s.height);
    json_object_object_add(o, "res", res);
    cgi_json_add_int(o, "framerate", s.framerate);
    cgi_json_add_int(o, "bitrate", s.bitrate);
    cgi_json_add_int(o, "connection", s.connection);
    cgi_json_add_int(o, "connectStatus", s.connect_state);
    return o;
}

json_object *no_stream_json()
{
    // Only four members, all "--": there is no "connectStatus" and no nested "res" object, so the
    // page must expect a text where stream_json gives an object or a number.
    json_object *o = json_object_new_object();
    for (const char *key : {"res", "framerate", "bitrate", "connection"})
        json_object_object_add(o, key, json_object_new_string(kNoValue));
    return o;
}

// The stored camera and display name of a channel; false when the store
// cannot be read.
bool read_channel(int chn, CameraRecord *camera, OsdRecord *osd)
{
    // The display name is read only when the camera read succeeded; either failure makes the
    // channel unreadable.
    return read_camera(CONFIG_DB_PATH, camera, chn) == 0 && read_osd(CONFIG_DB_PATH, osd, chn) == 0;
}

// ---- Alarm states --------------------------------------------------------------

const char *const kSmartKeys[STATE_SMART_EVENTS] = {
    "entrance", "exiting", "advancedMotion", "tampering",
    "lineCrossing", "loitering", "humanDetection", "objectleftremove",
};

// Everything the alarm page shows from the store, read before any answer.
struct AlarmPageStore {
    // Camera and display records by channel, 64 entries, filled only up to channels.
    CameraRecord camera[STATE_MAX_CHANNELS];
    OsdRecord osd[STATE_MAX_CHANNELS];
    // Indexed as [alarm input number][channel]; out_names likewise for the two camera alarm
    // outputs.
    AlarmChnInNameRecord in_names[STATE_CAM_ALARM_INS][QXDB_MAX_CHANNELS];
    AlarmChnOutNameRecord out_names[STATE_CAM_ALARM_OUTS][QXDB_MAX_CHANNELS];
    AlarmInRecord ins[QXDB_MAX_ALARM_INS];
    AlarmOutRecord outs[QXDB_MAX_ALARM_OUTS];
    // The three counts bound every loop of the alarm answer, so entries past them are never shown.
    int channels;
    int alarm_ins;
    int alarm_outs;
};

bool read_alarm_page(AlarmPageStore *s)
{
    // Everything starts at zero, so entries past the counts hold zeros rather than what an earlier
    // call left in the static store.
    memset(s, 0, sizeof *s);
    s->channels = channel_count();
    // Defaults of 16 inputs and 4 outputs, then bounded by the store's own array sizes.
    int32_t ins = get_param_int(CONFIG_DB_PATH, "alarm_in", 16);
    int32_t outs = get_param_int(CONFIG_DB_PATH, "alarm_out", 4);
    s->alarm_ins = cgi_count_within(ins, QXDB_MAX_ALARM_INS);
    s->alarm_outs = cgi_count_within(outs, QXDB_MAX_ALARM_OUTS);
    // Any one failed read ends the whole read with false, and the caller answers the error
    // document instead of a partial page.
    for (int k = 0; k < STATE_CAM_ALARM_INS; k++)
        if (read_alarm_chnIn_event_names(CONFIG_DB_PATH, k, s->in_names[k]) != 0)
            return false;
    for (int k = 0; k < STATE_CAM_ALARM_OUTS; k++)
        if (read_alarm_chnOut_event_names(CONFIG_DB_PATH, k, s->out_names[k]) != 0)
            return false;
    for (int chn = 0; chn < s->channels; chn++)
        if (!read_channel(chn, &s->camera[chn], &s->osd[chn]))
            return false;
    // The counts the two reads return are not used: the page shows as many inputs and outputs as
    // the configured counts say.
    int32_t n = 0;
    return read_alarm_ins(CONFIG_DB_PATH, s->ins, QXDB_MAX_ALARM_INS, &n) == 0 &&
           read_alarm_outs(CONFIG_DB_PATH, s->outs, &n) == 0;
}

// chn is below s.channels, which channel_count keeps within 64, so every mask bit and array index
// it picks exists.
json_object *alarm_camera_json(const AlarmPageStore &s, const AlarmStatusRecord &a, int chn)
{
    char key[32];
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "id", chn);
    cgi_json_add_text(o, "name", s.osd[chn].name);
    cgi_json_add_text(o, "ipAddr", s.camera[chn].ip_addr);
    cgi_json_add_int(o, "videolossOn", bit_of(a.videoloss, chn));
    cgi_json_add_int(o, "motionOn", bit_of(a.motion, chn));
    // Always 1, whatever the record holds.
    cgi_json_add_int(o, "ioOn", 1);
    for (int e = 0; e < STATE_SMART_EVENTS; e++)
        cgi_json_add_int(o, kSmartKeys[e], bit_of(a.smart[e], chn));
    cgi_json_add_int(o, "in", a.count[chn].in);
    cgi_json_add_int(o, "out", a.count[chn].out);
    // Inputs run k = 0 to 3, outputs only k = 0 and 1: the loop adds "AlarmOutName0" and
    // "AlarmOutName1" but never a third.
    for (int k = 0; k < STATE_CAM_ALARM_INS; k++) {
        snprintf(key, sizeof key, "AlarmInName%d", k);
        cgi_json_add_text(o, key, s.in_names[k][chn].name);
        snprintf(key, sizeof key, "AlarmInType%d", k);
        cgi_json_add_int(o, key, bit_of(a.cam_in_type[k], chn));
        snprintf(key, sizeof key, "AlarmInState%d", k);
        cgi_json_add_int(o, key, bit_of(a.cam_in_state[k], chn));
        // Stops at STATE_CAM_ALARM_OUTS, which also bounds out_names and the two output masks.
        if (k >= STATE_CAM_ALARM_OUTS)
            continue;
        snprintf(key, sizeof key, "AlarmOutName%d", k);
        cgi_json_add_text(o, key, s.out_names[k][chn].name);
        snprintf(key, sizeof key, "AlarmOutDelay%d", k);
        cgi_json_add_int(o, key, s.out_names[k][chn].delay_time);
        snprintf(key, sizeof key, "AlarmOutType%d", k);
        cgi_json_add_int(o, key, bit_of(a.cam_out_type[k], chn));
        snprintf(key, sizeof key, "AlarmOutState%d", k);
        cgi_json_add_int(o, key, bit_of(a.cam_out_state[k], chn));
    }
    return o;
}

// ---- Disk groups ---------------------------------------------------------------

enum { STATE_DISK_SLOTS = 36 };

} // namespace

// ---- Handlers ------------------------------------------------------------------

void on_get_netif_status(const char *)
{
    ask(STATE_REQ_NETIF);
}

void on_get_netif_speed(const char *)
{
    ask(STATE_REQ_NETSPEED);
}

void on_get_ipc_status(const char *)
{
    ask(STATE_REQ_IPC);
}

void on_get_alarm_status(const char *)
{
    ask(STATE_REQ_ALARM);
}

// Kept by the pages as a no-operation ping: it answers nothing.
void on_get_nothing(const char *) {}

void on_get_memory_info(const char *)
{
    ask(STATE_REQ_MEMORY);
}

void on_get_support_info(const char *)
{
    ask(STATE_REQ_SUPPORT);
}

void on_get_online_users(const char *)
{
    ask(STATE_REQ_ONLINE_USERS);
}

// The disk-group members of the quota page, from the store alone.
void on_get_disk_group_status(const char *)
{
    // Static, so the two large arrays are off the stack; each call reads them again in full.
    static DiskGroupRecord stored[QXDB_MAX_DISK_GROUPS];
    static DiskRecord disks[QXDB_MAX_DISKS];
    int32_t ngroups = 0, ndisks = 0;
    if (read_groups(CONFIG_DB_PATH, stored, &ngroups) != 0 || read_disks(CONFIG_DB_PATH, disks, &ndisks) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Groups by group number; a group never stored has no channels.
    const char *group_text[QXDB_MAX_DISK_GROUPS] = {};
    // Both bounds hold: no more than the reply count and no more than the array. A group number
    // out of range is skipped; when two records name one group, the later one wins.
    for (int i = 0; i < ngroups && i < QXDB_MAX_DISK_GROUPS; i++)
        if (stored[i].group >= 0 && stored[i].group < QXDB_MAX_DISK_GROUPS)
            group_text[stored[i].group] = stored[i].channels;
    json_object *answer = json_object_new_object();
    json_object *channels = json_object_new_array();
    for (int g = 0; g < QXDB_MAX_DISK_GROUPS; g++) {
        const char *t = group_text[g] ? group_text[g] : "";
        // The channel text may fill its field without a closing zero, so its length is cut at the
        // field size.
        json_object_array_add(channels,
                              json_object_new_string_len(t, static_cast<int>(strnlen(t, sizeof stored[0].channels))));
    }
    json_object_object_add(answer, "channel", channels);

    // One entry per disk slot 1 to 36: its group + 1, or 0 when the slot
    // holds no configured disk.
    int32_t disk_group[STATE_DISK_SLOTS] = {};
    // Disk in slot 3 of group 0 gives disk[2] = 1; a disabled disk or one outside slots 1 to 36
    // leaves 0. Two disks in one slot: the later one wins.
    for (int i = 0; i < ndisks && i < QXDB_MAX_DISKS; i++)
        if (disks[i].slot >= 1 && disks[i].slot <= STATE_DISK_SLOTS && disks[i].enable != 0)
            disk_group[disks[i].slot - 1] = disks[i].group + 1;
    json_object *disk = json_object_new_array();
    for (int32_t g : disk_group)
        json_object_array_add(disk, json_object_new_int(g));
    json_object_object_add(answer, "disk", disk);

    // Sent as stored, without the 64-channel bound that channel_count applies.
    cgi_json_add_int(answer, "max_chan", get_param_int(CONFIG_DB_PATH, "max_cameras", 32));
    cgi_json_add_int(answer, "group_enable", get_param_int(CONFIG_DB_PATH, "group_mode", 0));
    cgi_writeback_json(answer);
}

// ---- Reply functions -------------------------------------------------------------

void on_netif_status_cb(int count, const void *payload)
{
    // Both interface replies answer the same "netif" member, one with full records, one with
    // throughput records.
    answer_netif_list<NetifStatusRecord>(count, payload, add_netif);
}

void on_netif_speed_cb(int count, const void *payload)
{
    answer_netif_list<NetSpeedRecord>(count, payload, add_netspeed);
}

void on_memory_info_cb(int count, const void *payload)
{
    // Only the first record is used; without one nothing is written.
    if (count < 1 || !payload)
        return;
    // Copied out whole before the fields are read, so the table reads an aligned record.
    MemoryRecord m = record_at<MemoryRecord>(payload, 0);
    cgi_fields_writeback(kMemoryFields, &m);
}

// One object per channel up to "max_cameras"; the reply's records come in
// ascending channel order and fill the channels they name. A reply of no
// records leaves every channel without live values.
void on_ipc_status_cb(int count, const void *payload)
{
    // A missing payload counts as no records, so every channel still gets an object with "--"
    // values.
    int records = payload ? bounded(count) : 0;
    int next = 0;
    // The channel list comes from the store, not from the reply: a reply for fewer channels still
    // gives one object per configured channel.
    const int channels = channel_count();
    json_object *list = json_object_new_array();
    for (int chn = 0; chn < channels; chn++) {
        CameraRecord camera;
        OsdRecord osd;
        // A channel the store cannot give ends the answer: the half-built list is released and the
        // error document sent.
        if (!read_channel(chn, &camera, &osd)) {
            json_object_put(list);
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", chn);
        cgi_json_add_text(o, "name", osd.name);
        cgi_json_add_int(o, "enable", camera.enable);
        // An empty stored address shows as "--" rather than as an empty text.
        if (field_len(camera.ip_addr) > 0)
            cgi_json_add_text(o, "ipAddr", camera.ip_addr);
        else
            json_object_object_add(o, "ipAddr", json_object_new_string(kNoValue));
        // One cursor walks the records alongside the channels. Records for channels 0 and 2 fill
        // channel 0, leave channel 1 with "--", then fill channel 2. A record naming a channel
        // already passed never matches, so the cursor stays on it and every later channel shows
        // "--".
        IpcStatusRecord r;
        if (next < records && (r = record_at<IpcStatusRecord>(payload, next)).channel == chn) {
            next++;
            cgi_json_add_int(o, "recordOn", r.record_on);
            cgi_json_add_int(o, "alarmOn", r.alarm_on);
            json_object_object_add(o, "main", stream_json(r.main));
            json_object_object_add(o, "sub", stream_json(r.sub));
        } else {
            json_object_object_add(o, "recordOn", json_object_new_string(kNoValue));
            json_object_object_add(o, "alarmOn", json_object_new_string(kNoValue));
            json_object_object_add(o, "main", no_stream_json());
            json_object_object_add(o, "sub", no_stream_json());
        }
        json_object_array_add(list, o);
    }
    cgi_writeback_member("IPC", list);
}

void on_alarm_status_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    // Copied before the store is read, so the record stays whole.
    AlarmStatusRecord a = record_at<AlarmStatusRecord>(payload, 0);
    // Static, like the disk-group arrays: the store is large, and read_alarm_page clears it on
    // each call.
    static AlarmPageStore s;
    // Reading the store is all or nothing: on failure the page gets the error document and no part
    // of the reply.
    if (!read_alarm_page(&s)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *cameras = json_object_new_array();
    for (int chn = 0; chn < s.channels; chn++)
        json_object_array_add(cameras, alarm_camera_json(s, a, chn));

    json_object *ins = json_object_new_array();
    for (int i = 0; i < s.alarm_ins; i++) {
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", i);
        cgi_json_add_text(o, "name", s.ins[i].name);
        cgi_json_add_int(o, "type", s.ins[i].type);
        // Input i is bit i of the 32-bit input mask; outputs below use the output mask the same
        // way.
        cgi_json_add_int(o, "state", bit_of(a.in_states, i));
        json_object_array_add(ins, o);
    }
    json_object *outs = json_object_new_array();
    for (int i = 0; i < s.alarm_outs; i++) {
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", i);
        cgi_json_add_text(o, "name", s.outs[i].name);
        cgi_json_add_int(o, "type", s.outs[i].type);
        cgi_json_add_int(o, "duration", s.outs[i].hold_time);
        cgi_json_add_int(o, "state", bit_of(a.out_states, i));
        json_object_array_add(outs, o);
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "cameras", cameras);
    json_object_object_add(answer, "alarmIn", ins);
    json_object_object_add(answer, "alarmOut", outs);
    cgi_writeback_json(answer);
}

// Character i of each text stands for entry i; channels the reply does not
// reach read as "0".
void on_support_info_cb(int count, const void *payload)
{
    // A reply of no records writes nothing.
    if (count < 1 || !payload)
        return;
    char support[STATE_MAX_CHANNELS + 1];
    char type[STATE_MAX_CHANNELS + 1];
    // Both texts start as 64 "0" characters with a closing zero, so entries the reply does not
    // reach read as "0".
    memset(support, '0', STATE_MAX_CHANNELS);
    memset(type, '0', STATE_MAX_CHANNELS);
    support[STATE_MAX_CHANNELS] = type[STATE_MAX_CHANNELS] = '\0';
    // Three entries with support 1, 0, 1 give "101" followed by 61 "0"; a type other than 1 or 2
    // reads as "0".
    for (int i = 0; i < bounded(count); i++) {
        SupportEntry e = record_at<SupportEntry>(payload, i);
        support[i] = e.support == 1 ? '1' : '0';
        type[i] = e.type == 1 ? '1' : e.type == 2 ? '2' : '0';
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "support", json_object_new_string(support));
    json_object_object_add(answer, "type", json_object_new_string(type));
    cgi_writeback_json(answer);
}

// A bare array, one object per user.
void on_online_users_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    json_object *list = json_object_new_array();
    // Bounded by QXDB_MAX_USERS rather than the 64 of bounded().
    for (int i = 0; i < count && i < QXDB_MAX_USERS; i++) {
        OnlineUserRecord u = record_at<OnlineUserRecord>(payload, i);
        json_object *o = json_object_new_object();
        cgi_json_add_text(o, "userName", u.user_name);
        cgi_json_add_int(o, "userLevel", u.user_level);
        cgi_json_add_text(o, "ipaddr", u.ipaddr);
        cgi_json_add_text(o, "loginTime", u.login_time);
        json_object_array_add(list, o);
    }
    // The array is the whole answer, with no member name around it.
    cgi_writeback_json(list);
}
