// Live questions to the core daemon: whether a channel's camera supports
// ANR ("/6046") and the recording stream lists ("/6047").
#include <cstring>

#include "record/record.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

void on_get_record_support(const char *req)
{
    int32_t chn = 0;
    // Null text or a channel outside 0-63 gets no answer at all.
    if (!record_channel_text(req, &chn))
        return;
    // The answer is written later, when reply 7286 reaches on_get_record_support_cb through
    // on_record_ipc_callback.
    cgi_query(on_record_ipc_callback, REQ_CAMERA_ANR_SUPPORT, &chn, sizeof chn, CGI_JSON);
}

void on_get_record_stream_info(const char *)
{
    // No payload; reply 8218 is answered by on_get_record_stream_info_cb.
    cgi_query(on_record_ipc_callback, REQ_RECORD_STREAMS, nullptr, 0, CGI_JSON);
}

const JsonField kRecordSupportAnswer[] = {
    jf_out(JF_ANY_INT(AnrSupportReply, chnid, "chnid")),
    jf_out(JF_ANY_INT(AnrSupportReply, support, "support")),
};

void on_get_record_support_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kRecordSupportAnswer), sizeof(AnrSupportReply), CGI_NO_ANSWER);
}

void on_get_record_stream_info_cb(int count, const void *payload)
{
    RecordStreamReply r;
    // A missing or short reply gets no answer.
    if (!cgi_reply_record(count, payload, &r))
        return;
    // The size is the daemon's: keep it within the lists.
    int32_t n = cgi_count_within(r.size, RECORD_MAX_CHANNELS);
    json_object *primary = json_object_new_array();
    json_object *secondary = json_object_new_array();
    // Both arrays share the bounded count: a size of 3 answers the first three entries of each
    // list.
    for (int32_t i = 0; i < n; i++) {
        json_object_array_add(primary, json_object_new_int(r.primary[i]));
        json_object_array_add(secondary, json_object_new_int(r.secondary[i]));
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "primary", primary);
    json_object_object_add(answer, "secondary", secondary);
    // The answered size is the bounded n, not the daemon's value, so it always matches the arrays'
    // length.
    cgi_json_add_int(answer, "size", n);
    cgi_writeback_json(answer);
}
