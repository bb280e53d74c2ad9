// The access gate through the real program: sessions, rights, refusals,
// expiry, throttling, logout, account changes and concurrent use.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gate/sessions.h"
#include "harness.h"
#include "outside/qxdb.h"

using namespace nvrtest;

namespace {

const char kAdminMd5[] = "21232f297a57a5a743894a0e4a801fc3";
const char kOperatorMd5[] = "2ab591973042292826f290f01be37ef1";
const char kViewerMd5[] = "dcc7ead8f5360736e3b943ecaa80dc50";
const int64_t kT0 = 1800000000; // the gate's clock in these tests

const std::string kUnauthorized = "Status: 401 Unauthorized\r\nContent-type: text/plain\r\n\r\n";
const std::string kForbidden = "Status: 403 Forbidden\r\nContent-type: text/plain\r\n\r\n";
const std::string kWrongPassword = "Content-type: text/plain\r\n\r\n{ \"type\": -1 }";

struct Opts {
    std::string session; // sent as the sessionId cookie
    int64_t now = kT0;
    std::string addr = "192.168.1.20";
    std::map<std::string, std::string> env;
};

class GateTest : public RouteTest {
protected:
    void SetUp() override
    {
        // Rights in the order of the record: live view, playback, retrieve,
        // smart, event, camera, storage, settings, status, shutdown.
        add_user(0, "admin", kAdminMd5, 0, "0000000000"); // administrators need no flags
        add_user(1, "operator", kOperatorMd5, 1, "1111111110");
        add_user(2, "viewer", kViewerMd5, 2, "1100000010");
    }

    static void add_user(int32_t id, const char *name, const char *md5, int32_t type, const char *rights)
    {
        UserRecord u;
        memset(&u, 0, sizeof u);
        u.id = id;
        u.enable = 1;
        copy_text(u.name, name);
        copy_text(u.password, md5);
        u.type = type;
        for (int i = 0; i < 10; i++)
            u.remote_rights[i] = rights[i] == '1';
        write_user(CONFIG_DB_PATH, &u);
    }

    CgiRequest gated(CgiRequest req, const Opts &o)
    {
        req.env["NVR_GATE"] = "on";
        req.env["NVR_GATE_NOW"] = std::to_string(o.now);
        req.env["REMOTE_ADDR"] = o.addr;
        for (const auto &kv : o.env)
            req.env[kv.first] = kv.second;
        if (!o.session.empty())
            req.cookie = "userName=x; sessionId=" + o.session + "; language=en-US";
        return req;
    }

    CgiResult login_result(const char *name, const char *md5, const Opts &o = Opts())
    {
        return run(gated(nvrtest::post_json("/1000", std::string("{\"userName\":\"") + name + "\",\"md5\":\"" + md5 + "\"}"),
                         o));
    }

    // Logs in and returns the session id of the answer ("" when none).
    std::string login(const char *name, const char *md5, const Opts &o = Opts())
    {
        CgiResult r = login_result(name, md5, o);
        size_t at = r.body.find("\"sessionId\": \"");
        return at == std::string::npos ? "" : r.body.substr(at + 14, GATE_SESSION_ID_DIGITS);
    }

    CgiResult ask(const CgiRequest &req, const std::string &session, int64_t now = kT0)
    {
        Opts o;
        o.session = session;
        o.now = now;
        return run(gated(req, o));
    }

