// The intake as a whole: environment, bodies and uploads through the real
// program, seen through echo routes that answer the request text in [].
#include <gtest/gtest.h>

#include <unistd.h>

#include "harness.h"

using namespace nvrtest;

namespace {

// Each test runs the real probe program against a fresh TestRoot; gtest builds a new fixture
// object per test, so the root member is made anew every time.
class IntakeTest : public ::testing::Test {
protected:
    TestRoot root;

    // The probe registers its test routes ahead of the module routes, so module paths such as
    // /1010, /6082 or /1019 reach on_echo here instead of their real handlers.
    CgiResult run(const CgiRequest &req) { return run_cgi(req, PROBE_BIN); }

    // Temporaries of the multipart reader still in /tmp.
    std::vector<std::string> temporaries()
    {
        std::vector<std::string> left;
        // rfind with position 0 only tests whether the name starts with "cgic"; an empty result
        // after a run means the multipart reader left no temporary behind.
        for (const std::string &n : root.list("/tmp"))
            if (n.rfind("cgic", 0) == 0)
                left.push_back(n);
        return left;
    }
};

// Only method, path, content type and body are set; every other CgiRequest field keeps its
// default.
CgiRequest post(const std::string &path, const std::string &type, const std::string &body)
{
    CgiRequest r;
    r.method = "POST";
    r.path = path;
    r.content_type = type;
    r.body = body;
    return r;
}

// A multipart body with one "file" part (and optionally a text field first).
struct Part {
    // An empty filename makes multipart() write a plain form field, with neither a filename
    // attribute nor a Content-Type line.
    std::string name, filename, data, type = "application/octet-stream";
};

// Used both in the bodies and in the Content-Type header built by upload(), so the two always
// agree; some tests also put pieces of it into file data.
const char kBoundary[] = "----WebKitFormBoundaryx7Qe3";

// Each part becomes "--boundary", CRLF, its header lines, an empty line, the data and CRLF; the
// body ends with "--boundary--" and CRLF.
std::string multipart(const std::vector<Part> &parts)
{
    std::string b;
    for (const Part &p : parts) {
        b += std::string("--") + kBoundary + "\r\n";
        b += "Content-Disposition: form-data; name=\"" + p.name + "\"";
        if (!p.filename.empty())
            b += "; filename=\"" + p.filename + "\"";
        b += "\r\n";
        if (!p.filename.empty())
            b += "Content-Type: " + p.type + "\r\n";
        // The empty line ends the part headers; the CRLF after the data belongs to the next
        // delimiter, not to the data.
        b += "\r\n" + p.data + "\r\n";
    }
    return b + "--" + kBoundary + "--\r\n";
}

// The query string travels apart from the multipart body, so routes can get URL parameters
// alongside the file.
CgiRequest upload(const std::string &path, const std::string &query, const std::string &body)
{
    CgiRequest r = post(path, std::string("multipart/form-data; boundary=") + kBoundary, body);
    r.query = query;
    return r;
}

TEST_F(IntakeTest, GetTurnsOnlyPercent22IntoQuotes)
{
    // "%22word%22" becomes "\"word\"" while %20 and %2F reach the handler still encoded.
    CgiResult r = run(get("/echo", "a=%22word%22&b=%20x%2F"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text_answer("[a=\"word\"&b=%20x%2F]"));
}

TEST_F(IntakeTest, GetQueryIsCutTo255BeforeTheRewrite)
{
    // 253 letters plus "%22" make 256 characters; the cut at 255 leaves "%2", which no longer
    // matches %22 and so is kept unchanged.
    std::string q(253, 'a');
    q += "%22"; // straddles the cut: only "%2" survives and is kept as it is
    CgiResult r = run(get("/echo", q));
    EXPECT_EQ(r.body, "[" + std::string(253, 'a') + "%2]");
}

// Every case exits with status 0 and empty output: paths are matched exactly, so a trailing blank
// or a longer path finds no route, and /8004 is a route that writes nothing.
TEST_F(IntakeTest, RequestsThatReachNoHandlerWriteNothing)
{
    struct Case {
        const char *what;
        CgiRequest req;
    } cases[] = {
        {"empty path", get("", "x=1")},
        {"unknown path", get("/7777", "x=1")},
        {"trailing blank", get("/echo ", "")},
        {"path of 8 characters", get("/echo123", "")},
        {"text/plain body", post("/echo", "text/plain", "{\"a\":1}")},
        {"other method", [] { CgiRequest r = get("/echo", "x"); r.method = "PUT"; return r; }()},
        {"no-op route", get("/8004", "")},
    };
    for (const Case &c : cases) {
        CgiResult r = run(c.req);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

TEST_F(IntakeTest, PostBodiesReachTheHandlerWhole)
{
    struct Case {
        const char *type;
    } cases[] = {
        {"application/json"},
        {"APPLICATION/JSON; charset=UTF-8"},
        {"application/x-www-form-urlencoded"},
    };
    for (const Case &c : cases) {
        // Unlike a GET query, a POST body keeps %22 as it is and keeps its newlines; the second
        // type shows that case and a charset parameter do not matter.
        CgiResult r = run(post("/echo", c.type, "{\"a\":\"%22\"}\nline2\n"));
        EXPECT_EQ(r.body, "[{\"a\":\"%22\"}\nline2\n]") << c.type;
    }
}

TEST_F(IntakeTest, PostBodyIsCutAt128LinesAnd30719Characters)
{
    std::string lines;
    // 200 lines of "lN\n" are sent but only l0 to l127 arrive; a single 40000-character line is
    // cut to 30719 characters.
    for (int i = 0; i < 200; i++)
        lines += "l" + std::to_string(i) + "\n";
    CgiResult r = run(post("/echo", "application/json", lines));
    std::string want;
    for (int i = 0; i < 128; i++)
        want += "l" + std::to_string(i) + "\n";
    EXPECT_EQ(r.body, "[" + want + "]");

    r = run(post("/echo", "application/json", std::string(40000, 'x')));
    EXPECT_EQ(r.body, "[" + std::string(30719, 'x') + "]");
}

TEST_F(IntakeTest, FirmwareUploadBodyIsNotRead)
{
    // A body that would fail to parse: only an unread body gives status 0.
    CgiRequest req = upload("/1010", "size=9", "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data");
    CgiResult r = run(req);
    EXPECT_EQ(r.status, 0);
    // The handler text is "temp", then " & " and the query, without any file name.
    EXPECT_EQ(r.body, "[temp & size=9]");
}

TEST_F(IntakeTest, SpecialUploadPathsAreParsedAndCleanedUp)
{
    // These two paths do parse the multipart body, yet still hand "temp" plus the query to the
    // route, and the temporary is gone afterwards.
    for (const char *path : {"/6082", "/2079"}) {
        CgiResult r = run(upload(path, "v=1", multipart({{"file", "cfg.bin", "DATA"}})));
        EXPECT_EQ(r.status, 0) << path;
        EXPECT_EQ(r.body, "[temp & v=1]") << path;
        EXPECT_TRUE(temporaries().empty()) << path;
    }
}

TEST_F(IntakeTest, UploadGetsTheClientBaseNameInTmp)
{
    // Data with near-boundaries and binary bytes must arrive unchanged.
    std::string data = "bin\r\n--\r\n--" + std::string(kBoundary, 10);
    // The length argument keeps the embedded NUL byte, which the plain C-string constructor would
    // stop at.
    data += std::string("\0\xff end\r\n-", 9);
    // Of the query, only the value after "param:" up to the next '&' reaches the route ("abc");
    // the Windows-style client path is cut to its base name cfg.bin.
    CgiResult r = run(upload("/take", "a=1&param:abc&x=1",
                             multipart({{"note", "", "hello"}, {"file", "C:\\dir\\cfg.bin", data}})));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.body, "[/tmp/cfg.bin & abc] file");
    // /take renamed the upload, so its content is read from the ".taken" name.
    EXPECT_EQ(root.read_file("/tmp/cfg.bin.taken"), data);
    EXPECT_TRUE(temporaries().empty());

    r = run(upload("/cfg", "", multipart({{"file", "/home/u/fw.img", "x"}})));
    EXPECT_EQ(r.body, "[/tmp/fw.img] file");
}

TEST_F(IntakeTest, UploadKeepsTheTemporaryForPackageRoutesAndRemovesItAtExit)
{
    // These routes never rename the upload, so names a rename into /tmp
    // would refuse (the customisation package is called "oem.zip") reach
    // them all the same; the files of those names are left alone.
    root.write_file("/tmp/qxcore", {'1'});
    const char *names[] = {"pkg.zip", "oem.zip", "C:\\pkg\\oem.zip", "qxcore", ".hidden.zip", "cgicAbc123", "dir/"};
    for (const char *path : {"/1019", "/oem"}) {
        for (const char *name : names) {
            CgiResult r = run(upload(path, "aes=1", multipart({{"file", name, "PK"}})));
            ASSERT_EQ(r.status, 0) << path << " " << name;
            // "[/tmp/cgic" is 10 characters and the random part 6 more, so the suffix starts at
            // 16; only the layout is compared because the random part changes per run.
            ASSERT_EQ(r.body.size(), std::string("[/tmp/cgicXXXXXX & aes=1] file").size()) << path << " " << name;
            EXPECT_EQ(r.body.substr(0, 10), "[/tmp/cgic");
            EXPECT_EQ(r.body.substr(16), " & aes=1] file");
            // Even though the route was handed the temporary's name, it is removed once the
            // program exits.
            EXPECT_TRUE(temporaries().empty()) << path << " " << name;
        }
    }
    EXPECT_EQ(root.read_file("/tmp/qxcore"), "1");
    EXPECT_FALSE(root.exists("/tmp/oem.zip"));
}

TEST_F(IntakeTest, UploadsWithoutAUsableFileAreNotDispatched)
{
    struct Case {
        const char *what;
        std::string body;
    } cases[] = {
        {"no file part", multipart({{"other", "a.bin", "x"}})},
        {"empty file name", multipart({{"file", "", "x"}})},
        {"name of 128 characters", multipart({{"file", std::string(128, 'n'), "x"}})},
        {"name that is a directory", multipart({{"file", "C:\\x\\..", "x"}})},
        {"name ending in a slash", multipart({{"file", "dir/", "x"}})},
        {"empty body", ""},
        // Files the system itself keeps in /tmp, and hidden names.
        {"export pointer", multipart({{"file", ".export_down_file", "/tmp/secret"}})},
        {"daemon-up marker", multipart({{"file", "C:\\up\\qxcore", "x"}})},
        {"download busy marker", multipart({{"file", "pbdownload", "x"}})},
        {"request lock", multipart({{"file", "cgilockfile", "x"}})},
        {"diagnosis marker", multipart({{"file", "tmp_diagnostic", "x"}})},
        {"intake temporary", multipart({{"file", "cgicAbc123", "x"}})},
        {"hidden name", multipart({{"file", ".cfg.bin", "x"}})},
    };
    // A pbdownload file already exists, to check that a refused upload leaves it as it is; the
    // other refused names must not appear at all.
    root.write_file("/tmp/pbdownload", {'1'});
    for (const Case &c : cases) {
        CgiResult r = run(upload("/cfg", "", c.body));
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_TRUE(temporaries().empty()) << c.what;
    }
    for (const char *name : {".export_down_file", "qxcore", "cgilockfile", "tmp_diagnostic", ".cfg.bin"})
        EXPECT_FALSE(root.exists(std::string("/tmp/") + name)) << name;
    EXPECT_EQ(root.read_file("/tmp/pbdownload"), "1");
    // 127 characters is accepted while the 128-character case above is refused.
    CgiResult r = run(upload("/cfg", "", multipart({{"file", std::string(127, 'n'), "x"}})));
    EXPECT_EQ(r.body, "[/tmp/" + std::string(127, 'n') + "] file");
}

TEST_F(IntakeTest, BodyCutShortFailsWithStatus255AndLeavesNoTemporary)
{
    std::string body = multipart({{"a", "one.bin", "first"}, {"file", "two.bin", "second part"}});
    body.resize(body.size() - 20); // inside the second part
    // Status 255 with no output: the program fails without answering, and the partly written
    // temporary must still be removed.
    CgiResult r = run(upload("/cfg", "", body));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(temporaries().empty());

    // A content length larger than what arrives is the same cut.
    CgiRequest req = upload("/cfg", "", multipart({{"file", "x.bin", "abc"}}));
    req.body.resize(req.body.size() - 8);
    // Eight bytes are taken off while the declared length claims 108 more than actually arrive.
    req.content_length = std::to_string(req.body.size() + 100);
    EXPECT_EQ(run(req).status, 255);
}

TEST_F(IntakeTest, ClientFileNamesNeverReachAShell)
{
    const char *names[] = {
        "a'$(touch pwned1)'.bin", "b%22; touch pwned2; echo %22.bin", "`touch pwned3`.bin",
        "c;touch pwned4", "e|touch pwned5&", "$(touch${IFS}pwned6)",
    };
    for (const char *name : names) {
        CgiResult r = run(upload("/take", "", multipart({{"file", name, "payload"}})));
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.body, "[/tmp/" + std::string(name) + "] file") << name;
        // The names are stored literally and renamed by /take, so quotes, $(), backticks, ';' and
        // '|' end up as plain characters of file names.
        EXPECT_EQ(root.read_file("/tmp/" + std::string(name) + ".taken"), "payload") << name;
    }
    for (const std::string &n : root.list("/"))
        EXPECT_EQ(n.find("pwned"), std::string::npos) << n;
    // Names like "c;touch pwned4.taken" legitimately contain "pwned", so only entries beginning
    // with it would show a command ran.
    for (const std::string &n : root.list("/tmp"))
        EXPECT_NE(n.rfind("pwned", 0), 0u) << n;
}

// /tmp is RAM on the recorder: an upload that no route takes must not stay.
TEST_F(IntakeTest, AnUploadNoRouteTakesIsRemoved)
{
    const struct {
        const char *path;
        // nullptr skips the answer check: the package route is handed a random cgic name.
        const char *answer; // "" when nothing is dispatched
    } cases[] = {
        {"/nosuch", ""},                  // no route at all
        {"/cfg", "[/tmp/left.bin] file"}, // a route that ignores its upload
        {"/1019", nullptr},               // a package route that does nothing with it
    };
    for (const auto &c : cases) {
        CgiResult r = run(upload(c.path, "", multipart({{"file", "left.bin", "x"}})));
        EXPECT_EQ(r.status, 0) << c.path;
        if (c.answer)
            EXPECT_EQ(r.body, c.answer) << c.path;
        // /tmp must be wholly empty, not just free of cgic temporaries: the left.bin copy must go
        // too.
        EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{}) << c.path;
    }
}

// An upload takes a name only when it is free: a file or link already
// there is neither replaced nor written through, and nothing is dispatched.
TEST_F(IntakeTest, AnUploadNeverReplacesAFileItDidNotMake)
{
    root.write_file("/tmp/taken.bin", "old");
    root.write_file("/outside/target", "keep");
    // The link points outside /tmp; writing through it would change /outside/target.
    ASSERT_EQ(symlink(root.path("/outside/target").c_str(), root.path("/tmp/link.bin").c_str()), 0);
    for (const char *name : {"taken.bin", "link.bin"}) {
        CgiResult r = run(upload("/take", "", multipart({{"file", name, "new"}})));
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_TRUE(temporaries().empty()) << name;
    }
    EXPECT_EQ(root.read_file("/tmp/taken.bin"), "old");
    EXPECT_EQ(root.read_file("/outside/target"), "keep");
    // /tmp keeps exactly its two earlier entries and gains no new name.
    EXPECT_EQ(root.list("/tmp"), (std::vector<std::string>{"link.bin", "taken.bin"}));
}

TEST_F(IntakeTest, PartsWithOtherDispositionsAreSkipped)
{
    // A part marked "attachment" comes first under the same boundary; it is passed over even
    // though its field name is "file", and the following form-data part is used.
    std::string body = std::string("--") + kBoundary + "\r\n" +
                       "Content-Disposition: attachment; name=\"file\"; filename=\"evil.bin\"\r\n\r\n" +
                       "zzz\r\n" + multipart({{"file", "good.bin", "ok"}});
    CgiResult r = run(upload("/cfg", "", body));
    EXPECT_EQ(r.body, "[/tmp/good.bin] file");
    EXPECT_FALSE(root.exists("/tmp/evil.bin"));
}

} // namespace
