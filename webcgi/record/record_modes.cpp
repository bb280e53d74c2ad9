// Recording mode of every channel: list ("/6042") and set ("/6043").
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "record/record.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// On a set, the "id" a page sends is checked but then replaced by the element's position.
const JsonField kModeFields[] = {
    jf_required(JF_INT(RecordRecord, chnid, "id", 0, RECORD_MAX_CHANNELS - 1)),
    jf_required(JF_INT(RecordRecord, mode, "mode", 0, 2)),
};

// Nothing for an unparsable request; "ERROR" for anything else that is
// refused, and when the store fails.
constexpr SetAnswers kModeAnswers = {CGI_NO_ANSWER, CGI_TEXT, "ERROR", "OK"};

// Plain "ERROR" text for refusals found after parsing: a missing or overlong list, or a bad
// element.
void refuse_modes()
{
    cgi_writeback_webserver(CGI_TEXT, "ERROR");
}

} // namespace

void on_get_record_modes(const char *)
{
    static RecordRecord recs[QXDB_MAX_CHANNELS];
    int32_t count = 0;
    if (read_records(CONFIG_DB_PATH, recs, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Rows are capped by the "max_cameras" setting, 32 when unset, and by the array: 64 stored
    // records with max_cameras 16 answer 16 rows.
    int32_t max = get_param_int(CONFIG_DB_PATH, "max_cameras", 32);
    int32_t n = count < max ? count : max;
    if (n > QXDB_MAX_CHANNELS)
        n = QXDB_MAX_CHANNELS;
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < n; i++) {
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kModeFields, &recs[i]);
        json_object_array_add(list, o);
    }
    cgi_writeback_member("records", list);
}

void on_set_record_modes(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_set_refused(kModeAnswers);
        return;
    }
    // Element i is channel i: a list longer than the channels, or no list
    // at all, is refused rather than stored in part.
    json_object *list = cgi_json_member(j.obj, "records", json_type_array);
    if (!list || json_object_array_length(list) > static_cast<size_t>(RECORD_MAX_CHANNELS)) {
        refuse_modes();
        return;
    }
    int32_t n = static_cast<int32_t>(json_object_array_length(list));
    static RecordRecord recs[QXDB_MAX_CHANNELS];
    // The stored records are read first, so records past the list and every column besides mode
    // and chnid keep their stored values.
    if (!cgi_store_ok(read_records(CONFIG_DB_PATH, recs, nullptr), kModeAnswers))
        return;
    for (int32_t i = 0; i < n; i++) {
        json_object *el = json_object_array_get_idx(list, i);
        // One bad element refuses the whole request before anything is written.
        if (!codec::is_object(el) || cgi_fields_apply(el, kModeFields, &recs[i]) < 0) {
            refuse_modes();
            return;
        }
        // Position wins: element 2 is written as channel 2 whatever id it carries.
        recs[i].chnid = i;
    }

    qxdb::Batch batch(CONFIG_DB_PATH);
    bool ok = batch.ok();
    // ok turns false at the first failed write, which ends the loop and skips the commit.
    for (int32_t i = 0; ok && i < n; i++)
        ok = write_record(CONFIG_DB_PATH, &recs[i]) == 0;
    if (!cgi_stored(ok && batch.commit(), kModeAnswers))
        return;

    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_RECORD, LOG_PARAM_RECORD_MODES, 0);
    cgi_set_done(kModeAnswers);
    // One notice per written channel, carrying its index as an int32, sent after the answer; an
    // empty list sends none.
    for (int32_t i = 0; i < n; i++)
        cgi_notify(REQ_RECORD_MODE_CHANGED, &i, sizeof i);
}