    static bool dispatched(const CgiResult &r)
    {
        return r.out.compare(0, 7, "Status:") != 0;
    }
};

// Route kinds x who asks: refused with 401 or 403 (nothing dispatched,
// nothing left behind), or dispatched with the answer the route gives
// without the gate.
TEST_F(GateTest, EachRouteKindAgainstEachCaller)
{
    std::string viewer = login("viewer", kViewerMd5);
    std::string op = login("operator", kOperatorMd5);
    std::string admin = login("admin", kAdminMd5);
    std::string ended = login("admin", kAdminMd5);
    ASSERT_EQ(viewer.size(), 32u);
    ASSERT_EQ(op.size(), 32u);
    ASSERT_EQ(admin.size(), 32u);
    ASSERT_NE(admin, ended);
    ASSERT_TRUE(dispatched(ask(nvrtest::get("/1014"), ended)));

    enum { D = 0 }; // dispatched
    struct Case {
        const char *kind;
        CgiRequest req;
        int none, ended, viewer, op, admin, cross;
    } cases[] = {
        {"login page", nvrtest::get("/json", "lang=en&page=login"), D, D, D, D, D, 403},
        {"any session", nvrtest::get("/dw.cgi"), 401, 401, D, D, D, 403},
        {"playback", nvrtest::get("/4015", "{\"win\":1}"), 401, 401, D, D, D, 403},
        {"storage", nvrtest::get("/6103", "{\"portId\":3}"), 401, 401, 403, D, D, 403},
        {"shutdown", nvrtest::get("/1005"), 401, 401, 403, 403, D, 403},
        {"administrator", nvrtest::get("/6070"), 401, 401, 403, 403, D, 403},
        {"administrator, POST", nvrtest::post_json("/6073", "{\"id\":2,\"type\":2}"), 401, 401, 403, 403, D, 403},
    };
    for (const Case &c : cases) {
        CgiRequest off = c.req;
        off.env["NVR_GATE"] = "off";
        struct Caller {
            const char *who;
            std::string session;
            int expect;
            bool cross;
        } callers[] = {{"no session", "", c.none, false}, {"ended session", ended, c.ended, false},
                       {"viewer", viewer, c.viewer, false},  {"operator", op, c.op, false},
                       {"administrator", admin, c.admin, false}, {"cross-site", admin, c.cross, true}};
        for (const Caller &who : callers) {
            SCOPED_TRACE(std::string(c.kind) + " " + c.req.path + " by " + who.who);
            Opts o;
            o.session = who.session;
            if (who.cross)
                o.env["HTTP_ORIGIN"] = "http://evil.example";
            Trace before = trace();
            CgiResult r = run(gated(c.req, o));
            if (who.expect == D) {
                // The deletion is the one case that changes something: run it last.
                if (std::string(c.req.path) != "/6073")
                    EXPECT_EQ(r.out, run(off).out);
                EXPECT_TRUE(dispatched(r)) << r.out;
                continue;
            }
            EXPECT_EQ(r.out.substr(0, (who.expect == 401 ? kUnauthorized : kForbidden).size()),
                      who.expect == 401 ? kUnauthorized : kForbidden);
            // One line of text after the header.
            std::string line = r.body;
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
            EXPECT_TRUE(r.requests.empty());
            EXPECT_TRUE(no_trace(before, r));
        }
    }
    // The deletion went through for the administrator: the viewer is gone.
    UserRecord u;
    read_user(CONFIG_DB_PATH, &u, 2);
    EXPECT_EQ(u.enable, 0);
}

TEST_F(GateTest, SameSiteRequestsAndToolsAreJudgedBySessionAlone)
{
    std::string admin = login("admin", kAdminMd5);
    for (std::map<std::string, std::string> env : std::vector<std::map<std::string, std::string>>{
             {},
             {{"HTTP_ORIGIN", "http://192.168.1.10"}},
             {{"HTTP_REFERER", "http://192.168.1.10/html/index.html"}},
         }) {
        Opts o;
        o.session = admin;
        o.env = env;
        EXPECT_TRUE(dispatched(run(gated(nvrtest::get("/dw.cgi"), o))));
    }
}

TEST_F(GateTest, LoginRecordsTheAnsweredSessionWithTheAccountsRights)
{
    CgiResult r = login_result("viewer", kViewerMd5);
    CgiRequest off_req = nvrtest::post_json("/1000", "{\"userName\":\"viewer\",\"md5\":\"" + std::string(kViewerMd5) + "\"}");
    off_req.env["NVR_GATE"] = "off";
    CgiResult off = run(off_req);
    // The answer is the route's own, apart from the fresh id.
    std::string id = login("viewer", kViewerMd5);
    size_t at = r.body.find("\"sessionId\": \"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.size(), off.out.size());
    EXPECT_EQ(r.out.substr(0, r.header.size() + 4 + at), off.out.substr(0, r.header.size() + 4 + at));

    GateState st;
    gate_state_read(&st);
    int slot = gate_find_session(st, id.c_str());
    ASSERT_GE(slot, 0);
    const GateSession &s = st.sessions[slot];
    EXPECT_STREQ(s.name, "viewer");
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.user_id, 2);
    EXPECT_STREQ(s.addr, "192.168.1.20");
    EXPECT_EQ(s.made, kT0);
    EXPECT_EQ(s.used, kT0);
    int expect[10] = {1, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(s.rights[i], expect[i]) << i;

    // A wrong password or an unknown name makes none.
    for (const char *name : {"viewer", "nobody"}) {
        Opts o;
        o.addr = std::string("10.0.0.") + (name[0] == 'v' ? "1" : "2");
        EXPECT_EQ(login_result(name, kAdminMd5, o).out, kWrongPassword);
    }
    gate_state_read(&st);
    int sessions = 0;
    for (const GateSession &x : st.sessions)
        sessions += x.id[0] != '\0';
    EXPECT_EQ(sessions, 2);
}

TEST_F(GateTest, SessionsEndAfterTheIdleTime)
{
    std::string id = login("viewer", kViewerMd5);
    // Each use moves the end on: 29 minutes, then 29 more, then 31 idle.
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), id, kT0 + 29 * 60)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), id, kT0 + 58 * 60)));
    CgiResult r = ask(nvrtest::get("/dw.cgi"), id, kT0 + 89 * 60 + 1);
    EXPECT_EQ(r.out.substr(0, kUnauthorized.size()), kUnauthorized);
    // Ended stays ended, even if the clock goes back.
    EXPECT_EQ(ask(nvrtest::get("/dw.cgi"), id, kT0 + 89 * 60 + 2).out.substr(0, 7), "Status:");

    // The idle time is a setting (minutes).
    set_param_int(CONFIG_DB_PATH, "web_session_timeout", 5);
    std::string other = login("viewer", kViewerMd5);
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), other, kT0 + 5 * 60)));
    EXPECT_FALSE(dispatched(ask(nvrtest::get("/dw.cgi"), other, kT0 + 10 * 60 + 1)));
}

