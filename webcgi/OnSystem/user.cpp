// User accounts: list, add, edit and delete, the preset user list of a
// customised build, and two small account notices.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "OnSystem/system_private.h"
#include "nvr_records.h"
#include "nvr_root.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

// Index i here is also index i of local_rights and remote_rights. take_rights and
// user_rights_to_json both walk these arrays by the same index, so reordering a key moves that
// right to another slot of the record.
const char *const kUserLocalRights[10] = {"localLiveView", "localPlayback", "localRetrieve", "localSmartAnalysis",
                                          "localEvent",    "localCamera",   "localStorage",  "localSettings",
                                          "localStatus",   "localShutdown"};
const char *const kUserRemoteRights[10] = {"remoteLiveView", "remotePlayback", "remoteRetrieve",
                                           "remoteSmartAnalysis", "remoteEvent", "remoteCamera",
                                           "remoteStorage", "remoteSettings", "remoteStatus", "remoteShutdown"};

namespace {

enum {
    // Account types run from 0 to 3 inclusive; add, edit and delete refuse any other value.
    USER_TYPE_MAX = 3,
    USER_NAME_COMPARE = 31,    // names are told apart by their first 31 characters
    // The password buffers hold 32 characters plus the terminator, the length of the hex digest
    // that the login compares.
    USER_PASSWORD_MAX = 32,
};

// Codes for the operation log. Only adding and deleting an account write an entry; an edit writes
// none.
constexpr int64_t kLogSubUser = 204;
constexpr int32_t kLogParamUserAdded = 921;
constexpr int32_t kLogParamUserDeleted = 922;

// The four channel strings, their JSON keys and their masks' order.
struct ChannelString {
    const char *key;
    // A pointer to a 65-byte member lets one loop reach all four strings: 64 characters plus the
    // terminator.
    char (UserRecord::*field)[65];
};
// Index i here is also index i of channel_mask, so the masks follow this order.
const ChannelString kChannelStrings[4] = {
    {"localliveview", &UserRecord::local_liveview},
    {"localplayback", &UserRecord::local_playback},
    {"remoteliveview", &UserRecord::remote_liveview},
    {"remoteplayback", &UserRecord::remote_playback},
};

// Takes the twenty rights present in the body into the record. False (and
// the record partly changed) when one of them is not a number.
bool take_rights(json_object *body, UserRecord *user)
{
    // Local right i is read before remote right i, and the loop stops at the first value that is
    // not a number, leaving the slots before it already written. A key that is missing leaves its
    // slot untouched, so an edit keeps the stored rights it does not send.
    for (int i = 0; i < 10; i++) {
        if (cgi_json_whole_int(body, kUserLocalRights[i], &user->local_rights[i]) < 0 ||
            cgi_json_whole_int(body, kUserRemoteRights[i], &user->remote_rights[i]) < 0)
            return false;
    }
    return true;
}

// Takes the channel strings present in the body (at most 64 characters)
// and keeps each one's mask in step with it.
void take_channel_strings(json_object *body, UserRecord *user)
{
    for (int i = 0; i < 4; i++) {
        // The reference keeps the member's array type, so sizeof gives 65 and the read is bounded
        // by the field itself.
        char(&field)[65] = user->*kChannelStrings[i].field;
        // The mask is recomputed only when the key was read. A missing key leaves both the string
        // and its mask as they were, so the two stay in step.
        if (on_cgi_get_string_from_json(body, kChannelStrings[i].key, field, sizeof field) == 0)
            user->channel_mask[i] = cgi_channel_mask32(field, sizeof field);
    }
}




// The members an account's list entry starts with, for both lists.
template <typename R>
struct AccountHead {
    // UserRecord and PresetUserRecord share these five leading members; the template builds the
    // same table for either record type.
    static constexpr JsonField rows[] = {
        jf_out(JF_ANY_INT(R, id, "id")),     jf_out(JF_ANY_INT(R, enable, "enable")),
        jf_out(JF_TEXT(R, name, "name")),    jf_out(JF_TEXT(R, password, "password")),
        jf_out(JF_ANY_INT(R, type, "type")),
    };
};
// The preset list carries only the two permission words, with none of the per-feature rights or
// channel strings.
const JsonField kPresetRights[] = {
    jf_out(JF_ANY_INT(PresetUserRecord, permission, "permission")),
    jf_out(JF_ANY_INT(PresetUserRecord, remote_permission, "remotePermission")),
};

// Builds one entry of the account list: the five head members, followed by the rights under
// "remotePermission". The login answer uses the key "remotePermisson" for the same word.
json_object *user_to_json(const UserRecord &u)
{
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, AccountHead<UserRecord>::rows, &u);
    user_rights_to_json(o, u, "remotePermission");
    return o;
}

