// Array items of storage requests: lists of ports, vendors, addresses.
#include "storage/storage.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"

namespace {

// Returns null for a missing array, a value that is not an array, or an index past its end, so the
// helpers below treat all three as a missing item.
json_object *item(json_object *array, size_t i)
{
    if (!array || !json_object_is_type(array, json_type_array) || i >= json_object_array_length(array))
        return nullptr;
    return json_object_array_get_idx(array, i);
}

} // namespace

bool storage_item_int(json_object *array, size_t i, int32_t lo, int32_t hi, int32_t *out)
{
    json_object *v = item(array, i);
    int32_t x = 0;
    if (v && json_object_is_type(v, json_type_int)) {
        // A JSON integer is read at 64 bits and refused outside the 32-bit range rather than
        // truncated: 5000000000 gives false, not a wrapped value.
        int64_t w = json_object_get_int64(v);
        if (w < INT32_MIN || w > INT32_MAX)
            return false;
        x = static_cast<int32_t>(w);
    } else if (!v || !json_object_is_type(v, json_type_string) || !cgi_text_to_int(json_object_get_string(v), &x)) {
        return false;
    }
    if (x < lo || x > hi)
        return false;
    if (out)
        *out = x;
    return true;
}

const char *storage_item_text(json_object *array, size_t i)
{
    json_object *v = item(array, i);
    if (!v || !json_object_is_type(v, json_type_string))
        return "";
    const char *s = json_object_get_string(v);
    return s ? s : "";
}

int storage_item_count(json_object *req, const char *num_key, json_object *array, int capacity)
{
    int32_t num = 0;
    if (cgi_json_whole_int(req, num_key, &num) < 0)
        return -1;
    // A negative "num" counts as 0; the result is then capped by the capacity and the array's
    // length, e.g. num 40, capacity 33 and 10 items give 10.
    int n = num > 0 ? num : 0;
    if (n > capacity)
        n = capacity;
    int len = array && json_object_is_type(array, json_type_array)
                  ? static_cast<int>(json_object_array_length(array)) : 0;
    return n < len ? n : len;
}