TEST_F(GateTest, FailedLoginsLockTheAddressOutWithTheWrongPasswordAnswer)
{
    Opts a;
    a.addr = "10.1.1.1";
    Opts b;
    b.addr = "10.1.1.2";
    // Four failures, then a success, clear the count.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(login_result("admin", kViewerMd5, a).out, kWrongPassword);
    EXPECT_FALSE(login("admin", kAdminMd5, a).empty());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(login_result("admin", kViewerMd5, a).out, kWrongPassword);
    EXPECT_FALSE(login("admin", kAdminMd5, a).empty());

    // Five within ten minutes lock the address for ten minutes.
    for (int i = 0; i < 5; i++) {
        a.now = kT0 + i * 100;
        EXPECT_EQ(login_result("admin", kViewerMd5, a).out, kWrongPassword);
    }
    a.now = kT0 + 500;
    CgiResult locked = login_result("admin", kAdminMd5, a);
    EXPECT_EQ(locked.out, kWrongPassword);
    EXPECT_TRUE(locked.requests.empty()); // no login, no log entry
    b.now = a.now;
    EXPECT_FALSE(login("admin", kAdminMd5, b).empty()); // other addresses log in
    a.now = kT0 + 400 + 599;
    EXPECT_EQ(login_result("admin", kAdminMd5, a).out, kWrongPassword);
    a.now = kT0 + 400 + 600;
    EXPECT_FALSE(login("admin", kAdminMd5, a).empty());

    // Failures spread over more than ten minutes do not add up.
    for (int i = 0; i < 8; i++) {
        b.now = kT0 + 10000 + i * 200;
        EXPECT_EQ(login_result("admin", kViewerMd5, b).out, kWrongPassword);
        if (i % 3 == 2)
            b.now += 601;
    }
}

