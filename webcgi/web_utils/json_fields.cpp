/*
 * Drives a table of JsonField rows over a raw record, where each row gives a JSON key, a byte
 * offset and size in the record, a type, a direction and a range. cgi_fields_check validates every
 * incoming row against the request before cgi_fields_apply writes anything, so a refused request
 * leaves the record as it was. cgi_fields_apply then copies each present member into its field,
 * and cgi_fields_answer reads the outgoing rows back into a JSON object. Integers pass through
 * cgi_field_int, which picks json-c's conversion or the whole-number reader by the row's conv.
 * Channel rows also refresh a 32-bit mask stored at mask_offset.
 */
#include "web_utils/json_fields.h"

#include <cstring>

#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

bool wants_in(const JsonField &f)
{
    return (f.dir & JF_DIR_IN) != 0;
}

// A row is used only when its field lies wholly inside the record. For example, offset 60 with
// size 8 in a 64-byte record fails because 68 > 64. Channel rows also need their 4-byte mask to
// fit.
bool fits(const JsonField &f, size_t size)
{
    if (static_cast<size_t>(f.offset) + f.size > size)
        return false;
    return f.type != JF_TYPE_CHANNELS || static_cast<size_t>(f.mask_offset) + sizeof(uint32_t) <= size;
}

// Copies a text into a field given by offset and size: cut, NUL-terminated.
void put_text(char *field, uint32_t size, const char *text)
{
    // Copies at most size-1 bytes so the NUL always fits: with size 8, "abcdefghij" is stored as
    // "abcdefg". A null text stores an empty string.
    size_t n = text ? strnlen(text, size - 1) : 0;
    memcpy(field, text ? text : "", n);
    field[n] = '\0';
}

} // namespace

int cgi_field_int(json_object *req, const JsonField &row, int32_t *out)
{
    json_object *v = nullptr;
    // Returns 0 for a non-object request or a missing key, so callers can tell absent (0) from
    // refused (-1).
    if (!req || !json_object_is_type(req, json_type_object) || !json_object_object_get_ex(req, row.key, &v))
        return 0;
    int32_t x = 0;
    switch (row.conv) {
    case JF_CONV_JSONC:
        x = json_object_get_int(v);
        break;
    // A JSON boolean maps to 1 or 0. Any other value falls through to the whole-number reader,
    // which refuses "abc", 1.5 and null.
    case JF_CONV_SWITCH:
        if (v && json_object_is_type(v, json_type_boolean)) {
            x = json_object_get_boolean(v) ? 1 : 0;
            break;
        }
        // fall through
    case JF_CONV_WHOLE:
        // cgi_json_whole_int looks the key up again in req. A present but unreadable member ends
        // here with -1.
        if (cgi_json_whole_int(req, row.key, &x) != 1)
            return -1;
        break;
    }
    // The range applies to every conversion. With lo 0 and hi 100, "150" under JF_CONV_JSONC
    // converts to 150 and is refused, and out stays unwritten.
    if (x < row.lo || x > row.hi)
        return -1;
    *out = x;
    return 1;
}

int cgi_fields_check(json_object *req, const JsonField *rows, int n)
{
    // Refuses a request that is not an object, and a null table that claims rows. With n 0, any
    // object passes.
    if (!req || !json_object_is_type(req, json_type_object) || (!rows && n > 0))
        return -1;
    for (int i = 0; i < n; i++) {
        const JsonField &f = rows[i];
        if (!wants_in(f))
            continue;
        // Form rows are never refused: apply clears them when they are missing or unreadable.
        if (f.form)
            continue;
        // Only presence is tested here. Text and channel rows accept any present value; only
        // integer rows are converted and range-checked.
        bool present = json_object_object_get_ex(req, f.key, nullptr);
        if (!present) {
            if (f.required)
                return -1;
            continue;
        }
        int32_t x = 0;
        if (f.type == JF_TYPE_INT && cgi_field_int(req, f, &x) < 0)
            return -1;
    }
    return 0;
}

