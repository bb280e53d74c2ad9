// Sessions and rights in front of the route table. Turned off by the
// device setting "web_gate" = 0 in the config store, or, on a development
// machine only (NVR_ROOT set), by NVR_GATE=off in the environment.
#include "gate/gate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <json-c/json.h>
#include <unistd.h>

#include "dispatchreq/dispatchreq.h"
#include "gate/gate_parse.h"
#include "gate/route_rights.h"
#include "gate/sessions.h"
#include "intake/cgi.h"
#include "nvr_hash.h"
#include "nvr_records.h"
#include "nvr_root.h"
#include "outside/qxdb.h"
#include "web_utils/cgi_log.h"
#include "web_utils/response.h"
#include "web_utils/secure_random.h"

namespace {

enum {
    TOUCH_SECONDS = 10,          // last use is written at most this often
    TIMEOUT_MIN_MINUTES = 1,
    TIMEOUT_MAX_MINUTES = 1440,
    TIMEOUT_DEFAULT_MINUTES = 30,
    THROTTLE_FAILS = 5,          // failed logins ...
    THROTTLE_WINDOW = 600,       // ... within this many seconds ...
    THROTTLE_LOCK = 600,         // ... lock the address out this long
    EMAIL_LOGIN_TYPE = 2,
};

enum Watch { WATCH_NONE, WATCH_LOGIN, WATCH_EMAIL_LOGIN, WATCH_LOGOUT, WATCH_ACCOUNTS };

struct GateRun {
    bool on = false;
    Watch watch = WATCH_NONE;
    char id[GATE_SESSION_ID_DIGITS + 1] = "";
    FILE *real_out = nullptr;
    FILE *capture = nullptr;
    char *buf = nullptr;
    size_t len = 0;
};

GateRun g_run;

bool dev_root()
{
    return nvr_root()[0] != '\0';
}

bool gate_off()
{
    if (dev_root()) {
        const char *v = getenv("NVR_GATE");
        if (v && strcmp(v, "off") == 0)
            return true;
    }
    return get_param_int(CONFIG_DB_PATH, "web_gate", 1) == 0;
}

// Seconds since the epoch; a development root may set the clock
// (NVR_GATE_NOW) so that expiry can be tested without waiting.
int64_t gate_now()
{
    if (dev_root()) {
        const char *v = getenv("NVR_GATE_NOW");
        if (v && *v)
            return strtoll(v, nullptr, 10);
    }
    return static_cast<int64_t>(time(nullptr));
}

int64_t session_timeout()
{
    int32_t m = get_param_int(CONFIG_DB_PATH, "web_session_timeout", TIMEOUT_DEFAULT_MINUTES);
    if (m < TIMEOUT_MIN_MINUTES)
        m = TIMEOUT_MIN_MINUTES;
    if (m > TIMEOUT_MAX_MINUTES)
        m = TIMEOUT_MAX_MINUTES;
    return static_cast<int64_t>(m) * 60;
}

bool expired(const GateSession &s, int64_t now, int64_t timeout)
{
    return now - s.used > timeout;
}

void refuse(int status, const char *line)
{
    const char *word = status == 401 ? "401 Unauthorized" : "403 Forbidden";
    fprintf(cgi_out(), "Status: %s\r\nContent-type: text/plain\r\n\r\n%s\n", word, line);
    fflush(cgi_out());
    cgi_answer_written();
}

// The answer of a wrong password, to the byte.
void answer_wrong_password()
{
    json_object *ans = json_object_new_object();
    json_object_object_add(ans, "type", json_object_new_int(-1));
    cgi_writeback_webserver(CGI_TEXT, json_object_to_json_string(ans));
    json_object_put(ans);
}

GateThrottle *find_throttle(GateState &st, const char *addr)
{
    for (GateThrottle &t : st.throttle)
        if (t.addr[0] && strcmp(t.addr, addr) == 0)
            return &t;
    return nullptr;
}

bool locked_out(const char *addr, int64_t now)
{
    GateState st;
    gate_state_read(&st);
    const GateThrottle *t = find_throttle(st, addr);
    return t && t->locked_until > now;
}

bool is_account_change(const char *path)
{
    // Edits and deletions of accounts, and what replaces them all.
    static const char *const kPaths[] = {"/6072", "/6073", "/6077", "/1006", "/1008"};
    for (const char *p : kPaths)
        if (strcmp(path, p) == 0)
            return true;
    return false;
}

// Answers go to memory while a watched route runs, so that the gate can
// read (and for the e-mail login, complete) them before they leave.
void start_capture()
{
    g_run.real_out = cgiOut;
    g_run.capture = open_memstream(&g_run.buf, &g_run.len);
    if (g_run.capture)
        cgiOut = g_run.capture;
}

void stop_capture()
{
    if (!g_run.capture)
        return;
    fclose(g_run.capture);
    g_run.capture = nullptr;
    cgiOut = g_run.real_out;
}

uint32_t fingerprint(const UserRecord &u)
{
    return fnv1a(&u, sizeof u);
}

// Drops the sessions that have ended, so that they take no slot.
void prune(GateState &st, int64_t now, int64_t timeout)
{
    for (GateSession &s : st.sessions)
        if (s.id[0] && expired(s, now, timeout))
            memset(&s, 0, sizeof s);
}

// Records a new session (under the lock). false when it could not be kept.
bool record_session(const GateSession &fresh, bool clear_throttle)
{
    int64_t now = fresh.made;
    int64_t timeout = session_timeout();
    int lock = gate_state_lock();
    if (lock < 0)
        return false;
    GateState st;
    gate_state_read(&st);
    prune(st, now, timeout);
    st.sessions[gate_session_slot(st)] = fresh;
    if (clear_throttle) {
        GateThrottle *t = find_throttle(st, fresh.addr);
        if (t)
            memset(t, 0, sizeof *t);
    }
    bool ok = gate_state_write(st);
    gate_state_unlock(lock);
    return ok;
}

void count_failed_login(const char *addr, int64_t now)
{
    int lock = gate_state_lock();
    if (lock < 0)
        return;
    GateState st;
    gate_state_read(&st);
    GateThrottle *t = find_throttle(st, addr);
    if (!t) {
        // A free slot, else the one whose failures are oldest and not
        // holding a lock-out.
        for (GateThrottle &c : st.throttle) {
            if (!c.addr[0]) {
                t = &c;
                break;
            }
            if (c.locked_until <= now && (!t || c.window_start < t->window_start))
                t = &c;
        }
        if (!t) {
            gate_state_unlock(lock);
            return;
        }
        memset(t, 0, sizeof *t);
        copy_text(t->addr, addr);
    }
    if (now - t->window_start >= THROTTLE_WINDOW || t->fails == 0) {
        t->window_start = now;
        t->fails = 0;
    }
    if (++t->fails >= THROTTLE_FAILS) {
        t->locked_until = now + THROTTLE_LOCK;
        t->fails = 0;
    }
    gate_state_write(st);
    gate_state_unlock(lock);
}

int json_int(json_object *o, const char *key, int32_t def)
{
    json_object *v = nullptr;
    if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_int))
        return def;
    return json_object_get_int(v);
}

