// demo_seed: fills a config store from a readable seed file.
//
//   NVR_ROOT=DIR demo_seed SEEDFILE
//
// One record per line: "param NAME VALUE", or "KIND member=value ..." where
// KIND is any store kind with a member list ("disk", "motion", "osd",
// "ipc_model", ...; qxdbdump lists them) and the members are the names the
// dump shows. A value with blanks goes in double quotes; members not named
// stay zero. A line without its key member takes the first free slot. The
// seed files' older short names ("chn", "md5", "triChannels", ...) are kept
// in the table below. The store calls are the generic ones webcgi's named
// calls use, so the store comes out exactly as the recorder would keep it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "outside/qxdb.h"

namespace {

using Fields = std::map<std::string, std::string>;

struct Line {
    int no = 0;
    std::string kind;
    Fields fields;
    std::vector<std::string> words; // for "param NAME VALUE"
};

bool fail(const Line &l, const std::string &what)
{
    fprintf(stderr, "demo_seed: line %d: %s\n", l.no, what.c_str());
    return false;
}

// ---- What the seed files say beyond the members themselves ------------------

// Older names of members; one name may stand for several members, and a
// member named on its own wins over such a shorthand.
struct Alias {
    const char *kind;
    const char *word;
    const char *members; // blank-separated
};
const Alias kAliases[] = {
    {"user", "md5", "password"},
    {"user", "remotePermission", "remote_permission"},
    {"user", "channels", "local_liveview local_playback remote_liveview remote_playback"},
    {"user", "localliveview", "local_liveview"},
    {"user", "localplayback", "local_playback"},
    {"user", "remoteliveview", "remote_liveview"},
    {"user", "remoteplayback", "remote_playback"},
    {"user", "rights", "local_rights remote_rights"},
    {"user", "localRights", "local_rights"},
    {"user", "remoteRights", "remote_rights"},
    {"camera", "chn", "id"},
    {"camera", "port", "manage_port"},
    {"camera", "user", "username"},
    {"camera", "protocol", "model"},
    {"camera", "transport", "transmit_protocol"},
    {"camera", "syncTime", "sync_time"},
    {"camera", "rtspPort", "main_rtsp_port sub_rtsp_port"},
    {"camera", "mainRtspUrl", "main_rtsp_url"},
    {"camera", "subRtspUrl", "sub_rtsp_url"},
    {"camera", "mac", "mac_addr"},
    {"disk", "group", "disk_group"},
    {"motion", "chn", "id"},
    {"motion", "triChannels", "tri_channels"},
    {"motion", "triAlarms", "tri_alarms"},
    {"motion", "enableQX", "enable_qx"},
    {"motion", "motionTable", "motion_table"},
    {"motion", "audioId", "audio_id"},
};

// Members a record of the kind starts with, before the line's own.
struct Defaults {
    const char *kind;
    const char *words; // member=value ...
};
const Defaults kDefaults[] = {
    {"user", "enable=1 created=0 local_rights=1111111111 remote_rights=1111111111"},
    {"camera", "enable=1 manage_port=80 sync_time=1 main_rtsp_port=554 sub_rtsp_port=554 sub_enable=1"},
    {"disk", "enable=1"},
};

// Channel masks the record keeps beside a channel string (channels 0-31).
struct MaskOf {
    const char *kind;
    const char *mask;
    const char *text;
};
const MaskOf kMasks[] = {
    {"motion", "tri_channel_mask", "tri_channels"},
    {"alarm_in", "tri_channel_mask", "tri_channels"},
    {"user", "channel_mask0", "local_liveview"},
    {"user", "channel_mask1", "local_playback"},
    {"user", "channel_mask2", "remote_liveview"},
    {"user", "channel_mask3", "remote_playback"},
};

// A member of the line that goes into a record of another kind under the
// same key: a camera's name is its OSD name; a motion line's "effective"
// span is its effective schedule, one segment a day.
struct Companion {
    const char *kind;
    const char *word;
    const char *other;    // the other kind
    const char *member;   // member of the other kind, nullptr for a schedule
    const char *defaults; // of the other record
    bool always;          // written even when the line leaves the word out
};
const Companion kCompanions[] = {
    {"camera", "name", "osd", "name", "show_name=1 show_date=1", true},
    {"motion", "effective", "motion_effective_schedule", nullptr, "", false},
    {"video_loss", "audible", "videoloss_audible_schedule", nullptr, "", false},
    {"alarm_in", "effective", "alarmin_effective_schedule", nullptr, "", false},
};

// Kinds keyed by two members of the record: key = major * 64 + minor (a
// camera's alarm input or output index, then its channel). Other kinds
// without a key member hold one record, under their only key.
struct KeyOf {
    const char *kind;
    const char *major;
    const char *minor;
};
const KeyOf kKeys[] = {
    {"alarm_chnin_name", "index", "chnid"},
    {"alarm_chnout_name", "index", "chnid"},
};

// ---- Reading a line into a record through the kind's member list -----------

// Splits a line into words; "..." keeps blanks inside one word (also after "=").
bool split_words(const std::string &s, std::vector<std::string> &out)
{
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
            i++;
        if (i >= s.size())
            break;
        std::string w;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') {
            if (s[i] == '"') {
                size_t end = s.find('"', i + 1);
                if (end == std::string::npos)
                    return false;
                w += s.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                w += s[i++];
            }
        }
        out.push_back(w);
    }
    return true;
}

