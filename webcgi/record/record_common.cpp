// Pieces the recording pages share: the channel of a read route and the
// channel list of a set route.
#include <cstring>

#include "record/record.h"
#include "web_utils/codec_util.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"

bool record_channel_text(const char *text, int32_t *chn)
{
    return text && cgi_text_to_int_in(text, 0, RECORD_MAX_CHANNELS - 1, chn);
}

void record_request_channels(json_object *req, RecordChannels *out)
{
    memset(out, 0, sizeof *out);
    out->last = -1;
    int cnt = codec::member_int(req, "cnt");
    json_object *items = codec::member(req, "chnid");
    if (cnt <= 0 || !codec::is_array(items))
        return;
    size_t n = codec::bounded_length(items, static_cast<size_t>(cnt));
    for (size_t i = 0; i < n; i++) {
        int32_t chn = 0;
        if (!cgi_json_channel_item(json_object_array_get_idx(items, i), &chn))
            continue;
        out->last = chn;
        // Each channel once: the list then names every channel of the mask.
        if (out->mask >> chn & 1u)
            continue;
        out->mask |= 1ull << chn;
        out->list.ids[out->list.count++] = chn;
    }
}