int cgi_fields_apply(json_object *req, const JsonField *rows, int n, void *rec, size_t size)
{
    // Every row is checked before any write, so a -1 leaves rec unchanged.
    if (!rec || cgi_fields_check(req, rows, n) != 0)
        return -1;
    char *base = static_cast<char *>(rec);
    int changed = 0;
    for (int i = 0; i < n; i++) {
        const JsonField &f = rows[i];
        json_object *v = nullptr;
        if (!wants_in(f) || !fits(f, size))
            continue;
        // For a missing member, a non-form row keeps the record's value. A form row clears 4 bytes
        // for an integer, or only the first byte of a text (making it empty), plus the mask for a
        // channel row, and counts as changed.
        if (!json_object_object_get_ex(req, f.key, &v)) {
            if (!f.form)
                continue;
            memset(base + f.offset, 0, f.type == JF_TYPE_INT ? sizeof(int32_t) : 1);
            if (f.type == JF_TYPE_CHANNELS)
                memset(base + f.mask_offset, 0, sizeof(uint32_t));
            changed++;
            continue;
        }
        switch (f.type) {
        case JF_TYPE_INT: {
            int32_t x = 0;
            // cgi_field_int writes x only when it returns 1. A form row whose member fails
            // conversion or range therefore stores 0.
            if (cgi_field_int(req, f, &x) != 1 && !f.form)
                continue;
            memcpy(base + f.offset, &x, sizeof x);
            break;
        }
        case JF_TYPE_TEXT:
            // json_object_get_string gives any value's text form, so the number 5 is stored as
            // "5".
            put_text(base + f.offset, f.size, json_object_get_string(v));
            break;
        case JF_TYPE_CHANNELS: {
            put_text(base + f.offset, f.size, json_object_get_string(v));
            // The mask is rebuilt from the stored, possibly cut, text, so it always matches the
            // field.
            uint32_t mask = cgi_channel_mask32(base + f.offset, f.size);
            memcpy(base + f.mask_offset, &mask, sizeof mask);
            break;
        }
        }
        changed++;
    }
    return changed;
}

void cgi_fields_answer(json_object *out, const JsonField *rows, int n, const void *rec, size_t size)
{
    if (!out || !rows || !rec)
        return;
    const char *base = static_cast<const char *>(rec);
    for (int i = 0; i < n; i++) {
        const JsonField &f = rows[i];
        // Rows that are not outgoing, or that do not fit the record, are skipped without error.
        if (!(f.dir & JF_DIR_OUT) || !fits(f, size))
            continue;
        if (f.type == JF_TYPE_INT) {
            int32_t x = 0;
            memcpy(&x, base + f.offset, sizeof x);
            cgi_json_add_int(out, f.key, x);
        } else {
            const char *text = base + f.offset;
            // The length is bounded by the field size, so a field filled to the end without a NUL
            // is read only within itself.
            json_object_object_add(out, f.key,
                                   json_object_new_string_len(text, static_cast<int>(strnlen(text, f.size))));
        }
    }
}

void cgi_fields_reply(int count, const void *payload, const JsonField *rows, int n, size_t size, int missing)
{
    // A count below 1 or a null payload means the reply lacks its record.
    if (count < 1 || !payload) {
        if (missing != CGI_NO_ANSWER)
            cgi_error_to_webserver(missing);
        return;
    }
    cgi_fields_writeback(rows, n, payload, size);
}

void cgi_fields_writeback(const JsonField *rows, int n, const void *rec, size_t size)
{
    // cgi_writeback_json writes the object and releases it.
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, rows, n, rec, size);
    cgi_writeback_json(o);
}

uint32_t cgi_channel_mask32(const char *text, size_t size)
{
    uint32_t mask = 0;
    if (!text)
        return 0;
    // Stops at 32 characters, at size, or at a NUL. Only '1' sets a bit: "0101" sets bits 1 and 3,
    // giving 0xA.
    for (size_t i = 0; i < 32 && i < size && text[i]; i++)
        if (text[i] == '1')
            mask |= 1u << i;
    return mask;
}

void cgi_set_channel_text(char (&field)[JF_CHANNEL_TEXT], uint32_t *mask, const char *text)
{
    // The mask is read from the stored field, bounded by its 65 bytes, not from the caller's text.
    copy_text(field, text);
    if (mask)
        *mask = cgi_channel_mask32(field, sizeof field);
}