bool to_int(const Line &l, const std::string &key, const std::string &v, int32_t &out)
{
    errno = 0;
    char *end = nullptr;
    long long n = strtoll(v.c_str(), &end, 0);
    if (v.empty() || *end || errno || n < INT32_MIN || n > UINT32_MAX)
        return fail(l, "bad number for " + key + ": " + v);
    out = static_cast<int32_t>(n);
    return true;
}

// Bits 0-31 of a "0"/"1" channel string, as the record keeps them.
uint32_t mask_of(const char *chans, size_t n)
{
    uint32_t m = 0;
    for (size_t i = 0; i < n && i < 32; i++)
        if (chans[i] == '1')
            m |= 1u << i;
    return m;
}

bool set_member(const Line &l, const qxdb::Field &f, const std::string &value, char *rec)
{
    char *p = rec + f.offset;
    switch (f.type) {
    case qxdb::FIELD_TEXT: {
        size_t n = value.size() < f.size - 1 ? value.size() : f.size - 1;
        memset(p, 0, f.size);
        memcpy(p, value.data(), n);
        return true;
    }
    case qxdb::FIELD_FLAGS:
        for (uint32_t i = 0; i < f.size / 4; i++) {
            int32_t v = i < value.size() && value[i] == '1';
            memcpy(p + 4 * i, &v, 4);
        }
        return true;
    default: {
        int32_t v = 0;
        if (!to_int(l, f.name, value, v))
            return false;
        memcpy(p, &v, 4);
        return true;
    }
    }
}

// Sets the members of "member=value ..." words; `line` is for messages.
bool set_words(const Line &line, const qxdb::Kind &k, const char *words, char *rec)
{
    std::vector<std::string> ws;
    split_words(words, ws);
    for (const std::string &w : ws) {
        size_t eq = w.find('=');
        const qxdb::Field *f = qxdb::find_field(k, w.substr(0, eq).c_str());
        if (eq == std::string::npos || !f || !set_member(line, *f, w.substr(eq + 1), rec))
            return fail(line, "bad default " + w);
    }
    return true;
}

// The members a word of the line stands for ("" when it is no member).
std::string members_of(const std::string &kind, const qxdb::Kind &k, const std::string &word)
{
    for (const Alias &a : kAliases)
        if (kind == a.kind && word == a.word)
            return a.members;
    return qxdb::find_field(k, word.c_str()) ? word : "";
}