// The body of a captured answer (after the header block).
const char *answer_body(const char *out)
{
    const char *b = strstr(out, "\r\n\r\n");
    return b ? b + 4 : nullptr;
}

// A "/1000" answer: a session for a login, a count for a failure. false
// when a login succeeded but its session could not be kept.
bool after_login(const char *out, int64_t now)
{
    const char *body = answer_body(out);
    json_object *ans = body ? json_tokener_parse(body) : nullptr;
    if (!ans)
        return true; // no answer (no body, not JSON): nothing happened
    if (!json_object_is_type(ans, json_type_object)) {
        json_object_put(ans);
        return true;
    }
    int32_t type = json_int(ans, "type", -1);
    json_object *sid = nullptr, *name = nullptr;
    bool ok = true;
    if (type < 0) {
        count_failed_login(cgiRemoteAddr, now);
    } else if (json_object_object_get_ex(ans, "sessionId", &sid) && json_object_is_type(sid, json_type_string) &&
               json_object_object_get_ex(ans, "userName", &name) && json_object_is_type(name, json_type_string) &&
               strlen(json_object_get_string(sid)) == GATE_SESSION_ID_DIGITS) {
        GateSession s;
        memset(&s, 0, sizeof s);
        copy_text(s.id, json_object_get_string(sid));
        copy_text(s.name, json_object_get_string(name));
        copy_text(s.addr, cgiRemoteAddr);
        s.type = type;
        for (int r = 0; r < GATE_RIGHT_COUNT; r++)
            s.rights[r] = json_int(ans, gate_need_name(static_cast<GateNeed>(r)), 0);
        s.permission = json_int(ans, "permission", 0);
        s.remote_permission = json_int(ans, "remotePermisson", 0);
        s.made = s.used = now;
        UserRecord u;
        s.user_id = -1;
        if (read_user_by_name(CONFIG_DB_PATH, s.name, &u) == 0) {
            s.user_id = u.id;
            s.fingerprint = fingerprint(u);
        }
        ok = record_session(s, true);
        if (!ok)
            CGI_LOG("session of %s not kept", s.name);
    } else {
        ok = false;
    }
    json_object_put(ans);
    return ok;
}

