// Definitions of the record kinds listed in qxdb_kinds.def, their named
// members (for column updates and the dump tool) and the kind list.
#include <cstring>

#include "outside/qxdb_store.h"

// The member lists of the alarm records (records/alarm.h); every other
// record lists its members next to its declaration.
RECORD_MEMBERS(AlarmOutRecord, MEMBER_I32(AlarmOutRecord, id, "id"), MEMBER_TEXT(AlarmOutRecord, name, "name"),
    MEMBER_I32(AlarmOutRecord, type, "type"), MEMBER_I32(AlarmOutRecord, enable, "enable"),
    MEMBER_I32(AlarmOutRecord, hold_time, "hold_time"))

RECORD_MEMBERS(AlarmInRecord, MEMBER_I32(AlarmInRecord, id, "id"), MEMBER_I32(AlarmInRecord, enable, "enable"),
    MEMBER_TEXT(AlarmInRecord, name, "name"), MEMBER_I32(AlarmInRecord, type, "type"),
    MEMBER_U32(AlarmInRecord, tri_channel_mask, "tri_channel_mask"),
    MEMBER_I32(AlarmInRecord, tri_alarms, "tri_alarms"), MEMBER_I32(AlarmInRecord, interval, "interval"),
    MEMBER_TEXT(AlarmInRecord, tri_channels, "tri_channels"), MEMBER_I32(AlarmInRecord, email_mode, "email_mode"),
    MEMBER_I32(AlarmInRecord, email_interval, "email_interval"),
    MEMBER_TEXT(AlarmInRecord, tri_snapshot, "tri_snapshot"), MEMBER_TEXT_AT(AlarmInRecord, tri_chn_alarms, 0),
    MEMBER_TEXT_AT(AlarmInRecord, tri_chn_alarms, 1), MEMBER_I32(AlarmInRecord, ptz_interval, "ptz_interval"),
    MEMBER_I32(AlarmInRecord, alarmout_interval, "alarmout_interval"),
    MEMBER_I32(AlarmInRecord, white_interval, "white_interval"),
    MEMBER_I32(AlarmInRecord, http_notification_interval, "http_notification_interval"),
    MEMBER_I32(AlarmInRecord, email_pic_enable, "email_pic_enable"),
    MEMBER_TEXT(AlarmInRecord, tri_channels_pic, "tri_channels_pic"), MEMBER_I32(AlarmInRecord, audio_id, "audio_id"))

RECORD_MEMBERS(AlarmChnInEventRecord, MEMBER_I32(AlarmChnInEventRecord, chnid, "chnid"),
    MEMBER_I32(AlarmChnInEventRecord, mode, "mode"), EVENT_ACTION_MEMBER_LIST(AlarmChnInEventRecord))

RECORD_MEMBERS(AlarmChnInNameRecord, MEMBER_I32(AlarmChnInNameRecord, chnid, "chnid"),
    MEMBER_I32(AlarmChnInNameRecord, index, "index"), MEMBER_TEXT(AlarmChnInNameRecord, name, "name"))

RECORD_MEMBERS(AlarmChnOutNameRecord, MEMBER_I32(AlarmChnOutNameRecord, chnid, "chnid"),
    MEMBER_I32(AlarmChnOutNameRecord, index, "index"), MEMBER_I32(AlarmChnOutNameRecord, delay_time, "delay_time"),
    MEMBER_TEXT(AlarmChnOutNameRecord, name, "name"))

namespace qxdb {

namespace {

// The member list declared with the record type (records/members.h).
template <typename R>
constexpr MemberList members_of()
{
    // The typed null pointer only carries the type R, so the record_members overload declared for
    // R by RECORD_MEMBERS is the one chosen.
    return record_members(static_cast<const R *>(nullptr));
}

} // namespace

// Each QXDB_KIND entry of the .def becomes one TypedKind<R> holding the file, the table, the
// record type's name as text, the record size, the byte offset of the key member, the inclusive
// key range lo to hi, and R's member list with its count.
#define QXDB_KIND(name, file, table, R, member, lo, hi)                                                  \
    const TypedKind<R> name{{file, table, #R, sizeof(R), static_cast<int32_t>(offsetof(R, member)), (lo), (hi), \
                             members_of<R>().list, members_of<R>().count}};
// Kinds with no key member store -1 as the key offset, which makes key_column fall back to "key"
// for them.
#define QXDB_KIND_NOKEY(name, file, table, R, lo, hi) \
    const TypedKind<R> name{{file, table, #R, sizeof(R), -1, (lo), (hi), members_of<R>().list, members_of<R>().count}};
#include "outside/qxdb_kinds.def"
#undef QXDB_KIND
#undef QXDB_KIND_NOKEY

namespace {
// The .def is included a second time so that this array lists the address of every kind defined
// above, in the same order; one .def entry adds a kind to both places.
#define QXDB_KIND(name, file, table, R, member, lo, hi) &name.kind,
#define QXDB_KIND_NOKEY(name, file, table, R, lo, hi) &name.kind,
// find_kind and find_family scan this array from the start, so when two entries match, the earlier
// one in the .def wins.
const Kind *const kinds[] = {
#include "outside/qxdb_kinds.def"
};
#undef QXDB_KIND
#undef QXDB_KIND_NOKEY
} // namespace

// The count pointer may be null when only the array is wanted; otherwise it receives the number of
// .def entries.
const Kind *const *all_kinds(size_t *count)
{
    if (count)
        *count = sizeof(kinds) / sizeof(kinds[0]);
    return kinds;
}

// Only kinds that have a table name can match, so family kinds (null table) are never returned
// here; a null name returns nullptr.
const Kind *find_kind(const char *table)
{
    if (!table)
        return nullptr;
    for (const Kind *k : kinds)
        if (k->table && strcmp(k->table, table) == 0)
            return k;
    return nullptr;
}

// Families are the kinds with a null table, matched by the record type's name as written in the
// .def, for example "AlarmInRecord".
const Kind *find_family(const char *record)
{
    if (!record)
        return nullptr;
    for (const Kind *k : kinds)
        if (!k->table && strcmp(k->record, record) == 0)
            return k;
    return nullptr;
}

// A linear search of the kind's member list by column name; a null or unknown name gives nullptr.
const Field *find_field(const Kind &k, const char *name)
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < k.field_count; i++)
        if (strcmp(k.fields[i].name, name) == 0)
            return &k.fields[i];
    return nullptr;
}

// Returns the name of the member that sits at the key offset. The key_offset >= 0 test keeps the
// -1 of kinds without a key from being cast and compared, so those kinds, and any kind whose key
// member is not in its list, report "key".
const char *key_column(const Kind &k)
{
    for (uint32_t i = 0; i < k.field_count; i++)
        if (k.key_offset >= 0 && k.fields[i].offset == static_cast<uint32_t>(k.key_offset))
            return k.fields[i].name;
    return "key";
}

// Both ends are inclusive: with lo 0 and hi 63, keys 0 and 63 pass and 64 fails.
bool key_in_range(const Kind &k, int32_t key)
{
    return key >= k.key_min && key <= k.key_max;
}

} // namespace qxdb