// Fills a record of the kind from the line's words (companions left out).
bool fill(const Line &l, const qxdb::Kind &k, std::vector<char> &rec)
{
    rec.assign(k.size, 0);
    for (const Defaults &d : kDefaults)
        if (l.kind == d.kind && !set_words(l, k, d.words, rec.data()))
            return false;
    bool ok = true;
    // Shorthands for several members first, so that a member named on its own wins.
    for (int pass = 0; pass < 2; pass++) {
        for (const auto &kv : l.fields) {
            bool companion = false;
            for (const Companion &c : kCompanions)
                companion = companion || (l.kind == c.kind && kv.first == c.word);
            std::string members = members_of(l.kind, k, kv.first);
            if (companion)
                continue;
            if (members.empty()) {
                if (pass == 0)
                    ok = fail(l, "unknown field " + kv.first + " for " + l.kind) && ok;
                continue;
            }
            std::vector<std::string> names;
            split_words(members, names);
            if ((names.size() > 1) != (pass == 0))
                continue;
            for (const std::string &name : names)
                ok = set_member(l, *qxdb::find_field(k, name.c_str()), kv.second, rec.data()) && ok;
        }
    }
    for (const MaskOf &m : kMasks) {
        const qxdb::Field *mask = qxdb::find_field(k, m.mask), *text = qxdb::find_field(k, m.text);
        if (l.kind != m.kind || !mask || !text)
            continue;
        uint32_t v = mask_of(rec.data() + text->offset, strnlen(rec.data() + text->offset, text->size));
        memcpy(rec.data() + mask->offset, &v, sizeof v);
    }
    return ok;
}

// A weekly schedule with one slot per day (rows 0-7), "HH:MM-HH:MM".
bool schedule_of(const Line &l, const std::string &span, int32_t action, ScheduleRecord &s)
{
    memset(&s, 0, sizeof s);
    size_t dash = span.find('-');
    if (dash == std::string::npos)
        return fail(l, "schedule must be HH:MM-HH:MM: " + span);
    for (auto &day : s.day) {
        copy_text(day.seg[0].start_time, span.substr(0, dash).c_str());
        copy_text(day.seg[0].end_time, span.substr(dash + 1).c_str());
        day.seg[0].action_type = action;
    }
    return true;
}

bool write_companion(const Line &l, const Companion &c, int32_t key)
{
    auto it = l.fields.find(c.word);
    if (it == l.fields.end() && !c.always)
        return true;
    std::string value = it == l.fields.end() ? "" : it->second;
    const qxdb::Kind *k = qxdb::find_kind(c.other);
    if (!k)
        return fail(l, std::string("no kind ") + c.other);
    std::vector<char> rec(k->size, 0);
    if (!c.member) {
        ScheduleRecord s;
        if (!schedule_of(l, value, 1, s))
            return false;
        memcpy(rec.data(), &s, sizeof s < rec.size() ? sizeof s : rec.size());
    } else if (!set_words(l, *k, c.defaults, rec.data()) ||
               !set_member(l, *qxdb::find_field(*k, c.member), value, rec.data())) {
        return false;
    }
    if (k->key_offset >= 0)
        memcpy(rec.data() + k->key_offset, &key, sizeof key);
    if (qxdb::write_raw(k->file, *k, nullptr, key, rec.data(), k->size) != 0)
        return fail(l, std::string("store refused ") + c.other + " " + std::to_string(key));
    return true;
}

bool seed_param(const Line &l)
{
    if (l.words.size() != 3)
        return fail(l, "expected: param NAME VALUE");
    const std::string &name = l.words[1], &value = l.words[2];
    char *end = nullptr;
    long n = strtol(value.c_str(), &end, 10);
    int rc = (!value.empty() && !*end) ? set_param_int(CONFIG_DB_PATH, name.c_str(), static_cast<int32_t>(n))
                                       : set_param_value(CONFIG_DB_PATH, name.c_str(), value.c_str());
    return rc == 0 || fail(l, "store refused param " + name);
}