TEST_F(GateTest, LogoutEndsThePresentedSessionOnly)
{
    std::string first = login("viewer", kViewerMd5);
    std::string second = login("viewer", kViewerMd5);
    CgiResult r = ask(nvrtest::get("/1014"), first);
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_FALSE(dispatched(ask(nvrtest::get("/dw.cgi"), first)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), second)));
    // A second logout with the ended id is refused like any request.
    EXPECT_EQ(ask(nvrtest::get("/1014"), first).out.substr(0, kUnauthorized.size()), kUnauthorized);
}

TEST_F(GateTest, DeletingOrEditingAnAccountEndsItsSessions)
{
    std::string admin = login("admin", kAdminMd5);
    std::string viewer1 = login("viewer", kViewerMd5);
    std::string viewer2 = login("viewer", kViewerMd5);
    std::string op = login("operator", kOperatorMd5);

    EXPECT_EQ(ask(nvrtest::post_json("/6073", "{\"id\":2,\"type\":2}"), admin).out, text_answer("OK"));
    EXPECT_FALSE(dispatched(ask(nvrtest::get("/dw.cgi"), viewer1)));
    EXPECT_FALSE(dispatched(ask(nvrtest::get("/dw.cgi"), viewer2)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), op)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), admin)));

    // A new password for the operator: the old login no longer holds.
    EXPECT_EQ(ask(nvrtest::post_json("/6072", "{\"id\":1,\"password\":\"00000000000000000000000000000000\"}"), admin).out,
              text_answer("OK"));
    EXPECT_FALSE(dispatched(ask(nvrtest::get("/dw.cgi"), op)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), admin)));
    // A refused edit changes nothing and ends nothing.
    std::string op2 = login("operator", "00000000000000000000000000000000");
    ASSERT_FALSE(op2.empty());
    EXPECT_EQ(ask(nvrtest::post_json("/6072", "{\"id\":1,\"name\":\"admin\"}"), admin).out, text_answer("SAMEUSER"));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), op2)));
}

TEST_F(GateTest, EmailLinkLoginMakesASessionWithoutRights)
{
    daemon.reply_status(3504, 0);
    CgiResult r = run(gated(nvrtest::get("/1018", "key=abc"), Opts()));
    // The other cookies stay as they were; sessionId carries a real id.
    for (const char *c : {"Set-Cookie: userName=temp;", "Set-Cookie: userType=2;", "Set-Cookie: permission=0;",
                          "Set-Cookie: language=en-US;", "Location: ../../html/index.html\r\n\r\n"})
        EXPECT_NE(r.out.find(c), std::string::npos) << c << "\n" << r.out;
    size_t at = r.out.find("Set-Cookie: sessionId=");
    ASSERT_NE(at, std::string::npos);
    std::string id = r.out.substr(at + 22, 33);
    ASSERT_EQ(id.back(), ';') << r.out;
    id.pop_back();
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);

    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), id)));
    EXPECT_EQ(ask(nvrtest::get("/4015", "{\"win\":1}"), id).out.substr(0, kForbidden.size()), kForbidden);

    // A link the daemon refuses makes none.
    daemon.reply_status(3504, 1);
    r = run(gated(nvrtest::get("/1018", "key=bad"), Opts()));
    EXPECT_EQ(r.out, "Location: ../../html/home.html\r\n\r\n");
}

TEST_F(GateTest, BadCookiesAreRefusedAsNoSession)
{
    std::string id = login("admin", kAdminMd5);
    for (const std::string &cookie : std::vector<std::string>{std::string("sessionId=") + std::string(20000, '7'),
                               "sessionId=" + id + "; sessionId=" + id,
                               "sessionId=" + id.substr(0, 31) + "a",
                               std::string("sessionId=0"),
                               "sessionId=" + std::string(32, '0'),
                               "sessionId=" + id + "\x01",
                               std::string(4000, ';') + "=" + std::string(4000, '='),
                               "sessionId=" + id.substr(1) + "0"}) {
        CgiRequest req = gated(nvrtest::get("/6070"), Opts());
        req.cookie = cookie;
        CgiResult r = run(req);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kUnauthorized + "Login required\n") << cookie.substr(0, 60);
    }
}

