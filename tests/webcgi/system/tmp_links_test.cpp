// Work files the routes make in /tmp: a link planted under one of their
// names (by anyone who can put a name into /tmp) is never written through.
#include "system_fixture.h"

using namespace nvrtest;
using namespace systest;

namespace {

class TmpLinksTest : public SystemTest {
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        // Stand-ins that print what the routes read back from their files.
        for (const auto &tool : {std::pair<const char *, const char *>{"qxchip_update", "echo 'Read old:KTR443'"},
                                 {"netstat", "echo 'tcp 0 0 0.0.0.0:1 0.0.0.0:* LISTEN'"}})
            stand_in(tool.first, std::string(tool.second) + "\n");
        root.mkdirs("/opt/app/www/webfile/json");
        root.write_file("/outside/target", "keep");
    }
};

TEST_F(TmpLinksTest, WorkFilesAreNeverWrittenThroughAPlantedLink)
{
    const struct {
        const char *planted;
        CgiRequest req;
    } cases[] = {
        {"/tmp/chipinfo.txt", nvrtest::get("/vb.htm", "paratest=chipinfo")},
        {"/tmp/nvr_config.bin.tmp", nvrtest::get("/1007")},
        {"/tmp/nvr_config.bin", nvrtest::get("/1007")},
        {"/tmp/.export_down_file.tmp", nvrtest::get("/1007")},
        {"/tmp/port", post_json("/7051", R"({"enableSsh":1,"sshPort":2222,"httpPort":8080,"rtspPort":8554,)"
                                         R"("servicePort":7000,"httpsPort":8443,"posPort":9100})")},
        {"/tmp/cgilockfile", post_json("/1001", R"([{"name":"English","file":"en"}])")},
    };
    // A link to a file (that must keep its bytes) and a dangling one (whose
    // target must not be made).
    for (const char *target : {"/outside/target", "/outside/made"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.planted) + " -> " + target);
            unlink(root.path(c.planted).c_str());
            ASSERT_EQ(symlink(root.path(target).c_str(), root.path(c.planted).c_str()), 0);
            run(c.req);
            EXPECT_EQ(root.read_file("/outside/target"), "keep");
            EXPECT_FALSE(root.exists("/outside/made"));
            unlink(root.path(c.planted).c_str());
        }
    }
    EXPECT_EQ(root.list("/outside"), std::vector<std::string>{"target"});
}

} // namespace