// A "/1018" answer that logs in carries the cookie "sessionId=0": the
// session is made here and its id takes the place of the 0.
void after_email_login(int64_t now)
{
    static const char kMark[] = "Set-Cookie: sessionId=0;";
    char *at = g_run.buf ? strstr(g_run.buf, kMark) : nullptr;
    if (!at)
        return;
    GateSession s;
    memset(&s, 0, sizeof s);
    if (cgi_make_session_id(s.id) != 0) {
        CGI_LOG("no random source for a session id");
        return;
    }
    copy_text(s.name, "temp");
    copy_text(s.addr, cgiRemoteAddr);
    s.type = EMAIL_LOGIN_TYPE;
    s.user_id = -1;
    s.made = s.used = now;
    if (!record_session(s, false))
        return; // the answer keeps its "0", which opens nothing
    size_t head = static_cast<size_t>(at - g_run.buf) + strlen("Set-Cookie: sessionId=");
    char *out = static_cast<char *>(malloc(g_run.len + GATE_SESSION_ID_DIGITS + 1));
    if (!out)
        return;
    memcpy(out, g_run.buf, head);
    memcpy(out + head, s.id, GATE_SESSION_ID_DIGITS);
    memcpy(out + head + GATE_SESSION_ID_DIGITS, g_run.buf + head + 1, g_run.len - head - 1);
    size_t len = g_run.len + GATE_SESSION_ID_DIGITS - 1;
    out[len] = '\0';
    free(g_run.buf);
    g_run.buf = out;
    g_run.len = len;
}

// Ends the sessions whose account was deleted or changed since login.
void check_accounts()
{
    GateState st;
    gate_state_read(&st);
    bool any = false;
    for (const GateSession &s : st.sessions)
        any = any || (s.id[0] && s.user_id >= 0);
    if (!any)
        return;
    int lock = gate_state_lock();
    if (lock < 0)
        return;
    gate_state_read(&st);
    bool changed = false;
    for (GateSession &s : st.sessions) {
        if (!s.id[0] || s.user_id < 0)
            continue;
        UserRecord u;
        if (read_user(CONFIG_DB_PATH, &u, s.user_id) == 0 && u.enable != 0 && fingerprint(u) == s.fingerprint)
            continue;
        memset(&s, 0, sizeof s);
        changed = true;
    }
    if (changed)
        gate_state_write(st);
    gate_state_unlock(lock);
}

void end_session(const char *id)
{
    int lock = gate_state_lock();
    if (lock < 0)
        return;
    GateState st;
    gate_state_read(&st);
    int slot = gate_find_session(st, id);
    if (slot >= 0) {
        memset(&st.sessions[slot], 0, sizeof st.sessions[slot]);
        gate_state_write(st);
    }
    gate_state_unlock(lock);
}

