// Route-test harness: runs the real webcgi binary as a CGI process under a
// temporary root, next to a scripted core daemon living in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace nvrtest {

using Bytes = std::string;

// Bytes of a plain record, for comparing payloads.
template <typename T>
Bytes bytes_of(const T &rec)
{
    return Bytes(reinterpret_cast<const char *>(&rec), sizeof rec);
}
// Payload builders: little-endian words, a channel id (the 4-byte notice
// payload), a 64-bit channel mask (the 8-byte notice payload).
Bytes le32(int32_t v);
Bytes le64(uint64_t v);
Bytes chn_id(int32_t chn);
Bytes chn_mask(std::initializer_list<int> chns);
std::string hex(const Bytes &b);

// Little-endian words read back from a payload (0 past its end).
int32_t word_at(const Bytes &b, size_t off);
int64_t word64_at(const Bytes &b, size_t off);

// A zero-filled payload with words and texts placed at offsets, for
// building records byte by byte at their documented layout.
struct Buf {
    Bytes b;
    explicit Buf(size_t n) : b(n, '\0') {}
    Buf &i32(size_t off, int32_t v);
    Buf &u64(size_t off, uint64_t v);
    Buf &u8(size_t off, uint8_t v);
    Buf &text(size_t off, const std::string &s);
};

// A whole host file ("" when it cannot be read); a host file written whole
// (a failure of the test when it cannot be).
Bytes read_host_file(const std::string &path);
void write_host_file(const std::string &path, const Bytes &data);
// What a shell command prints on standard output (the test's own helper
// programs and independent readers).
std::string command_output(const std::string &cmd);

// A temporary directory standing in for the device root; NVR_ROOT points at
// it for the life of the object (so in-process store calls see it too).
class TestRoot {
public:
    TestRoot();
    ~TestRoot();
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &device_path) const { return dir_ + device_path; }
    void mkdirs(const std::string &device_dir) const;
    void write_file(const std::string &device_path, const Bytes &data) const;
    bool exists(const std::string &device_path) const;
    Bytes read_file(const std::string &device_path) const;
    // Files under a device directory (names only, sorted).
    std::vector<std::string> list(const std::string &device_dir) const;

private:
    std::string dir_;
    std::string old_root_;
    bool had_root_ = false;
};

struct DaemonMsg {
    int32_t code;
    uint32_t seq;
    Bytes payload;
};

// What the fake daemon sends back for one request code.
struct DaemonReply {
    int32_t code;      // reply code
    Bytes payload;
    int delay_ms = 0;
};

// A core daemon inside the test: listens on the root's socket, records
// every request and answers as scripted. Unscripted codes get no answer.
class FakeDaemon {
public:
    explicit FakeDaemon(const TestRoot &root);
    ~FakeDaemon();

    // Answer request `code` with these replies, in order, every time it comes.
    void on(int32_t code, std::vector<DaemonReply> replies);
    // Shorthands: one reply with this payload / one 32-bit status.
    void reply(int32_t code, const Bytes &payload, int delay_ms = 0);
    void reply_status(int32_t code, int32_t status);
    // Raw bytes sent instead of a well-formed message (for hostile replies).
    void reply_raw(int32_t code, const Bytes &raw);
    // Replies for every code that has no script of its own.
    void reply_default(std::function<std::vector<DaemonReply>(int32_t code)> fn);

    // Requests seen since the last take(), after every connection ended.
    std::vector<DaemonMsg> take();
    std::vector<int32_t> codes();

private:
    void loop();
    void handle(int fd);
    void drain();

    std::string path_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mu_;
    std::map<int32_t, std::vector<DaemonReply>> script_;
    std::map<int32_t, Bytes> raw_;
    std::function<std::vector<DaemonReply>(int32_t)> default_;
    std::vector<DaemonMsg> seen_;
    std::vector<int> conns_;
    bool stop_ = false;
    bool drain_req_ = false;
    bool drained_ = false;
    std::condition_variable cv_;
};

// The daemon request codes of a run, in order.
std::vector<int32_t> codes_of(const std::vector<DaemonMsg> &msgs);

// An operation-log request (3485, 672 bytes) decoded at its offsets.
struct OpLog {
    int32_t main_type = 0;
    int64_t sub_type = 0;
    int32_t time = 0;
    int32_t param = 0;
    int32_t remote = 0;
    int32_t chn = 0;
    std::string ip;
    std::string user;
    int32_t detail_size = 0;
    Bytes detail; // the whole 512-byte detail field
};
// Decodes m; a message that is not a whole operation log is a failure.
OpLog oplog_of(const DaemonMsg &m);
// Decodes the operation log at the start of a record (the log-with-mask
// record starts with one).
OpLog oplog_from(const Bytes &rec);
// m is an operation log from the browser (remote) with these values:
//   EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 909, 1));
::testing::AssertionResult oplog_is(const DaemonMsg &m, int32_t main_type, int64_t sub_type, int32_t param,
                                    int32_t chn);
::testing::AssertionResult oplog_is(const Bytes &rec, int32_t main_type, int64_t sub_type, int32_t param,
                                    int32_t chn);