void log_user_change(int32_t param)
{
    cgi_log_operation(OPLOG_MAIN_OPERATION, kLogSubUser, param, 0);
}

// Sends the changed account's id as an int32 payload. Adding an account sends the same request
// with no payload.
void notify_users_changed(int32_t id)
{
    cgi_notify(SYS_REQ_USERS_CHANGED, &id, sizeof id);
}

} // namespace

// Members are added in a fixed order: the local word, the ten local rights and the local channel
// strings, then the same for remote.
void user_rights_to_json(json_object *o, const UserRecord &u, const char *remote_permission_key)
{
    cgi_json_add_int(o, "permission", u.permission);
    for (int i = 0; i < 10; i++)
        cgi_json_add_int(o, kUserLocalRights[i], u.local_rights[i]);
    cgi_json_add_text(o, "localliveview", u.local_liveview);
    cgi_json_add_text(o, "localplayback", u.local_playback);
    cgi_json_add_int(o, remote_permission_key, u.remote_permission);
    for (int i = 0; i < 10; i++)
        cgi_json_add_int(o, kUserRemoteRights[i], u.remote_rights[i]);
    cgi_json_add_text(o, "remoteliveview", u.remote_liveview);
    cgi_json_add_text(o, "remoteplayback", u.remote_playback);
}

// Reads into a zeroed array sized for the largest store and lists enabled slots only. If the
// allocation fails, the page gets no answer.
void on_get_user_info(const char *)
{
    UserRecord *users = static_cast<UserRecord *>(calloc(QXDB_MAX_USERS, sizeof(UserRecord)));
    if (!users)
        return;
    int32_t count = 0;
    read_users(CONFIG_DB_PATH, users, QXDB_MAX_USERS, &count);
    json_object *list = json_object_new_array();
    // The second bound keeps a count larger than the array from reading past it.
    for (int32_t i = 0; i < count && i < QXDB_MAX_USERS; i++) {
        if (users[i].enable != 0)
            json_object_array_add(list, user_to_json(users[i]));
    }
    free(users);
    cgi_writeback_json(list);
}

void on_add_user_info(const char *req)
{
    if (!req || !*req)
        return;
    // An early refusal when the store is already full. add_user checks again below, because
    // another add may fill the last slot between the two checks.
    if (read_user_count(CONFIG_DB_PATH) >= QXDB_MAX_USERS) {
        cgi_writeback_webserver(CGI_TEXT, "FAILED_FULL");
        return;
    }
    CgiJsonRequest request(req);
    json_object *body = request.obj;
    if (!body)
        return;
    UserRecord user;
    memset(&user, 0, sizeof user);
    // The type and both permission words must be present whole numbers, which is a return of 1.
    // The type must be 0 to 3, and each permission word -1 or above. Any failure, as well as a
    // right that is not a number, returns with no answer at all.
    if (cgi_json_whole_int(body, "type", &user.type) != 1 || user.type < 0 || user.type > USER_TYPE_MAX ||
        cgi_json_whole_int(body, "permission", &user.permission) != 1 || user.permission < -1 ||
        cgi_json_whole_int(body, "remotePermission", &user.remote_permission) != 1 || user.remote_permission < -1 ||
        !take_rights(body, &user))
        return;

    char name[sizeof user.name] = "";
    on_cgi_get_string_from_json(body, "name", name, sizeof name);
    UserRecord same;
    // Names are compared by their first 31 characters, so a new name that differs from an existing
    // one only after character 31 is refused with "SAMEUSER".
    if (read_user_by_name_n(CONFIG_DB_PATH, name, USER_NAME_COMPARE, &same) == 0) {
        cgi_writeback_webserver(CGI_TEXT, "SAMEUSER");
        return;
    }

    user.enable = 1;
    copy_text(user.name, name);
    char password[USER_PASSWORD_MAX + 1] = "";
    on_cgi_get_string_from_json(body, "password", password, sizeof password);
    copy_text(user.password, password);
    take_channel_strings(body, &user);
    copy_text(user.created, "0");

    // The slot is taken when the record is stored; a store that is full by
    // now (another add came first) or cannot be written gets no id.
    if (add_user(CONFIG_DB_PATH, &user) != 0) {
        cgi_writeback_webserver(CGI_TEXT, "FAILED_FULL");
        return;
    }
    cgi_notify(SYS_REQ_USERS_CHANGED, nullptr, 0);
    log_user_change(kLogParamUserAdded);
    char answer[32];
    // add_user sets user.id to the slot it took, so storing into slot 5 answers "id=5".
    snprintf(answer, sizeof answer, "id=%d", static_cast<int>(user.id));
    cgi_writeback_webserver(CGI_TEXT, answer);
}

