// Language files of the web pages: the list ("/1001") and one page of a
// language file ("/json").
#include "sysinfo_fixture.h"

#include <unistd.h>

using namespace nvrtest;
using namespace sysinfotest;

namespace {

constexpr char kDir[] = "/opt/app/www/webfile/json";
constexpr char kList[] = "/opt/app/www/webfile/json/languages.json";
constexpr char kListNew[] = "/opt/app/www/webfile/json/languages_bak.json";

class LanguageTest : public SysinfoTest {};

TEST_F(LanguageTest, ListIsReplacedWholeUnderTheLock)
{
    root.mkdirs(kDir);
    root.write_file(kList, "[\"old\"]\n");
    CgiResult r = post("/1001", R"([{"name":"English","file":"en"},{"name":"Deutsch","file":"de"}])");
    EXPECT_EQ(r.out, kOk);
    EXPECT_TRUE(r.requests.empty());
    // Written as our own JSON text of the list, not as the request's bytes.
    EXPECT_EQ(root.read_file(kList),
              "[ { \"name\": \"English\", \"file\": \"en\" }, { \"name\": \"Deutsch\", \"file\": \"de\" } ]\n");
    EXPECT_FALSE(root.exists(kListNew));
    EXPECT_TRUE(root.exists("/tmp/cgilockfile"));

    // An empty list would wipe every language: nothing is written.
    auto before = trace();
    CgiResult e = get("/1001", "");
    EXPECT_EQ(e.out, "");
    EXPECT_TRUE(no_trace(before, e));
}

// The pages load the list as it is: anything but a list of language entries
// changes nothing, and texts inside entries are written as JSON escapes.
TEST_F(LanguageTest, OnlyAListOfLanguageEntriesIsTaken)
{
    root.mkdirs(kDir);
    root.write_file(kList, "KEEP");
    const char *refused[] = {
        "[1]",
        "[]",
        "{}",
        "[{}]",
        "[\"en\"]",
        "<script>alert(1)</script>",
        "[{\"name\":\"English\"}] <script>alert(1)</script>",
        "[{\"name\":\"English\"}];alert(1)",
        "[{\"name\":{\"a\":1}}]",
        "[{\"name\":[\"a\"]}]",
        "[{\"name\":\"English\"},2]",
        "[{\"name\":\"English\"}",
        "null",
    };
    for (const char *body : refused) {
        Trace before = trace();
        CgiResult r = post("/1001", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
        EXPECT_EQ(root.read_file(kList), "KEEP") << body;
    }

    CgiResult r = post("/1001", R"([{"name":"</script><script>alert(1)</script>","file":"en","id":3}])");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(root.read_file(kList),
              "[ { \"name\": \"<\\/script><script>alert(1)<\\/script>\", \"file\": \"en\", \"id\": 3 } ]\n");
}

// The work file beside the list is made new: a link planted under its name
// is replaced, not written through.
TEST_F(LanguageTest, ListIsNotWrittenThroughALink)
{
    root.mkdirs(kDir);
    root.write_file("/outside/target", "keep");
    ASSERT_EQ(symlink(root.path("/outside/target").c_str(), root.path(kListNew).c_str()), 0);
    CgiResult r = post("/1001", R"([{"name":"English","file":"en"}])");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(root.read_file("/outside/target"), "keep");
    EXPECT_EQ(root.read_file(kList), "[ { \"name\": \"English\", \"file\": \"en\" } ]\n");
}

TEST_F(LanguageTest, ListKeptWhenTheNewOneCannotBeWritten)
{
    // No language directory, then a directory where the new file would go.
    CgiResult r = post("/1001", "[{\"name\":\"English\"}]");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(root.exists(kList));

    root.mkdirs(kListNew);
    root.write_file(kList, "KEEP");
    r = post("/1001", "[{\"name\":\"English\"}]");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(root.read_file(kList), "KEEP");
}

TEST_F(LanguageTest, PagesOfALanguageFile)
{
    root.mkdirs(kDir);
    root.write_file(std::string(kDir) + "/en.json",
                    "header\n"
                    "{//login.json\n"
                    "\"user\": \"User\",\n"
                    "\"pass\": \"Password\"\n"
                    "}//login.json\n"
                    "{//setup=disk.json\n"
                    "\"format\": \"Format\"\n"
                    "}//setup=disk.json\n"
                    "}//orphan.json\n");
    root.write_file("/opt/app/www/webfile/secret.json", "{//login.json\nSECRET\n}//login.json\n");
    const struct {
        const char *query;
        std::string answer;
    } cases[] = {
        {"lang=en&page=login", json_answer("{\n\"user\": \"User\",\n\"pass\": \"Password\"\n\n}")},
        {"page=setup&lang=en&sub=disk", json_answer("{\n\"format\": \"Format\"\n\n}")},
        {"lang=en&page=orphan", json_answer("\n}")},
        {"lang=en&page=missing", json_answer("")},
        {"lang=en", text_answer("ERROR PAGE.")},
        {"lang=en&page=", text_answer("ERROR PAGE.")},
        {"lang=fr&page=login", text_answer("ERROR LANG.")},
        // The language names a file of the language directory only.
        {"lang=../secret&page=login", text_answer("ERROR LANG.")},
        {"lang=..%2Fsecret&page=login", text_answer("ERROR LANG.")},
        {"xlang=en&page=login", text_answer("ERROR LANG.")},
    };
    for (const auto &c : cases) {
        CgiResult r = get("/json", c.query);
        EXPECT_EQ(r.out, c.answer) << c.query;
        EXPECT_TRUE(r.requests.empty());
    }
}

TEST_F(LanguageTest, LongPagesAreCut)
{
    root.mkdirs(kDir);
    std::string file = "{//big.json\n";
    // 400 lines of 1000 characters: more than the page may collect; lines
    // longer than 1023 characters are read in pieces.
    for (int i = 0; i < 400; i++)
        file += std::string(999, 'a' + i % 26) + "\n";
    file += std::string(3000, 'z') + "\n}//big.json\n";
    root.write_file(std::string(kDir) + "/en.json", file);
    CgiResult r = get("/json", "lang=en&page=big");
    const std::string head = "Content-type: application/json\r\n\r\n";
    ASSERT_EQ(r.out.compare(0, head.size(), head), 0);
    EXPECT_EQ(r.out.size() - head.size(), 307199u);
    EXPECT_EQ(r.out.substr(head.size(), 12), "{\n" + std::string(10, 'a'));
}

} // namespace
