// Field tables: a page's JSON members declared once, one row each (JSON
// key, record field, accepted range, direction), and used both ways: to
// check and apply a request to a record, and to answer a record as JSON.
//
//   const JsonField kFields[] = {
//       JF_INT(MotionRecord, sensitivity, "sensitivity", 0, 100),
//       JF_TEXT(MotionRecord, motion_table, "motionTable"),
//       JF_CHANNELS(MotionRecord, tri_channels, tri_channel_mask, "triChannels"),
//       jf_required(JF_INT(MotionRecord, enable, "enable", 0, 2)),
//       jf_in(JF_INT(MotionRecord, interval, "interval", 0, INT32_MAX)),
//   };
//   if (cgi_fields_apply(req, kFields, &rec) < 0) ...refuse...
//   cgi_fields_answer(answer, kFields, &rec);
//
// Integers take json-c's own conversion (json_object_get_int: "12" is 12,
// true is 1, "abc" is 0) unless the row says otherwise; a converted value
// outside the row's range refuses the whole request.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <json-c/json.h>

#include "nvr_records.h"

enum JsonFieldType : uint8_t { JF_TYPE_INT, JF_TYPE_TEXT, JF_TYPE_CHANNELS };

// Which way a row is used.
enum : uint8_t { JF_DIR_IN = 1, JF_DIR_OUT = 2, JF_DIR_BOTH = 3 };

// How an integer member is read.
enum JsonFieldConv : uint8_t {
    JF_CONV_JSONC,   // json-c's own conversion
    JF_CONV_WHOLE,   // a JSON integer or a text holding a whole number, else refused
    JF_CONV_SWITCH,  // as JF_CONV_WHOLE, and true / false as 1 / 0
};

enum { JF_CHANNEL_TEXT = 65 };  // a channel string: 64 characters + NUL

struct JsonField {
    const char *key;
    JsonFieldType type;
    uint8_t dir;
    JsonFieldConv conv;
    uint8_t required;        // an incoming request without the member is refused
    uint8_t form;            // a whole-form member: missing or unreadable stores 0 / ""
    uint32_t offset;
    uint32_t size;
    uint32_t mask_offset;    // channel strings: the 32-bit mask of channels 0-31
    int32_t lo;
    int32_t hi;
};

namespace jf_detail {
template <bool ok>
constexpr uint32_t checked(size_t v)
{
    static_assert(ok, "field row has the wrong type for its record member");
    return static_cast<uint32_t>(v);
}
} // namespace jf_detail

#define JF_INT(R, member, key, lo, hi)                                                                     \
    JsonField{key, JF_TYPE_INT, JF_DIR_BOTH, JF_CONV_JSONC, 0, 0,                                             \
              jf_detail::checked<sizeof(R::member) == 4>(offsetof(R, member)), 4, 0, (lo), (hi)}
#define JF_TEXT(R, member, key)                                                                            \
    JsonField{key, JF_TYPE_TEXT, JF_DIR_BOTH, JF_CONV_JSONC, 0, 0,                                            \
              jf_detail::checked<(sizeof(R::member) > 1)>(offsetof(R, member)),                            \
              static_cast<uint32_t>(sizeof(R::member)), 0, 0, 0}
#define JF_CHANNELS(R, member, mask_member, key)                                                           \
    JsonField{key, JF_TYPE_CHANNELS, JF_DIR_BOTH, JF_CONV_JSONC, 0, 0,                                        \
              jf_detail::checked<sizeof(R::member) == JF_CHANNEL_TEXT>(offsetof(R, member)),               \
              JF_CHANNEL_TEXT, jf_detail::checked<sizeof(R::mask_member) == 4>(offsetof(R, mask_member)), 0, 0}
// A table and its row count, for the calls that take both.
#define JF_ROWS(t) (t), static_cast<int>(sizeof(t) / sizeof((t)[0]))
// Any 32-bit value.
#define JF_ANY_INT(R, member, key) JF_INT(R, member, key, INT32_MIN, INT32_MAX)

