// Alarm e-mail settings ("/7030", "/7031") and the test mail ("/7032").
#include <climits>
#include <cstring>

#include "network/network.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// In answer order.
const JsonField kEmailFields[] = {
    JF_ANY_INT(EmailRecord, enable, "enable"),
    JF_TEXT(EmailRecord, user_name, "userName"),
    JF_TEXT(EmailRecord, password, "password"),
    JF_TEXT(EmailRecord, smtp_server, "smtpServer"),
    jf_required(JF_INT(EmailRecord, smtp_port, "smtpPort", 0, INT32_MAX)),
    JF_TEXT(EmailRecord, sender_addr, "senderAddr"),
    JF_TEXT(EmailRecord, sender_name, "senderName"),
    jf_required(JF_INT(EmailRecord, tls, "enableTls", 0, 2)),
    jf_required(JF_INT(EmailRecord, attach, "enableAttach", 0, 1)),
    jf_required(JF_INT(EmailRecord, capture_interval, "captureInterval", 0, INT32_MAX)),
};

// The device host name lives in the port record.
const JsonField kHostNameFields[] = {
    JF_ANY_INT(PortRecord, enable_host_name, "enableHostName"),
    JF_TEXT(PortRecord, host_name, "hostName"),
};

const JsonField kReceiverFields[] = {
    JF_TEXT(EmailReceiver, addr, "receiverAddr"),
    JF_TEXT(EmailReceiver, name, "receiverName"),
};

// Receiver i from item i of "receivers". A missing list, a missing item
// or an item that is no object keeps the stored receiver.
void take_receivers(json_object *req, EmailRecord *e)
{
    // Only an array counts: a "receivers" member of another type leaves every stored receiver as
    // it was.
    json_object *list = cgi_json_member(req, "receivers", json_type_array);
    if (!list)
        return;
    // The count is bounded by EMAIL_RECEIVERS, so item i always maps to a receiver slot i the
    // record holds.
    size_t n = codec::bounded_length(list, EMAIL_RECEIVERS);
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(list, i);
        if (codec::is_object(item))
            cgi_fields_apply(item, kReceiverFields, &e->receivers[i]);
    }
}

} // namespace

void on_get_email_info(const char *)
{
    EmailRecord e;
    PortRecord port;
    // If either record fails to read, an error is answered and no partial JSON is sent.
    if (read_email(CONFIG_DB_PATH, &e) != 0 || read_port(CONFIG_DB_PATH, &port) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Answer order: the e-mail fields, then the host-name fields from the port record, then
    // "receivers" with one object for every stored receiver slot, empty slots included.
    json_object *out = json_object_new_object();
    cgi_fields_answer(out, kEmailFields, &e);
    cgi_fields_answer(out, kHostNameFields, &port);
    json_object *list = json_object_new_array();
    for (const EmailReceiver &r : e.receivers) {
        json_object *item = json_object_new_object();
        cgi_fields_answer(item, kReceiverFields, &r);
        json_object_array_add(list, item);
    }
    json_object_object_add(out, "receivers", list);
    cgi_writeback_json(out);
}

void on_set_email_info(const char *req)
{
    CgiJsonRequest body(req);
    // A body that is no JSON object, or fails the field check, returns here with nothing read or
    // stored; kEmailFields marks smtpPort, enableTls (0 to 2), enableAttach (0 or 1) and
    // captureInterval as required, with ranges.
    if (!body.obj || cgi_fields_check(body.obj, kEmailFields) != 0)
        return;
    // Both records read and written in one transaction: both or neither.
    qxdb::Batch batch(CONFIG_DB_PATH);
    EmailRecord e;
    PortRecord port;
    // The stored records are read first so that keys the request leaves out keep their stored
    // values once the fields are applied.
    if (!cgi_stored(batch.ok() && read_email(CONFIG_DB_PATH, &e) == 0 && read_port(CONFIG_DB_PATH, &port) == 0,
                    kSetAnswersText))
        return;
    cgi_fields_apply(body.obj, kEmailFields, &e);
    take_receivers(body.obj, &e);
    cgi_fields_apply(body.obj, kHostNameFields, &port);
    // The commit is part of the same test, so a failed write or commit gets the store-failure
    // answer and skips the notice and the log.
    if (!cgi_stored(write_email(CONFIG_DB_PATH, &e) == 0 && write_port(CONFIG_DB_PATH, &port) == 0 &&
                        batch.commit(),
                    kSetAnswersText))
        return;
    // The change notice and the operation log come only after both records are committed.
    net_notify_changed("mail");
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_NETWORK, LOG_PARAM_EMAIL, 0);
    cgi_set_done(kSetAnswersText);
}

void on_send_test_email(const char *)
{
    // No answer is written here; it is written later from the network reply.
    NetText t = net_text("testmail");
    cgi_query(on_network_ipc_callback, NET_REQ_TEST_MAIL, &t, sizeof t, CGI_TEXT);
}

void on_send_test_email_cb(int count, const void *payload)
{
    // The page gets "OK" or "ERROR" according to the status in the reply.
    cgi_answer_status_text(count, payload, "OK", "ERROR");
}