void on_set_user_info(const char *req)
{
    CgiJsonRequest body(req);
    if (!body.obj)
        return;
    int32_t id = 0;
    int32_t type = 0;
    // has_type is 1 when "type" is present and valid, and below zero when it is there but not a
    // number; only a present type replaces the stored one.
    int has_type = cgi_json_whole_int(body.obj, "type", &type);
    // An edit without "id" is of account 0.
    if (cgi_json_whole_int(body.obj, "id", &id) < 0 || id < 0 || id >= QXDB_MAX_USERS || has_type < 0 ||
        (has_type == 1 && (type < 0 || type > USER_TYPE_MAX)))
        return;
    // A store that cannot be read would give back an empty record, and
    // storing it would wipe the account.
    UserRecord user;
    if (!cgi_store_ok(read_user(CONFIG_DB_PATH, &user, id), kSetAnswersText) || !take_rights(body.obj, &user))
        return;
    // The id and enable flag are forced, so an edit also re-enables a slot that had been freed.
    user.id = id;
    user.enable = 1;

    char name[sizeof user.name];
    if (on_cgi_get_string_from_json(body.obj, "name", name, sizeof name) == 0) {
        UserRecord same;
        // The account may keep its own name; only a match on another account's id is refused.
        if (read_user_by_name_n(CONFIG_DB_PATH, name, USER_NAME_COMPARE, &same) == 0 && same.id != id) {
            cgi_writeback_webserver(CGI_TEXT, "SAMEUSER");
            return;
        }
        copy_text(user.name, name);
    }
    char password[USER_PASSWORD_MAX + 1];
    if (on_cgi_get_string_from_json(body.obj, "password", password, sizeof password) == 0)
        copy_text(user.password, password);
    if (has_type == 1)
        user.type = type;
    take_channel_strings(body.obj, &user);

    // The daemon is told of the change only after the record has been written successfully.
    if (!cgi_store_ok(write_user(CONFIG_DB_PATH, &user), kSetAnswersText))
        return;
    notify_users_changed(id);
    cgi_set_done(kSetAnswersText);
}

void on_del_user_info(const char *req)
{
    CgiJsonRequest body(req);
    int32_t id = -1;
    int32_t type = -1;
    // Both "id" (0 to QXDB_MAX_USERS - 1) and "type" (0 to 3) must be present and in range, or
    // there is no answer.
    if (!body.obj || !cgi_json_key(body.obj, "id", 0, QXDB_MAX_USERS - 1, &id) ||
        !cgi_json_key(body.obj, "type", 0, USER_TYPE_MAX, &type))
        return;
    // A record holding only its slot number: the slot is free again.
    UserRecord user;
    // All-zero fields, including enable, mean on_get_user_info skips this slot from now on.
    memset(&user, 0, sizeof user);
    user.id = id;
    if (!cgi_store_ok(write_user(CONFIG_DB_PATH, &user), kSetAnswersText))
        return;
    notify_users_changed(id);
    log_user_change(kLogParamUserDeleted);
    cgi_set_done(kSetAnswersText);
}

void on_get_oem_user_info(const char *)
{
    // Only a customised build has the list; the store must not make it.
    if (access(nvr_path(OEM_DB_PATH).c_str(), F_OK) != 0)
        return;
    // Follows on_get_user_info: a zeroed array sized for the largest store, a clamped count, and
    // enabled entries only.
    PresetUserRecord *users = static_cast<PresetUserRecord *>(calloc(QXDB_MAX_USERS, sizeof(PresetUserRecord)));
    if (!users)
        return;
    int32_t count = 0;
    read_users_oem(OEM_DB_PATH, users, QXDB_MAX_USERS, &count);
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < count && i < QXDB_MAX_USERS; i++) {
        const PresetUserRecord &u = users[i];
        if (u.enable == 0)
            continue;
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, AccountHead<PresetUserRecord>::rows, &u);
        cgi_fields_answer(o, kPresetRights, &u);
        json_object_array_add(list, o);
    }
    free(users);
    cgi_writeback_json(list);
}

// Sends the change notice with no account id and answers "OK" without waiting for the daemon.
void on_set_user_changed(const char *)
{
    cgi_notify(SYS_REQ_USERS_CHANGED, nullptr, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// Clears the stored "permission_update" flag to 0. The answer comes from kSetAnswersText, whether
// the store write fails or succeeds.
void on_set_permission_update(const char *)
{
    if (cgi_store_ok(set_param_int(CONFIG_DB_PATH, "permission_update", 0), kSetAnswersText))
        cgi_set_done(kSetAnswersText);
}
