// Named members of a record, listed next to its declaration: the store's
// column copies (copy_table_column_int), its dump tool and its seed tool
// find a member by these names. A record without a list is dumped as bytes.
//
//   RECORD_MEMBERS(DiskRecord, MEMBER_I32(DiskRecord, slot, "slot"),
//       MEMBER_TEXT(DiskRecord, vendor, "vendor"))
//
// declares the list and record_members(const DiskRecord *), which the store's
// kind table asks for each record type.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxdb {

// FIELD_FLAGS: an array of int32 0/1 flags, written and shown as "0110...".
enum FieldType : int32_t { FIELD_I32, FIELD_U32, FIELD_TEXT, FIELD_FLAGS };

struct Field {
    const char *name;
    uint32_t offset;
    uint32_t size;
    FieldType type;
};

struct MemberList {
    const Field *list;
    uint32_t count;
};

} // namespace qxdb

// Record types without a list.
constexpr qxdb::MemberList record_members(const void *)
{
    return {nullptr, 0};
}

#define MEMBER_I32(R, m, name) qxdb::Field{name, static_cast<uint32_t>(offsetof(R, m)), 4, qxdb::FIELD_I32}
#define MEMBER_U32(R, m, name) qxdb::Field{name, static_cast<uint32_t>(offsetof(R, m)), 4, qxdb::FIELD_U32}
#define MEMBER_TEXT(R, m, name) \
    qxdb::Field{name, static_cast<uint32_t>(offsetof(R, m)), sizeof(R::m), qxdb::FIELD_TEXT}
#define MEMBER_FLAGS(R, m, name) \
    qxdb::Field{name, static_cast<uint32_t>(offsetof(R, m)), sizeof(R::m), qxdb::FIELD_FLAGS}
// Entry i of an array of texts, named "<member>i" ("tri_chn_alarms0").
#define MEMBER_TEXT_AT(R, m, i)                                                                  \
    qxdb::Field{#m #i, static_cast<uint32_t>(offsetof(R, m) + (i) * sizeof(R::m[0])), sizeof(R::m[0]), \
                qxdb::FIELD_TEXT}

#define RECORD_MEMBERS(R, ...)                                              \
    inline constexpr qxdb::Field R##_members[] = {__VA_ARGS__};             \
    constexpr qxdb::MemberList record_members(const R *)                    \
    {                                                                       \
        return {R##_members, sizeof(R##_members) / sizeof(qxdb::Field)};   \
    }