// A slot counts as taken when its record is enabled, or, for a kind
// without "enable", when it is stored at all.
struct SlotInUse {
    const qxdb::Field *enable;
    bool operator()(const void *rec) const
    {
        int32_t v = 1;
        if (enable)
            memcpy(&v, static_cast<const char *>(rec) + enable->offset, sizeof v);
        return v != 0;
    }
};

// The key of a record of a kind without a key member: from its two key
// members, or the kind's only key. False when the kind has neither.
bool key_of_line(const Line &l, const qxdb::Kind &k, const std::vector<char> &rec, int32_t *key)
{
    for (const KeyOf &c : kKeys) {
        const qxdb::Field *major = qxdb::find_field(k, c.major), *minor = qxdb::find_field(k, c.minor);
        if (l.kind != c.kind || !major || !minor)
            continue;
        int32_t hi = 0, lo = 0;
        memcpy(&hi, rec.data() + major->offset, sizeof hi);
        memcpy(&lo, rec.data() + minor->offset, sizeof lo);
        // A channel outside 0-63 would land under another index.
        *key = lo >= 0 && lo < QXDB_MAX_CHANNELS && hi >= 0 && hi < QXDB_MAX_CHANNELS ? hi * QXDB_MAX_CHANNELS + lo : -1;
        return true;
    }
    *key = k.key_min;
    return k.key_min == k.key_max;
}

bool seed_record(const Line &l)
{
    const qxdb::Kind *k = qxdb::find_kind(l.kind.c_str());
    if (!k || !k->field_count)
        return fail(l, "unknown kind " + l.kind);
    std::vector<char> rec;
    if (!fill(l, *k, rec))
        return false;
    const char *key_name = qxdb::key_column(*k);
    bool keyed = false;
    for (const auto &kv : l.fields)
        keyed = keyed || members_of(l.kind, *k, kv.first) == key_name;
    int32_t key = -1;
    if (k->key_offset < 0 && !key_of_line(l, *k, rec, &key))
        return fail(l, "no key for " + l.kind);
    if (k->key_offset < 0 || keyed) {
        if (k->key_offset >= 0)
            memcpy(&key, rec.data() + k->key_offset, sizeof key);
        if (qxdb::write_raw(k->file, *k, nullptr, key, rec.data(), k->size) != 0)
            return fail(l, "store refused " + l.kind + " " + std::to_string(key));
    } else {
        SlotInUse in_use{qxdb::find_field(*k, "enable")};
        key = qxdb::add_raw(
            k->file, *k, nullptr, rec.data(), k->size,
            [](void *ctx, const void *r) { return (*static_cast<SlotInUse *>(ctx))(r); }, &in_use);
    }
    if (key < 0)
        return fail(l, "store refused " + l.kind);
    for (const Companion &c : kCompanions)
        if (l.kind == c.kind && !write_companion(l, c, key))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: NVR_ROOT=DIR demo_seed SEEDFILE\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "r");
    if (!f) {
        fprintf(stderr, "demo_seed: cannot read %s\n", argv[1]);
        return 1;
    }
    char buf[4096];
    int no = 0, records = 0;
    bool ok = true;
    while (ok && fgets(buf, sizeof buf, f)) {
        no++;
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        size_t hash = s.find('#');
        if (hash != std::string::npos && s.find('"') > hash)
            s.resize(hash);
        Line l;
        l.no = no;
        if (!split_words(s, l.words)) {
            ok = fail(l, "unbalanced quote");
            break;
        }
        if (l.words.empty())
            continue;
        l.kind = l.words[0];
        for (size_t i = 1; i < l.words.size() && l.kind != "param"; i++) {
            size_t eq = l.words[i].find('=');
            if (eq == std::string::npos) {
                ok = fail(l, "expected field=value: " + l.words[i]);
                break;
            }
            l.fields[l.words[i].substr(0, eq)] = l.words[i].substr(eq + 1);
        }
        if (!ok)
            break;
        ok = l.kind == "param" ? seed_param(l) : seed_record(l);
        records += ok;
    }
    fclose(f);
    if (!ok)
        return 1;
    printf("seeded %d records from %s\n", records, argv[1]);
    return 0;
}