TEST_F(GateTest, RefusedUploadLeavesNoFile)
{
    const std::string b = "XyZb0undary";
    CgiRequest req;
    req.method = "POST";
    req.path = "/6321";
    req.content_type = "multipart/form-data; boundary=" + b;
    req.body = "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"alarm.wav\"\r\n\r\nRIFF....\r\n--" +
               b + "--\r\n";
    Trace before = trace();
    CgiResult r = run(gated(req, Opts()));
    EXPECT_EQ(r.out.substr(0, kUnauthorized.size()), kUnauthorized);
    EXPECT_TRUE(no_trace(before, r));
    EXPECT_TRUE(root.list("/tmp").size() <= before.files.size());
    EXPECT_FALSE(root.exists("/tmp/alarm.wav"));
}

TEST_F(GateTest, AnAdministratorTurnsTheGateOffWithTheDeviceSetting)
{
    std::string admin = login("admin", kAdminMd5);
    std::string op = login("operator", kOperatorMd5);
    CgiRequest off = nvrtest::get("/6070");
    off.env["NVR_GATE"] = "off";
    const std::string list = run(off).out;

    // Only administrators reach the factory options, and only 0 and 1 are taken.
    EXPECT_EQ(ask(nvrtest::get("/vb.htm", "webgate=0"), op).out.substr(0, kForbidden.size()), kForbidden);
    for (const char *bad : {"webgate=", "webgate=2", "webgate=off"})
        EXPECT_EQ(ask(nvrtest::get("/vb.htm", bad), admin).out, text_answer("ERROR")) << bad;
    EXPECT_FALSE(dispatched(run(gated(nvrtest::get("/6070"), Opts()))));

    EXPECT_EQ(ask(nvrtest::get("/vb.htm", "webgate=0"), admin).out, text_answer("OK"));
    // Off, the program is the route table alone: no session asked for,
    // none recorded, a login answered as the route answers it.
    EXPECT_EQ(run(gated(nvrtest::get("/6070"), Opts())).out, list);
    std::string id = login("admin", kAdminMd5);
    EXPECT_EQ(id.size(), 32u);
    GateState st;
    gate_state_read(&st);
    EXPECT_LT(gate_find_session(st, id.c_str()), 0);

    // On again, from anyone, since nothing stands in the way.
    EXPECT_EQ(run(gated(nvrtest::get("/vb.htm", "webgate=1"), Opts())).out, text_answer("OK"));
    EXPECT_FALSE(dispatched(run(gated(nvrtest::get("/6070"), Opts()))));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/6070"), admin)));
}