struct CgiRequest {
    std::string method = "GET";
    std::string path;
    std::string query;
    std::string body;
    std::string content_type;
    std::string cookie;
    std::string content_length; // default: body size
    std::map<std::string, std::string> env; // extra variables
    int timeout_s = 60;
    // Daemon waits are capped at kShortWaitTicks ticks of 1 ms; a test of
    // the wait limits themselves asks for the program's own tick counts.
    bool real_waits = false;
    // More than one answer (header block) in one run is a failure; a test
    // that looks at a second answer on purpose turns the check off.
    bool one_answer = true;
};

// The harness's cap on the ticks of a daemon wait (NVR_IPC_MAX_TICKS).
constexpr int kShortWaitTicks = 200;

struct CgiResult {
    std::string out;     // everything on standard output
    std::string header;  // up to the blank line
    std::string body;    // after the blank line (whole output when there is none)
    int status = -1;     // exit status (-1 killed by signal or timeout)
    std::string err;     // standard error
    double ms = 0;       // wall time of the process
    std::vector<DaemonMsg> requests;
};

// Runs a CGI binary once (the webcgi program by default).
CgiResult run_cgi(const CgiRequest &req, const std::string &binary = "");

// GET/POST shorthands.
CgiRequest get(const std::string &path, const std::string &query = "");
CgiRequest post_json(const std::string &path, const std::string &body);

// The number of answers (header blocks) in a program's output.
size_t answer_count(const std::string &out);

// What a request could leave behind: the files under the root and the rows
// of every config store file.
struct Trace {
    std::set<std::string> files;
    std::map<std::string, std::string> stores; // store file -> rows, as text
};
Trace trace_of(const TestRoot &root);
// The rows of every table of an SQLite file, as text ("" when none).
std::string store_rows(const std::string &file);
// SQLite's file change counter of a store (header bytes 24-27): one step
// per commit that changed it, for checking that a route saves in one commit.
uint32_t store_commits(const char *device_path = CONFIG_DB_PATH);
// A refused request: no daemon request, no store row changed, no file made
// or removed (the developer log and the store files themselves aside).
//   Trace before = trace_of(root); r = post(...);
//   EXPECT_TRUE(left_no_trace(root, before, r));
::testing::AssertionResult left_no_trace(const TestRoot &root, const Trace &before, const CgiResult &r);

// Fixture for tests that use the config store in the test process: a
// fresh root, and no store connection that outlives a test (the store calls
// of each test follow its own root).
class StoreTest : public ::testing::Test {
protected:
    TestRoot root;

    void SetUp() override { qxdb::close_all(); }
    void TearDown() override { qxdb::close_all(); }
};

// Fixture for route tests: fresh root, fresh store location, fake daemon.
// No store connection of the test process outlives a run either: the store
// calls of the test see what the program wrote, or put in place of the
// store file, in its run.
class RouteTest : public StoreTest {
protected:
    FakeDaemon daemon{root};

    // Every run goes through run(): it adds the fixture's run environment.
    CgiResult run(const CgiRequest &req, const std::string &binary = "");
    CgiResult get(const std::string &path, const std::string &query = "");
    CgiResult post(const std::string &path, const std::string &body);

    // Variables every run of the test gets (where the request sets none of
    // its own), and the cookie of a request that sends none.
    std::map<std::string, std::string> run_env;
    std::string run_cookie;
    // Routes that run commands: the root's /testbin first on PATH, where the
    // stand-ins of the test wait, and this cookie (the administrator's by
    // default, as the pages that run commands are his).
    void use_testbin(const std::string &cookie = "userName=admin");
    // A stand-in shell script on /testbin under this name.
    void stand_in(const std::string &name, const std::string &script) const;
    // A program of ours on /testbin under this name.
    void stand_in_link(const std::string &name, const std::string &program) const;

    Trace trace() const { return trace_of(root); }
    ::testing::AssertionResult no_trace(const Trace &before, const CgiResult &r) const
    {
        return left_no_trace(root, before, r);
    }

    // Makes the config store unusable for the program (and for store calls
    // of the test): a directory stands where its file would be.
    void break_store() const;

    // Each body posted to `path` is refused: this answer (none by default),
    // no daemon request, no store row or file changed.
    void expect_refused(const std::string &path, const std::vector<std::string> &bodies,
                        const std::string &answer = "");
    // The same for each query of a GET of `path`.
    void expect_refused_queries(const std::string &path, const std::vector<std::string> &queries,
                                const std::string &answer = "");
    // The same for one whole request.
    void expect_refused(const CgiRequest &req, const std::string &answer = "");
};

// A record as the store keeps it, read with one of the store's readers
// (zeros, and a failure of the test, when it cannot be read):
//   EmailRecord e = read_stored(read_email);
//   CameraRecord c = read_stored(read_camera, 3);
template <typename R, typename... Key, typename... Arg>
R read_stored(int32_t (*read)(const char *, R *, Key...), Arg... key)
{
    R r;
    memset(&r, 0, sizeof r);
    EXPECT_EQ(read(CONFIG_DB_PATH, &r, key...), 0) << "no such stored record";
    return r;
}

// The text answers of a route: header "Content-type: text/plain" + body.
std::string text_answer(const std::string &body);
std::string json_answer(const std::string &body);

// The answers most routes give: success, and the error answer of a text or
// a JSON route.
inline const std::string kOk = text_answer("OK");
inline const std::string kTextError = text_answer("CGI ERROR");
inline const std::string kJsonError = json_answer("{status:\"CGI ERROR\"}");

} // namespace nvrtest
