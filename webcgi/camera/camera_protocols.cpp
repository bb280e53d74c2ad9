// The camera protocols and models the recorder knows.
#include "camera/camera.h"
#include "outside/qxdb.h"
#include "web_utils/codec_util.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

// The maker's own protocol lists no models on the page.
constexpr int32_t kProtocolQxsf = 2;

// Builds the model list of one protocol as an array of objects, and the caller adds it to the
// protocol's object as its "models" member.
json_object *models_of(int32_t protocol)
{
    // This array is static so it stays off the stack. Each call overwrites it, which works because
    // each list is finished before the next call.
    static IpcModelRecord models[QXDB_MAX_IPC_MODELS];
    int32_t count = 0;
    read_ipc_models_by_protocol(CONFIG_DB_PATH, protocol, models, QXDB_MAX_IPC_MODELS, &count);
    json_object *list = json_object_new_array();
    // The loop is capped by the array size as well as by the count read back.
    for (int32_t i = 0; i < count && i < QXDB_MAX_IPC_MODELS; i++) {
        json_object *o = json_object_new_object();
        json_object_object_add(o, "id", json_object_new_int(models[i].id));
        json_object_object_add(o, "name", codec::field_string(models[i].name));
        json_object_object_add(o, "alarm_type", json_object_new_int(models[i].alarm_type));
        json_object_object_add(o, "default_model", json_object_new_int(models[i].default_model));
        json_object_array_add(list, o);
    }
    return list;
}

} // namespace

// Answers every stored protocol along with its models. The store may be written here, before
// anything is answered.
void on_get_ipc_protocols(const char *)
{
    IpcProtocolRecord protocols[QXDB_MAX_IPC_PROTOCOLS];
    int32_t count = 0;
    // A store that cannot be read, or cannot take the QXSF correction
    // below, is answered with the error rather than a partial list.
    if (read_ipc_protocols(CONFIG_DB_PATH, protocols, QXDB_MAX_IPC_PROTOCOLS, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    for (int32_t i = 0; i < count && i < QXDB_MAX_IPC_PROTOCOLS; i++) {
        IpcProtocolRecord &p = protocols[i];
        // If protocol 2 is marked to show models, it is set back to 0 and saved, so the store and
        // the answer both say 0.
        if (p.id == kProtocolQxsf && p.display_model == 1) {
            p.display_model = 0;
            if (write_ipc_protocol(CONFIG_DB_PATH, &p) != 0) {
                cgi_error_to_webserver(CGI_JSON);
                return;
            }
        }
    }
    // The list is built only after every correction has been saved, so a failed write never leaves
    // a half-built answer.
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < count && i < QXDB_MAX_IPC_PROTOCOLS; i++) {
        const IpcProtocolRecord &p = protocols[i];
        json_object *o = json_object_new_object();
        json_object_object_add(o, "id", json_object_new_int(p.id));
        json_object_object_add(o, "name", codec::field_string(p.name));
        json_object_object_add(o, "protocolFunction", json_object_new_int(p.function));
        json_object_object_add(o, "enable", json_object_new_int(p.enable));
        json_object_object_add(o, "display_model", json_object_new_int(p.display_model));
        // Each protocol costs one more store read, and from here the protocol's object owns the
        // returned list.
        json_object_object_add(o, "models", models_of(p.id));
        json_object_array_add(list, o);
    }
    cgi_writeback_member("protocols", list);
}