// Many processes at once: logins that fill the table and requests that
// each write their session's last use. No session is lost and no reader
// ever sees a file half written (it would refuse a valid session).
TEST_F(GateTest, ConcurrentLoginsAndRequestsLoseNothing)
{
    const int kOld = 16, kNew = 16, kRequests = 48;
    // A login's session id, or a failure that says what the login answered
    // instead (a login that gave no id is not a lost session).
    auto session_of = [](const CgiResult &r, const std::string &who) {
        size_t at = r.body.find("\"sessionId\": \"");
        std::string id = at == std::string::npos ? "" : r.body.substr(at + 14, GATE_SESSION_ID_DIGITS);
        bool whole = id.size() == GATE_SESSION_ID_DIGITS && id.find_first_not_of("0123456789") == std::string::npos &&
                     r.body.compare(at + 14 + GATE_SESSION_ID_DIGITS, 1, "\"") == 0;
        EXPECT_TRUE(whole) << who << " answered no session id: exit status " << r.status << " after " << r.ms
                           << " ms, answer " << ::testing::PrintToString(r.out.substr(0, 300)) << ", errors "
                           << ::testing::PrintToString(r.err.substr(0, 500));
        return whole ? id : "";
    };
    std::vector<std::string> old(kOld);
    for (int i = 0; i < kOld; i++)
        old[i] = session_of(login_result("viewer", kViewerMd5), "login " + std::to_string(i) + " before the rush");

    std::vector<CgiResult> logins(kNew);
    std::vector<CgiResult> results(kRequests);
    std::vector<std::thread> workers;
    for (int i = 0; i < kNew; i++)
        workers.emplace_back([this, i, &logins] {
            Opts o;
            o.now = kT0 + 100;
            logins[i] = run_cgi(gated(nvrtest::post_json("/1000", std::string("{\"userName\":\"viewer\",\"md5\":\"") +
                                                                     kViewerMd5 + "\"}"),
                                      o));
        });
    for (int i = 0; i < kRequests; i++)
        workers.emplace_back([this, i, &old, &results] {
            Opts o;
            o.session = old[i % kOld];
            o.now = kT0 + 100 + i; // every one writes its last use
            results[i] = run_cgi(gated(nvrtest::get("/dw.cgi"), o));
        });
    for (std::thread &t : workers)
        t.join();
    daemon.take();

    std::vector<std::string> fresh(kNew);
    for (int i = 0; i < kNew; i++)
        fresh[i] = session_of(logins[i], "concurrent login " + std::to_string(i));
    for (int i = 0; i < kRequests; i++)
        EXPECT_EQ(results[i].out, text_answer("NG download"))
            << "request " << i << " with the session of login " << i % kOld << ", exit status " << results[i].status;
    std::set<std::string> all(old.begin(), old.end());
    all.insert(fresh.begin(), fresh.end());
    all.erase(""); // logins without an id failed above
    std::set<std::string> given;
    for (const std::string &id : old)
        if (!id.empty() && !given.insert(id).second)
            ADD_FAILURE() << "session id " << id << " given twice";
    for (const std::string &id : fresh)
        if (!id.empty() && !given.insert(id).second)
            ADD_FAILURE() << "session id " << id << " given twice";
    GateState st;
    gate_state_read(&st);
    int recorded = 0;
    for (const GateSession &s : st.sessions)
        recorded += s.id[0] != '\0';
    for (int i = 0; i < kOld + kNew; i++) {
        const std::string &id = i < kOld ? old[i] : fresh[i - kOld];
        if (!id.empty())
            EXPECT_GE(gate_find_session(st, id.c_str()), 0)
                << (i < kOld ? "session of login " + std::to_string(i) + " before the rush"
                             : "session of concurrent login " + std::to_string(i - kOld))
                << " lost: " << id << " is not among the " << recorded << " sessions recorded";
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kOld + kNew)) << "distinct session ids given";
    // Nothing left of the writers' temporaries.
    for (const std::string &f : root.list("/tmp"))
        EXPECT_TRUE(f == "websession.dat" || f == "websession.lock") << f;
}

TEST_F(GateTest, TheOldestIdleSessionMakesRoomForTheThirtyThird)
{
    std::vector<std::string> ids;
    for (int i = 0; i < GATE_MAX_SESSIONS; i++) {
        Opts o;
        o.now = kT0 + i;
        ids.push_back(login("viewer", kViewerMd5, o));
    }
    // The first is used again, so the second is now the oldest idle one.
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), ids[0], kT0 + 100)));
    Opts o;
    o.now = kT0 + 101;
    std::string extra = login("viewer", kViewerMd5, o);
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), extra, kT0 + 102)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), ids[0], kT0 + 102)));
    EXPECT_FALSE(dispatched(ask(nvrtest::get("/dw.cgi"), ids[1], kT0 + 102)));
    EXPECT_TRUE(dispatched(ask(nvrtest::get("/dw.cgi"), ids[2], kT0 + 102)));
}

} // namespace