// Row modifiers.
constexpr JsonField jf_required(JsonField f)
{
    f.required = 1;
    return f;
}
// Pages that always send the whole form: a member that is missing, or
// that does not read as its type, clears the field instead of refusing.
constexpr JsonField jf_form(JsonField f)
{
    f.form = 1;
    return f;
}
constexpr JsonField jf_in(JsonField f)
{
    f.dir = JF_DIR_IN;
    return f;
}
constexpr JsonField jf_out(JsonField f)
{
    f.dir = JF_DIR_OUT;
    return f;
}
constexpr JsonField jf_conv(JsonField f, JsonFieldConv conv)
{
    f.conv = conv;
    return f;
}

// Reads one integer member as the row says. 1 and the value, 0 when
// absent, -1 when present but refused (conversion or range).
int cgi_field_int(json_object *req, const JsonField &row, int32_t *out);

// 0 when every incoming row passes: required members present, present
// members converted and in range; else -1.
int cgi_fields_check(json_object *req, const JsonField *rows, int n);

// Checks the request, then replaces the field of every incoming row whose
// member is present. -1 (record untouched) when the check fails, else the
// number of fields replaced. Rows that do not fit the record are skipped.
int cgi_fields_apply(json_object *req, const JsonField *rows, int n, void *rec, size_t size);

// Adds a member for every outgoing row, in row order; texts are read only
// within their field.
void cgi_fields_answer(json_object *out, const JsonField *rows, int n, const void *rec, size_t size);

// The whole body of a reply function whose reply is one record answered as
// one JSON object of the table's outgoing rows. A reply without its record
// gets the error of type `missing` (CGI_TEXT or CGI_JSON), or with
// CGI_NO_ANSWER nothing, so that the handler's wait ends with its own.
//   cgi_fields_reply(count, payload, JF_ROWS(kLedAnswer), sizeof(PtzLedRecord), CGI_NO_ANSWER);
void cgi_fields_reply(int count, const void *payload, const JsonField *rows, int n, size_t size, int missing);
// Answers the record as one JSON object of the table's outgoing rows.
void cgi_fields_writeback(const JsonField *rows, int n, const void *rec, size_t size);

template <int N>
inline int cgi_fields_check(json_object *req, const JsonField (&rows)[N])
{
    return cgi_fields_check(req, rows, N);
}
template <typename R, int N>
inline int cgi_fields_apply(json_object *req, const JsonField (&rows)[N], R *rec)
{
    return cgi_fields_apply(req, rows, N, rec, sizeof(R));
}
template <typename R, int N>
inline void cgi_fields_answer(json_object *out, const JsonField (&rows)[N], const R *rec)
{
    cgi_fields_answer(out, rows, N, rec, sizeof(R));
}
template <typename R, int N>
inline void cgi_fields_writeback(const JsonField (&rows)[N], const R *rec)
{
    cgi_fields_writeback(rows, N, rec, sizeof(R));
}
// A request read into a cleared record: -1 when there is no request
// object or the check refuses it (the record stays all zeros), else the
// number of fields replaced.
template <typename R, int N>
inline int cgi_fields_read(json_object *req, const JsonField (&rows)[N], R *rec)
{
    memset(rec, 0, sizeof(R));
    return req ? cgi_fields_apply(req, rows, N, rec, sizeof(R)) : -1;
}

// ---- Channel strings ---------------------------------------------------------

// Mask of channels 0-31 of a channel string ("0"/"1" per channel), read
// within `size` characters: bit i is set when character i is "1".
uint32_t cgi_channel_mask32(const char *text, size_t size = JF_CHANNEL_TEXT);

// Stores a channel string (cut to 64 characters) and rebuilds its 32-bit
// mask; `mask` may be nullptr for fields without one.
void cgi_set_channel_text(char (&field)[JF_CHANNEL_TEXT], uint32_t *mask, const char *text);
