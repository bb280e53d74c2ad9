/*
 * Runs the webcgi program as a child process inside a throwaway directory tree and checks what it
 * did. TestRoot points NVR_ROOT at a fresh temporary directory. run_cgi builds a CGI environment,
 * feeds the request body on stdin and splits the output into header and body. FakeDaemon listens
 * on the program's daemon socket on its own thread, records each message and answers from a
 * script. RouteTest::run joins these and then collects the daemon's messages with take(), so each
 * result carries only its own requests. trace_of and left_no_trace compare files and store rows
 * before and after a run to show that a refused request changed nothing.
 */
#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "outside/qxdb_records.h"
#include "outside/qxdb_store.h"
#include "outside/qxsocket.h"

#ifndef WEBCGI_BIN
#error "WEBCGI_BIN must name the webcgi program under test"
#endif

namespace nvrtest {

Bytes le32(int32_t v)
{
    // Copies the four bytes of v in host order; chn_id and the status replies are built from it.
    return Bytes(reinterpret_cast<const char *>(&v), 4);
}

Bytes le64(uint64_t v)
{
    return Bytes(reinterpret_cast<const char *>(&v), 8);
}

Bytes chn_id(int32_t chn)
{
    return le32(chn);
}

Bytes chn_mask(std::initializer_list<int> chns)
{
    // Sets one bit per listed channel, so {0, 3} gives 1 | 8 = 9.
    uint64_t m = 0;
    for (int c : chns)
        m |= uint64_t(1) << c;
    return le64(m);
}

int32_t word_at(const Bytes &b, size_t off)
{
    int32_t v = 0;
    // An offset whose four bytes do not fit inside b yields 0 instead of reading past the end, so
    // a short payload reads as zeros.
    if (off + 4 <= b.size())
        memcpy(&v, b.data() + off, 4);
    return v;
}

int64_t word64_at(const Bytes &b, size_t off)
{
    int64_t v = 0;
    if (off + 8 <= b.size())
        memcpy(&v, b.data() + off, 8);
    return v;
}

Buf &Buf::i32(size_t off, int32_t v)
{
    b.replace(off, 4, le32(v));
    return *this;
}

Buf &Buf::u64(size_t off, uint64_t v)
{
    b.replace(off, 8, le64(v));
    return *this;
}

// Writes a single byte in place; unlike i32 and u64, it never inserts or replaces a range.
Buf &Buf::u8(size_t off, uint8_t v)
{
    b[off] = static_cast<char>(v);
    return *this;
}

Buf &Buf::text(size_t off, const std::string &s)
{
    // Overwrites s.size() bytes at off and adds no terminator, so a shorter text leaves the old
    // bytes after it.
    b.replace(off, s.size(), s);
    return *this;
}

std::vector<int32_t> codes_of(const std::vector<DaemonMsg> &msgs)
{
    std::vector<int32_t> codes;
    for (const DaemonMsg &m : msgs)
        codes.push_back(m.code);
    return codes;
}

static std::string text_at(const Bytes &b, size_t off, size_t size)
{
    // Takes a fixed-size text field and cuts it at its first NUL; a field with no NUL keeps all
    // size bytes.
    std::string t = b.substr(off, size);
    return t.substr(0, strnlen(t.c_str(), t.size()));
}

OpLog oplog_from(const Bytes &p)
{
    OpLog log;
    // A record shorter than the full 672 bytes gives an all-default OpLog rather than partial
    // fields.
    if (p.size() < 672)
        return log;
    log.main_type = word_at(p, 0);
    log.sub_type = word64_at(p, 8);
    log.time = word_at(p, 20);
    log.param = word_at(p, 24);
    log.remote = word_at(p, 28);
    log.chn = word_at(p, 32);
    log.ip = text_at(p, 36, 46);
    log.user = text_at(p, 82, 64);
    log.detail_size = word_at(p, 148);
    // The detail is kept as the whole 512-byte field; detail_size is read separately and is not
    // applied here.
    log.detail = p.substr(152, 512);
    return log;
}

OpLog oplog_of(const DaemonMsg &m)
{
    // These expectations report a wrong message, and the check that follows still returns an empty
    // OpLog so the caller never parses a foreign payload.
    EXPECT_EQ(m.code, 3485);
    EXPECT_EQ(m.payload.size(), 672u);
    if (m.code != 3485 || m.payload.size() != 672)
        return OpLog();
    return oplog_from(m.payload);
}

::testing::AssertionResult oplog_is(const Bytes &rec, int32_t main_type, int64_t sub_type, int32_t param,
                                    int32_t chn)
{
    if (rec.size() < 672)
        return ::testing::AssertionFailure() << rec.size() << " bytes hold no operation log";
    OpLog log = oplog_from(rec);
    // A match also requires remote to be 1, so a log the program marks as local never passes.
    if (log.main_type == main_type && log.sub_type == sub_type && log.param == param && log.chn == chn &&
        log.remote == 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "operation log (main, sub, param, chn, remote) = (" << log.main_type
                                         << ", " << log.sub_type << ", " << log.param << ", " << log.chn << ", "
                                         << log.remote << "), want (" << main_type << ", " << sub_type << ", "
                                         << param << ", " << chn << ", 1)";
}

::testing::AssertionResult oplog_is(const DaemonMsg &m, int32_t main_type, int64_t sub_type, int32_t param,
                                    int32_t chn)
{
    if (m.code != 3485 || m.payload.size() != 672)
        return ::testing::AssertionFailure()
               << "request " << m.code << " of " << m.payload.size() << " bytes is no operation log";
    return oplog_is(m.payload, main_type, sub_type, param, chn);
}

std::string hex(const Bytes &b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        // High nibble first, lowercase: the byte 0xA5 becomes "a5".
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

static void rm_rf(const std::string &path)
{
    // Anything opendir cannot open is treated as a file and unlinked; directories are emptied
    // depth first and then removed.
    DIR *d = opendir(path.c_str());
    if (d) {
        while (struct dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
                continue;
            rm_rf(path + "/" + e->d_name);
        }
        closedir(d);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

namespace {

// Everything left to read from a stream.
Bytes read_stream(FILE *f)
{
    Bytes out;
    char buf[65536];
    size_t n;
    // fread returns 0 both at the end of the stream and on error, so either one ends the loop with
    // whatever was read.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return out;
}

} // namespace

Bytes read_host_file(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    // A missing or unreadable file reads as empty rather than failing the test.
    if (!f)
        return Bytes();
    Bytes out = read_stream(f);
    fclose(f);
    return out;
}

void write_host_file(const std::string &path, const Bytes &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    // ASSERT_* in a void helper returns only from this helper, so the calling test goes on after a
    // failure.
    ASSERT_NE(f, nullptr) << path << ": " << strerror(errno);
    size_t n = fwrite(data.data(), 1, data.size(), f);
    int rc = fclose(f);
    ASSERT_EQ(n, data.size()) << path;
    ASSERT_EQ(rc, 0) << path;
}

std::string command_output(const std::string &cmd)
{
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return std::string();
    std::string out = read_stream(p);
    // The command's exit status is discarded; only its standard output is returned.
    pclose(p);
    return out;
}

TestRoot::TestRoot()
{
    // The previous NVR_ROOT is kept so the destructor can restore it, or unset it if there was
    // none.
    const char *old = getenv("NVR_ROOT");
    had_root_ = old != nullptr;
    if (old)
        old_root_ = old;
    char tmpl[] = "/tmp/nvrtest.XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so tmpl becomes the directory's real name.
    if (!mkdtemp(tmpl))
        abort();
    dir_ = tmpl;
    setenv("NVR_ROOT", dir_.c_str(), 1);
    // The device directories the program expects are made before any test runs.
    for (const char *d : {"/tmp", "/mnt/nand/app", "/mnt/nand2", "/var/run", "/dev/shm"})
        mkdirs(d);
}

TestRoot::~TestRoot()
{
    rm_rf(dir_);
    if (had_root_)
        setenv("NVR_ROOT", old_root_.c_str(), 1);
    else
        unsetenv("NVR_ROOT");
}

void TestRoot::mkdirs(const std::string &device_dir) const
{
    // Creates each prefix of device_dir under the root in turn; "/mnt/nand/app" makes /mnt, then
    // /mnt/nand, then /mnt/nand/app. mkdir errors, such as an existing directory, are ignored, and
    // device_dir must start with '/'.
    std::string p = dir_;
    size_t i = 0;
    while (i < device_dir.size()) {
        size_t j = device_dir.find('/', i + 1);
        if (j == std::string::npos)
            j = device_dir.size();
        p += device_dir.substr(i, j - i);
        mkdir(p.c_str(), 0755);
        i = j;
    }
}

void TestRoot::write_file(const std::string &device_path, const Bytes &data) const
{
    // The parent directories are made first, so a test can write a file deep under the root
    // without preparing its directories.
    mkdirs(device_path.substr(0, device_path.rfind('/')));
    write_host_file(path(device_path), data);
}

bool TestRoot::exists(const std::string &device_path) const
{
    struct stat st;
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return lstat(path(device_path).c_str(), &st) == 0;
}

Bytes TestRoot::read_file(const std::string &device_path) const
{
    return read_host_file(path(device_path));
}

std::vector<std::string> TestRoot::list(const std::string &device_dir) const
{
    std::vector<std::string> names;
    DIR *d = opendir(path(device_dir).c_str());
    if (!d)
        return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    closedir(d);
    // Sorted so that listings compare equal no matter what order readdir returns.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- traces a request may leave ----

static void walk(const std::string &base, const std::string &rel, std::set<std::string> &out)
{
    DIR *d = opendir((base + rel).c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Paths are recorded relative to the root with a leading '/', as device paths, and
        // directories are included as entries of their own.
        std::string p = rel + "/" + name;
        out.insert(p);
        struct stat st;
        // lstat keeps a symlink to a directory from being followed, so a link loop cannot recurse
        // forever.
        if (lstat((base + p).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            walk(base, p, out);
    }
    closedir(d);
}

static bool is_sqlite_file(const std::string &path)
{
    char head[16] = {0};
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    // The 16 bytes compared include the string's terminating NUL, which is how the SQLite header
    // begins.
    return n == sizeof head && memcmp(head, "SQLite format 3", 16) == 0;
}

std::string store_rows(const std::string &file)
{
    sqlite3 *db = nullptr;
    std::string out;
    // sqlite3_open_v2 can allocate a handle even when it fails, so the handle is closed on that
    // path too.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "(unreadable)";
    }
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string &t : tables) {
        // An empty table is no trace: opening the store makes its tables.
        std::string rows;
        // Sorting by the first two columns makes the dump independent of row order; a table with
        // one column fails to prepare this form and falls back to ORDER BY 1.
        std::string sql = "SELECT * FROM \"" + t + "\" ORDER BY 1, 2";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY 1").c_str(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); c++) {
                // Every value is read as a blob and hex-encoded, so text, numbers and blobs all
                // compare by their bytes; NULL becomes an empty field.
                const void *v = sqlite3_column_blob(st, c);
                int n = sqlite3_column_bytes(st, c);
                rows += (c ? "|" : "") + hex(Bytes(static_cast<const char *>(v ? v : ""), v ? n : 0));
            }
            rows += "\n";
        }
        sqlite3_finalize(st);
        st = nullptr;
        if (!rows.empty())
            out += t + ":\n" + rows;
    }
    sqlite3_close(db);
    return out;
}

Trace trace_of(const TestRoot &root)
{
    Trace t;
    walk(root.dir(), "", t.files);
    for (const std::string &p : t.files)
        if (is_sqlite_file(root.path(p)))
            t.stores[p] = store_rows(root.path(p));
    return t;
}

// Files a refused request may still leave: the developer log, and the store
// files and their journals (opening a store makes the file).
static bool ignorable(const std::string &p, const Trace &before, const Trace &after)
{
    // The developer log may grow on any request, refused or not.
    if (p == "/mnt/nand/cgi_log.txt")
        return true;
    // Prefix matching also covers the store's sibling files, such as the "-journal" and "-wal"
    // files whose names extend the store's path.
    for (const auto &kv : before.stores)
        if (p.rfind(kv.first, 0) == 0)
            return true;
    for (const auto &kv : after.stores)
        if (p.rfind(kv.first, 0) == 0)
            return true;
    return false;
}

::testing::AssertionResult left_no_trace(const TestRoot &root, const Trace &before, const CgiResult &r)
{
    ::testing::AssertionResult res = ::testing::AssertionSuccess();
    bool ok = true;
    // Any message sent to the daemon counts as a trace, whatever its code.
    if (!r.requests.empty()) {
        ok = false;
        res << "daemon requests:";
        for (int32_t c : codes_of(r.requests))
            res << " " << c;
        res << "\n";
    }
    Trace after = trace_of(root);
    for (const std::string &p : after.files)
        if (!before.files.count(p) && !ignorable(p, before, after))
            ok = false, res << "new file " << p << "\n";
    for (const std::string &p : before.files)
        if (!after.files.count(p) && !ignorable(p, before, after))
            ok = false, res << "removed file " << p << "\n";
    std::set<std::string> stores;
    for (const auto &kv : before.stores)
        stores.insert(kv.first);
    for (const auto &kv : after.stores)
        stores.insert(kv.first);
    for (const std::string &s : stores) {
        auto b = before.stores.find(s);
        auto a = after.stores.find(s);
        // A store absent on one side counts as empty, so a store that a run creates with only
        // empty tables does not count as a change.
        std::string was = b == before.stores.end() ? "" : b->second;
        std::string now = a == after.stores.end() ? "" : a->second;
        if (was != now)
            ok = false, res << "store " << s << " changed\n";
    }
    if (ok)
        return ::testing::AssertionSuccess();
    // The collected lines are moved into a failure; the success object was only used to gather the
    // message text.
    return ::testing::AssertionFailure() << res.message();
}

// ---- fake daemon ----

FakeDaemon::FakeDaemon(const TestRoot &root) : path_(root.path(QX_SOCKET_PATH))
{
    root.mkdirs("/var/run");
    // Non-blocking so that accept4 in drain() returns at once when no connection is waiting.
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_un sa;
    memset(&sa, 0, sizeof sa);
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path_.c_str());
    // Any socket file left by an earlier run is removed first, since bind fails on an existing
    // path.
    unlink(path_.c_str());
    if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(listen_fd_, 64) != 0)
        abort();
    // The pipe wakes the poll in loop() for a stop or a drain request; without it, loop() would
    // block until a client connected.
    if (pipe2(wake_, O_CLOEXEC) != 0)
        abort();
    thread_ = std::thread([this] { loop(); });
}

FakeDaemon::~FakeDaemon()
{
    {
        std::lock_guard<std::mutex> lk(mu_);
        // stop_ is set under the mutex before the wake byte is sent, so loop() sees it when it
        // reads the pipe.
        stop_ = true;
    }
    (void)!write(wake_[1], "s", 1);
    thread_.join();
    // Connections are closed only after the thread has joined, because loop() is the only other
    // user of conns_.
    for (int fd : conns_)
        close(fd);
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
    unlink(path_.c_str());
}

void FakeDaemon::on(int32_t code, std::vector<DaemonReply> replies)
{
    std::lock_guard<std::mutex> lk(mu_);
    // A script for a code replaces the earlier one for that code and takes priority over
    // reply_default.
    script_[code] = std::move(replies);
}

void FakeDaemon::reply(int32_t code, const Bytes &payload, int delay_ms)
{
    // The reply code is the request code plus 5000, so a reply to 3504 carries code 8504.
    on(code, {DaemonReply{code + 5000, payload, delay_ms}});
}

void FakeDaemon::reply_status(int32_t code, int32_t status)
{
    reply(code, le32(status));
}

void FakeDaemon::reply_raw(int32_t code, const Bytes &raw)
{
    std::lock_guard<std::mutex> lk(mu_);
    // Raw bytes are sent before any scripted reply and are independent of it, so a test can add a
    // malformed frame ahead of normal replies.
    raw_[code] = raw;
}

void FakeDaemon::reply_default(std::function<std::vector<DaemonReply>(int32_t)> fn)
{
    std::lock_guard<std::mutex> lk(mu_);
    default_ = std::move(fn);
}

static bool read_all(int fd, void *buf, size_t n)
{
    char *p = static_cast<char *>(buf);
    while (n) {
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        // The daemon's sockets are non-blocking; when no data is ready yet, this waits up to a
        // second and then tries again.
        if (r < 0 && errno == EAGAIN) {
            struct pollfd pf = {fd, POLLIN, 0};
            poll(&pf, 1, 1000);
            continue;
        }
        // A read of 0 is the peer closing; a short message then counts as a failure.
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

static void write_all(int fd, const Bytes &b)
{
    size_t off = 0;
    while (off < b.size()) {
        // MSG_NOSIGNAL keeps a client that has already exited from raising SIGPIPE in the test
        // process; a failed send drops the rest of the reply silently.
        ssize_t w = send(fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        off += static_cast<size_t>(w);
    }
}

// Reads one message from a readable connection and answers it. Closes the
// connection at its end (or on a malformed header, as the daemon would).
void FakeDaemon::handle(int fd)
{
    QxMsgHead head;
    // A header that fails qx_msg_head_valid is treated like a closed connection, and its payload
    // is never read.
    bool ok = read_all(fd, &head, sizeof head) && qx_msg_head_valid(&head);
    Bytes payload(ok ? head.size : 0, '\0');
    ok = ok && (head.size == 0 || read_all(fd, &payload[0], head.size));
    if (!ok) {
        close(fd);
        // Every failed read ends the connection, including the normal end of file once the client
        // exits; drain() relies on this to empty conns_.
        conns_.erase(std::find(conns_.begin(), conns_.end(), fd));
        return;
    }
    std::vector<DaemonReply> replies;
    Bytes raw;
    bool has_raw = false;
    {
        std::lock_guard<std::mutex> lk(mu_);
        // The message is recorded before it is answered, under the same lock take() uses to hand
        // seen_ over.
        seen_.push_back(DaemonMsg{static_cast<int32_t>(head.code), head.seq, payload});
        auto it = script_.find(static_cast<int32_t>(head.code));
        if (it != script_.end())
            replies = it->second;
        else if (default_)
            replies = default_(static_cast<int32_t>(head.code));
        auto r = raw_.find(static_cast<int32_t>(head.code));
        if (r != raw_.end())
            raw = r->second, has_raw = true;
    }
    if (has_raw)
        write_all(fd, raw);
    for (const DaemonReply &r : replies) {
        if (r.delay_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
        // Each reply echoes the request's seq, so the client can match the reply to its request.
        QxMsgHead h = {QX_MSG_MAGIC, QX_MSG_HEAD_SIZE, static_cast<uint32_t>(getpid()),
                       static_cast<uint32_t>(r.code), head.seq, static_cast<uint32_t>(r.payload.size()), {0, 0}};
        write_all(fd, bytes_of(h) + r.payload);
    }
}

void FakeDaemon::drain()
{
    // The client has exited: take every pending connection and read each
    // to its end, so that take() sees all it sent.
    for (;;) {
        // Connections that are still waiting in the backlog are accepted here; messages from a
        // program that has already exited may not have been accepted yet.
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            break;
        conns_.push_back(fd);
    }
    while (!conns_.empty()) {
        int fd = conns_.front();
        struct pollfd pf = {fd, POLLIN, 0};
        // A connection with nothing left to read still returns from poll at its end of file, and
        // handle then removes it, so the loop ends once every connection is closed.
        poll(&pf, 1, 1000);
        handle(fd);
    }
}

void FakeDaemon::loop()
{
    for (;;) {
        std::vector<struct pollfd> fds;
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listen_fd_, POLLIN, 0});
        for (int fd : conns_)
            fds.push_back({fd, POLLIN, 0});
        // Only a real poll error ends the thread; EINTR goes round again.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        // The wake pipe is checked first and then the loop polls again, so a stop or drain is
        // never delayed behind client traffic.
        if (fds[0].revents) {
            char c;
            (void)!read(wake_[0], &c, 1);
            std::unique_lock<std::mutex> lk(mu_);
            if (stop_)
                return;
            if (drain_req_) {
                // The mutex is released during drain() because handle() takes it for each message.
                lk.unlock();
                drain();
                lk.lock();
                drain_req_ = false;
                // drained_ is set only after drain() returns, so take() waits until every message
                // of the exited program has been recorded.
                drained_ = true;
                cv_.notify_all();
            }
            continue;
        }
        if (fds[1].revents) {
            // A failed accept, for instance a client that has already gone away, is ignored.
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                conns_.push_back(fd);
        }
        for (size_t i = 2; i < fds.size(); i++)
            if (fds[i].revents)
                handle(fds[i].fd);
    }
}

std::vector<DaemonMsg> FakeDaemon::take()
{
    std::unique_lock<std::mutex> lk(mu_);
    // take() only asks; the draining itself runs on the daemon thread, which owns conns_.
    drain_req_ = true;
    drained_ = false;
    lk.unlock();
    (void)!write(wake_[1], "d", 1);
    lk.lock();
    cv_.wait(lk, [this] { return drained_; });
    std::vector<DaemonMsg> out;
    // The swap leaves seen_ empty, so the next run's messages start fresh.
    out.swap(seen_);
    return out;
}

std::vector<int32_t> FakeDaemon::codes()
{
    std::vector<int32_t> c;
    for (const DaemonMsg &m : take())
        c.push_back(m.code);
    return c;
}

// ---- running the CGI program ----

CgiResult run_cgi(const CgiRequest &req, const std::string &binary)
{
    CgiResult res;
    std::string prog = binary.empty() ? WEBCGI_BIN : binary;

    char in_path[] = "/tmp/nvrcgi.in.XXXXXX";
    char out_path[] = "/tmp/nvrcgi.out.XXXXXX";
    char err_path[] = "/tmp/nvrcgi.err.XXXXXX";
    int in_fd = mkstemp(in_path), out_fd = mkstemp(out_path), err_fd = mkstemp(err_path);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0)
        abort();
    // The body goes into a file rather than a pipe, so the program can read its whole input
    // without the test feeding it.
    if (!req.body.empty() && write(in_fd, req.body.data(), req.body.size()) != static_cast<ssize_t>(req.body.size()))
        abort();
    lseek(in_fd, 0, SEEK_SET);

    // The environment is built from scratch instead of inherited, so nothing from the shell that
    // runs the tests reaches the program except PATH, NVR_ROOT and the sanitizer options.
    std::vector<std::string> env = {
        "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
        "NVR_ROOT=" + std::string(getenv("NVR_ROOT") ? getenv("NVR_ROOT") : ""),
        "GATEWAY_INTERFACE=CGI/1.1",
        "SERVER_PROTOCOL=HTTP/1.1",
        "REQUEST_METHOD=" + req.method,
        "PATH_INFO=" + req.path,
        "QUERY_STRING=" + req.query,
        "REMOTE_ADDR=192.168.1.20",
        "HTTP_HOST=192.168.1.10:80",
        // Short waits: a missing reply costs milliseconds, not minutes.
        "NVR_IPC_TICK_MS=1",
        "NVR_IPC_SEND_ATTEMPTS=3",
        // Route tests call the routes directly; the access gate's own tests
        // turn it on through req.env.
        "NVR_GATE=off",
    };
    // Tests that need the program's real timeouts set real_waits; all the others cap the number of
    // waiting ticks.
    if (!req.real_waits)
        env.push_back("NVR_IPC_MAX_TICKS=" + std::to_string(kShortWaitTicks));
    for (const char *pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (getenv(pass))
            env.push_back(std::string(pass) + "=" + getenv(pass));
    if (!req.content_type.empty())
        env.push_back("CONTENT_TYPE=" + req.content_type);
    // Every non-GET request gets a CONTENT_LENGTH, which is the body size unless the test gives
    // another value in content_length.
    if (req.method != "GET")
        env.push_back("CONTENT_LENGTH=" + (req.content_length.empty() ? std::to_string(req.body.size())
                                                                     : req.content_length));
    if (!req.cookie.empty())
        env.push_back("HTTP_COOKIE=" + req.cookie);
    // A request's own variables replace any entry with the same name, matched on "NAME=", rather
    // than adding a second one.
    for (const auto &kv : req.env) {
        auto same = [&](const std::string &e) { return e.compare(0, kv.first.size() + 1, kv.first + "=") == 0; };
        env.erase(std::remove_if(env.begin(), env.end(), same), env.end());
        env.push_back(kv.first + "=" + kv.second);
    }
    std::vector<char *> envp;
    // envp points into the strings of env, so env must stay alive until execve.
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Work inside the root, so a stray relative path lands there too.
        if (getenv("NVR_ROOT") && chdir(getenv("NVR_ROOT")) != 0)
            _exit(126);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        char *argv[] = {const_cast<char *>(prog.c_str()), nullptr};
        execve(prog.c_str(), argv, envp.data());
        _exit(127);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);

    int status = 0;
    // pidfd_open lets the wait have a time limit; if it is not available, waitpid below waits with
    // no limit.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        struct pollfd pf = {pidfd, POLLIN, 0};
        // poll returning 0 means timeout_s seconds went by without an exit, so the program is
        // killed.
        if (poll(&pf, 1, req.timeout_s * 1000) == 0)
            kill(pid, SIGKILL);
        close(pidfd);
    }
    waitpid(pid, &status, 0);
    res.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A program that did not exit normally, such as one killed on timeout, gets status -1.
    res.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    res.out = read_host_file(out_path);
    res.err = read_host_file(err_path);
    unlink(in_path);
    unlink(out_path);
    unlink(err_path);
    // A sanitizer report in the program fails the test whatever it checks.
    for (const char *mark : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
        if (res.err.find(mark) != std::string::npos)
            ADD_FAILURE() << req.method << " " << req.path << "?" << req.query << ": sanitizer report\n" << res.err;
    // One request, one answer.
    if (req.one_answer && answer_count(res.out) > 1)
        ADD_FAILURE() << req.method << " " << req.path << "?" << req.query << ": more than one answer\n"
                      << res.out.substr(0, 300);
    size_t sep = res.out.find("\r\n\r\n");
    if (sep != std::string::npos) {
        // The header keeps the "\r\n" ending its last line, and the body starts after the blank
        // line; output with no blank line is all body.
        res.header = res.out.substr(0, sep + 2);
        res.body = res.out.substr(sep + 4);
    } else {
        res.body = res.out;
    }
    return res;
}

size_t answer_count(const std::string &out)
{
    size_t n = 0;
    // Both spellings are counted anywhere in the output, body included, so each header block of
    // either spelling counts once.
    for (const char *mark : {"Content-type:", "Content-Type:"})
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
            n++;
    return n;
}

CgiRequest get(const std::string &path, const std::string &query)
{
    CgiRequest r;
    r.path = path;
    r.query = query;
    return r;
}

CgiRequest post_json(const std::string &path, const std::string &body)
{
    CgiRequest r;
    r.method = "POST";
    r.path = path;
    r.body = body;
    r.content_type = "application/json";
    return r;
}

CgiResult RouteTest::run(const CgiRequest &req, const std::string &binary)
{
    CgiRequest with_env = req;
    // map::insert does not overwrite, so a variable set in the request beats the fixture-wide
    // run_env value.
    for (const auto &v : run_env)
        with_env.env.insert(v);
    if (with_env.cookie.empty())
        with_env.cookie = run_cookie;
    CgiResult r = run_cgi(with_env, binary);
    // The daemon is drained after every run, so r.requests holds exactly this run's messages.
    r.requests = daemon.take();
    // The run may have replaced the store file (a restore, a reset).
    qxdb::close_all();
    return r;
}

void RouteTest::use_testbin(const std::string &cookie)
{
    root.mkdirs("/testbin");
    const char *path = getenv("PATH");
    // The testbin directory comes first in PATH, so stand_in scripts shadow the real programs for
    // runs of this fixture.
    run_env["PATH"] = root.path("/testbin") + ":" + (path ? path : "/usr/bin:/bin");
    run_cookie = cookie;
}

void RouteTest::stand_in(const std::string &name, const std::string &script) const
{
    const std::string file = "/testbin/" + name;
    // Unlinking first keeps write_file from writing through a symlink left by stand_in_link onto
    // the real program.
    unlink(root.path(file).c_str());
    root.write_file(file, "#!/bin/sh\n" + script);
    ASSERT_EQ(chmod(root.path(file).c_str(), 0755), 0) << file;
}

void RouteTest::stand_in_link(const std::string &name, const std::string &program) const
{
    root.mkdirs("/testbin");
    // Fails if the name already exists in testbin.
    ASSERT_EQ(symlink(program.c_str(), root.path("/testbin/" + name).c_str()), 0) << name;
}

CgiResult RouteTest::get(const std::string &path, const std::string &query)
{
    return run(nvrtest::get(path, query));
}

CgiResult RouteTest::post(const std::string &path, const std::string &body)
{
    return run(post_json(path, body));
}

std::string text_answer(const std::string &body)
{
    return "Content-type: text/plain\r\n\r\n" + body;
}

std::string json_answer(const std::string &body)
{
    return "Content-type: application/json\r\n\r\n" + body;
}

void RouteTest::expect_refused(const CgiRequest &req, const std::string &answer)
{
    // The request is described with at most 200 bytes of its body, which is enough to tell cases
    // apart in a loop.
    const std::string what = req.method + " " + req.path + (req.query.empty() ? "" : "?" + req.query) + " " +
                             req.body.substr(0, 200);
    Trace before = trace();
    CgiResult r = run(req);
    EXPECT_EQ(r.out, answer) << what;
    // The answer and the lack of traces are checked separately, so a failure shows which of the
    // two went wrong.
    EXPECT_TRUE(no_trace(before, r)) << what;
}

void RouteTest::expect_refused(const std::string &path, const std::vector<std::string> &bodies,
                               const std::string &answer)
{
    for (const std::string &body : bodies)
        expect_refused(post_json(path, body), answer);
}

void RouteTest::expect_refused_queries(const std::string &path, const std::vector<std::string> &queries,
                                       const std::string &answer)
{
    for (const std::string &query : queries)
        expect_refused(nvrtest::get(path, query), answer);
}

uint32_t store_commits(const char *device_path)
{
    char file[512];
    // The device path is mapped to the host file the store uses.
    qxdb::store_file(device_path, file, sizeof file);
    unsigned char h[28] = {};
    if (FILE *f = fopen(file, "rb")) {
        // A missing or short file gives zero instead of a partial number.
        if (fread(h, 1, sizeof h, f) != sizeof h)
            memset(h, 0, sizeof h);
        fclose(f);
    }
    // Bytes 24 to 27 of an SQLite header hold its file change counter, big-endian; it rises with
    // each committed write, so comparing it before and after a run shows whether a run wrote the
    // store.
    return static_cast<uint32_t>(h[24]) << 24 | static_cast<uint32_t>(h[25]) << 16 |
           static_cast<uint32_t>(h[26]) << 8 | h[27];
}

void RouteTest::break_store() const
{
    // Open handles are closed first, so nothing still refers to the files being removed.
    qxdb::close_all();
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::remove(root.path(std::string(CONFIG_DB_PATH) + suffix).c_str());
    // A directory is left where the store file was, so the next attempt to open the store finds a
    // directory instead of a file.
    root.mkdirs(CONFIG_DB_PATH);
}

} // namespace nvrtest