// Writes the last use of a session; false when it has ended meanwhile.
bool touch_session(const char *id, int64_t now)
{
    int lock = gate_state_lock();
    if (lock < 0)
        return true; // the use goes unrecorded; the session still holds
    GateState st;
    gate_state_read(&st);
    int slot = gate_find_session(st, id);
    if (slot >= 0 && st.sessions[slot].used < now) {
        st.sessions[slot].used = now;
        gate_state_write(st);
    }
    gate_state_unlock(lock);
    return slot >= 0;
}

bool granted(const GateSession &s, GateNeed need)
{
    if (need == NEED_SESSION)
        return true;
    if (s.type == 0)
        return true; // administrators hold every right
    if (need >= 0 && need < GATE_RIGHT_COUNT)
        return s.rights[need] != 0;
    return false; // NEED_ADMIN
}

bool https_request()
{
    const char *v = getenv("HTTPS");
    return v && (strcmp(v, "on") == 0 || strcmp(v, "1") == 0);
}

} // namespace

bool gate_admit()
{
    g_run = GateRun();
    if (gate_off())
        return true;
    g_run.on = true;

    const char *path = cgiPathInfo;
    GateNeed need = gate_route_need(path);
    if (need == NEED_UNKNOWN) {
        // No route, no answer, as without the gate; a route that the rights
        // table forgot stays closed.
        if (!FindWebRes(path))
            return true;
        refuse(403, "Forbidden");
        return false;
    }
    // The e-mail login is opened from a mail reader's page by design.
    bool email_login = strcmp(path, "/1018") == 0;
    const char *origin = getenv("HTTP_ORIGIN");
    if (!email_login && gate_cross_site(origin, cgiReferrer, cgiServerAddr, https_request())) {
        refuse(403, "Cross-site request refused");
        return false;
    }

    int64_t now = gate_now();
    if (need == NEED_PUBLIC) {
        if (strcmp(path, "/1000") == 0) {
            if (locked_out(cgiRemoteAddr, now)) {
                answer_wrong_password();
                return false;
            }
            g_run.watch = WATCH_LOGIN;
            start_capture();
        } else if (email_login) {
            g_run.watch = WATCH_EMAIL_LOGIN;
            start_capture();
        }
        return true;
    }

    if (gate_cookie_session(cgiCookie, g_run.id) != GATE_COOKIE_OK) {
        refuse(401, "Login required");
        return false;
    }
    GateState st;
    gate_state_read(&st);
    int slot = gate_find_session(st, g_run.id);
    if (slot < 0) {
        refuse(401, "Login required");
        return false;
    }
    const GateSession &s = st.sessions[slot];
    int64_t idle = now - s.used;
    // The setting is read only when it can matter: no timeout is shorter.
    if (idle > TIMEOUT_MIN_MINUTES * 60 && expired(s, now, session_timeout())) {
        refuse(401, "Session ended, login required");
        return false;
    }
    if (!granted(s, need)) {
        refuse(403, "Not allowed for this account");
        return false;
    }
    if (idle >= TOUCH_SECONDS && !touch_session(g_run.id, now)) {
        refuse(401, "Login required");
        return false;
    }
    if (strcmp(path, "/1014") == 0)
        g_run.watch = WATCH_LOGOUT;
    else if (is_account_change(path))
        g_run.watch = WATCH_ACCOUNTS;
    return true;
}

void gate_finish()
{
    if (!g_run.on)
        return;
    stop_capture();
    int64_t now = gate_now();
    switch (g_run.watch) {
    case WATCH_LOGIN:
        if (g_run.buf && !after_login(g_run.buf, now)) {
            // A session id that opens nothing must not look like a login.
            free(g_run.buf);
            g_run.buf = nullptr;
            g_run.len = 0;
            cgi_error_to_webserver(CGI_TEXT);
        }
        break;
    case WATCH_EMAIL_LOGIN:
        after_email_login(now);
        break;
    case WATCH_LOGOUT:
        end_session(g_run.id);
        break;
    case WATCH_ACCOUNTS:
        check_accounts();
        break;
    case WATCH_NONE:
        break;
    }
    if (g_run.buf) {
        fwrite(g_run.buf, 1, g_run.len, cgi_out());
        free(g_run.buf);
        g_run.buf = nullptr;
    }
    g_run = GateRun();
}
