// Packet capture: start ("/8005"), stop ("/8006") and download ("/8007").
// tcpdump, killall and webmonitor are stand-ins under the test root that
// write their command lines to a log, so nothing of the host's is captured
// or stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include <json-c/json.h>

#include "harness.h"

using namespace nvrtest;

namespace {

const char kLog[] = "/tmp/commands.log";
const char kDir[] = "/mnt/sda1";
const char kCapture[] = "ravevo-20250301120000";

class CaptureTest : public RouteTest {
protected:
    void SetUp() override
    {
        root.mkdirs("/tmp");
        root.mkdirs(kDir);
        // Each stand-in logs "<name> [arg] [arg]..."; tcpdump also leaves the
        // file it was told to write, as tcpdump -W 1 does.
        // The file comes first, so that it is there once the line is.
        const std::string script = "#!/bin/sh\n"
                                   "line=$(basename \"$0\")\n"
                                   "for a in \"$@\"; do line=\"$line [$a]\"; done\n"
                                   "if [ \"$(basename \"$0\")\" = tcpdump ]; then\n"
                                   "  while [ $# -gt 1 ]; do [ \"$1\" = -w ] && printf PCAP > \"$2\"; shift; done\n"
                                   "fi\n"
                                   "echo \"$line\" >> '" + root.path(kLog) + "'\n";
        for (const char *p : {"/usr/bin/tcpdump", "/usr/bin/killall", "/www/webmonitor"}) {
            root.write_file(p, script);
            chmod(root.path(p).c_str(), 0755);
        }
        root.write_file("/proc/net/if_inet6", "20010db8000000000000000000000010 02 40 00 80 eth0\n"
                                              "fe800000000000000000000000000001 02 40 20 80 eth1\n"
                                              "20010db8000000000000000000000099 04 40 00 80 bond0\n"
                                              "00000000000000000000000000000001 01 80 10 80 lo\n");
        root.write_file("/proc/net/if_inet4", "# interface address\neth0 192.168.1.10\neth1 10.0.0.5\n"
                                              "lo 127.0.0.1\n");
        // The kernel's mount table: the root, the flash partitions, a disk.
        root.write_file("/proc/mounts", "/dev/root / squashfs ro 0 0\n"
                                        "/dev/mtdblock5 /mnt/nand jffs2 rw 0 0\n"
                                        "/dev/mtdblock6 /mnt/nand2 jffs2 rw 0 0\n"
                                        "/dev/sda1 /mnt/sda1 ext4 rw 0 0\n"
                                        "/dev/sdb1 /mnt/usb\\040stick vfat rw 0 0\n");
    }

    // The logged command lines once `n` have arrived (the capture and the
    // watchdog go to the background), the ones run in the background sorted.
    std::vector<std::string> commands(size_t n, size_t in_order)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 300; i++) {
            lines.clear();
            std::string log = root.exists(kLog) ? root.read_file(kLog) : "";
            for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
                lines.push_back(log.substr(at, end - at));
            if (lines.size() >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (lines.size() > in_order)
            std::sort(lines.begin() + static_cast<long>(in_order), lines.end());
        return lines;
    }

    static std::string member(const CgiResult &r, const char *key)
    {
        const std::string head = "Content-type: application/json\r\n\r\n";
        if (r.out.compare(0, head.size(), head) != 0)
            return "";
        json_object *o = json_tokener_parse(r.out.c_str() + head.size());
        json_object *v = nullptr;
        std::string s = o && json_object_object_get_ex(o, key, &v) ? json_object_get_string(v) : "";
        json_object_put(o);
        return s;
    }
};

TEST_F(CaptureTest, StartBuildsTheFilterFromTheInterfaceAndTheRequest)
{
    struct Case {
        std::string body;
        std::string filter;
        std::string nic;
    } cases[] = {
        // Empty "ip" and "port": all traffic of the interface's own addresses.
        {R"({"ip":"","port":"","nic":"eth0","mntPath":"/mnt/sda1"})", "host 192.168.1.10 || host 2001:db8::10", "eth0"},
        // eth1 has a link-local IPv6 address only: no "|| host" part.
        {R"({"nic":"eth1","mntPath":"/mnt/sda1"})", "host 10.0.0.5", "eth1"},
        {R"({"ip":"192.168.1.77","port":"554","nic":"eth0","mntPath":"/mnt/sda1"})",
         "host 192.168.1.10 || host 2001:db8::10 && host 192.168.1.77 && port 554", "eth0"},
        {R"({"ip":"2001:db8::5","port":8080,"nic":"eth1","mntPath":"/mnt/sda1/"})",
         "host 10.0.0.5 && host 2001:db8::5 && port 8080", "eth1"},
        // An interface with an IPv6 address alone is filtered on that.
        {R"({"nic":"bond0","mntPath":"/mnt/sda1"})", "host 2001:db8::99", "bond0"},
    };
    for (const Case &c : cases) {
        std::remove(root.path(kLog).c_str());
        root.write_file("/mnt/sda1/ravevo-20240101000000", "old");
        root.write_file("/mnt/sda1/ravevo-202401010000000.pcap", "old");
        root.write_file("/mnt/sda1/keep.pcap", "keep");

        CgiResult r = post("/8005", c.body);
        std::string dir = member(r, "dirPath"), name = member(r, "fileName");
        EXPECT_TRUE(std::regex_match(name, std::regex("ravevo-[0-9]{14}"))) << r.out;
        json_object *expect = json_object_new_object();
        json_object_object_add(expect, "dirPath", json_object_new_string(dir.c_str()));
        json_object_object_add(expect, "fileName", json_object_new_string(name.c_str()));
        EXPECT_EQ(r.out, json_answer(json_object_to_json_string(expect))) << c.body;
        json_object_put(expect);
        EXPECT_TRUE(dir == "/mnt/sda1" || dir == "/mnt/sda1/") << dir;

        std::vector<std::string> want = {
            "killall [tcpdump]",
            "killall [webmonitor]",
            "tcpdump [-i] [" + c.nic + "] [-s0] [" + c.filter + "] [-W] [1] [-C] [10] [-w] [" +
                root.path(dir + "/" + name) + "]",
            "webmonitor [tcpdump] [300]",
        };
        EXPECT_EQ(commands(4, 2), want) << c.body;
        EXPECT_TRUE(r.requests.empty());
        // Earlier captures are gone; other files stay; the new capture is there.
        std::vector<std::string> files = root.list(kDir);
        EXPECT_EQ(files, (std::vector<std::string>{"keep.pcap", name})) << c.body;
    }
}

TEST_F(CaptureTest, HostileStartRunsNothing)
{
    const std::vector<std::string> bodies = {
        R"({"nic":"eth0;reboot","mntPath":"/mnt/sda1"})",
        R"j({"nic":"$(id)","mntPath":"/mnt/sda1"})j",
        R"({"nic":"","mntPath":"/mnt/sda1"})",
        R"({"mntPath":"/mnt/sda1"})",
        R"({"nic":"eth0 lo","mntPath":"/mnt/sda1"})",
        // Cut to 7 characters: an interface without an address.
        R"({"nic":"eth0abcdef","mntPath":"/mnt/sda1"})",
        R"({"nic":"eth9","mntPath":"/mnt/sda1"})",
        R"({"nic":"eth0"})",
        R"({"nic":"eth0","mntPath":"mnt/sda1"})",
        R"({"nic":"eth0","mntPath":"/mnt/sdb9"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1/ravevo-20240101000000"})",
        R"({"nic":"eth0","mntPath":"/mnt/../mnt/nand/app"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1/.."})",
        R"({"nic":"eth0","mntPath":"/mnt/sda 1"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1;touch x"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1'"})",
        R"j({"nic":"eth0","mntPath":"/mnt/$(id)"})j",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","ip":"1.2.3.4' or 'host 5.6.7.8"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","ip":"host"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","ip":"1.2.3"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","port":"80 or 1"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","port":"65536"})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","port":-1})",
        R"({"nic":"eth0","mntPath":"/mnt/sda1","port":"http"})",
    };
    root.write_file("/mnt/sda1/ravevo-20240101000000", "old");
    expect_refused("/8005", bodies, kJsonError);
    // Not JSON, or not an object: nothing at all.
    expect_refused("/8005", {"", "nic=eth0&mntPath=/mnt/sda1", "[1,2]", "{"});
}

// Captures go onto a mounted disk only, and only the recorder's own ports
// are captured: never the flash partitions (the config store lives there),
// the root file system, a directory the mount table does not list, or a
// disk directory that is a link to one of them.
TEST_F(CaptureTest, StartOnlyOntoAMountedDiskAndTheRecordersPorts)
{
    for (const char *d : {"/mnt/nand/app", "/mnt/nand2", "/mnt/usb", "/mnt/usb stick/cap", "/etc"})
        root.mkdirs(d);
    ASSERT_EQ(symlink(root.path("/mnt/nand/app").c_str(), root.path("/mnt/sda1/app").c_str()), 0);
    const struct {
        const char *body;
        bool taken;
    } cases[] = {
        {R"({"nic":"eth0","mntPath":"/mnt/nand/app"})", false},
        {R"({"nic":"eth0","mntPath":"/mnt/nand"})", false},
        {R"({"nic":"eth0","mntPath":"/mnt/nand2"})", false},
        {R"({"nic":"eth0","mntPath":"/etc"})", false},
        {R"({"nic":"eth0","mntPath":"/mnt"})", false},
        {R"({"nic":"eth0","mntPath":"/mnt/usb"})", false},        // not mounted
        {R"({"nic":"eth0","mntPath":"/mnt/sda1/app"})", false},   // a link to the flash
        {R"({"nic":"lo","mntPath":"/mnt/sda1"})", false},
        {R"({"nic":"eth0","mntPath":"/mnt/sda1"})", true},
    };
    for (const auto &c : cases) {
        std::remove(root.path(kLog).c_str());
        Trace before = trace();
        CgiResult r = post("/8005", c.body);
        if (c.taken) {
            EXPECT_NE(member(r, "fileName"), "") << c.body;
            continue;
        }
        EXPECT_EQ(r.out, kJsonError) << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.body;
    }
    EXPECT_EQ(root.list("/mnt/nand/app"), std::vector<std::string>{});
}

TEST_F(CaptureTest, StopEndsTheCaptureAndAnswersOk)
{
    // Also when no capture runs: the stand-in killall then finds nothing.
    CgiResult r = get("/8006");
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_EQ(commands(1, 0), (std::vector<std::string>{"killall [tcpdump]"}));
    EXPECT_TRUE(r.requests.empty());
}

// Names of the members of a tar archive, as tar lists them.
std::vector<std::string> tar_members(const TestRoot &root, const std::string &archive)
{
    root.write_file("/tmp/got.tar", archive);
    std::vector<std::string> names;
    FILE *p = popen(("tar -tf '" + root.path("/tmp/got.tar") + "' 2>/dev/null").c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof line, p)) {
        std::string s(line);
        s.erase(s.find_last_not_of("\r\n") + 1);
        names.push_back(s);
    }
    if (p)
        pclose(p);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CaptureTest, DownloadPacksThisCaptureOnly)
{
    const std::string base = std::string(kDir) + "/" + kCapture;
    root.write_file(base, "first");
    root.write_file(base + "1", "second");
    root.write_file("/mnt/sda1/ravevo-20240101000000.pcap", "older");
    root.write_file("/mnt/sda1/other.pcap", "other");
    root.write_file("/mnt/sda1/keep.txt", "keep");

    CgiResult r = get("/8007", base);
    const std::string head = "Content-Type:application/octet-stream\r\n"
                             "Content-Disposition: attachment; filename= packet.tar\r\n\r\n";
    ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out.substr(0, 200);
    EXPECT_EQ(tar_members(root, r.out.substr(head.size())),
              (std::vector<std::string>{std::string(kCapture) + ".pcap", std::string(kCapture) + "1.pcap"}));
    EXPECT_EQ(root.list(kDir), (std::vector<std::string>{"keep.txt", "other.pcap", "ravevo-20240101000000.pcap"}));
    EXPECT_NE(root.read_file("/mnt/nand/cgi_log.txt").find("real_name:/mnt/sda1/packet.tar"), std::string::npos);
    EXPECT_TRUE(r.requests.empty());
}

// A "packet.tar" already in the directory (a link someone left on a share)
// is replaced by the new archive, never written through.
TEST_F(CaptureTest, DownloadDoesNotWriteThroughAPlantedArchive)
{
    const std::string base = std::string(kDir) + "/" + kCapture;
    root.write_file(base, "first");
    root.write_file("/mnt/nand/app/qxdb.db", "STORE");
    ASSERT_EQ(symlink(root.path("/mnt/nand/app/qxdb.db").c_str(), root.path("/mnt/sda1/packet.tar").c_str()), 0);
    CgiResult r = get("/8007", base);
    const std::string head = "Content-Type:application/octet-stream\r\n"
                             "Content-Disposition: attachment; filename= packet.tar\r\n\r\n";
    ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out.substr(0, 200);
    EXPECT_EQ(tar_members(root, r.out.substr(head.size())), (std::vector<std::string>{std::string(kCapture) + ".pcap"}));
    EXPECT_EQ(root.read_file("/mnt/nand/app/qxdb.db"), "STORE");
    EXPECT_EQ(root.list(kDir), std::vector<std::string>{});
}

TEST_F(CaptureTest, DownloadOfNothingAnswersNothing)
{
    root.write_file("/mnt/sda1/other.pcap", "other");
    Trace before = trace();
    CgiResult r = get("/8007", std::string(kDir) + "/" + kCapture);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(no_trace(before, r));
}

TEST_F(CaptureTest, HostileDownloadTouchesNothing)
{
    root.write_file(std::string(kDir) + "/" + kCapture, "first");
    root.write_file("/mnt/sda1/other.pcap", "other");
    root.write_file("/mnt/nand/app/notes", "keep");
    const std::string bad[] = {
        "",
        kCapture,
        std::string("/mnt/sda1/../sda1/") + kCapture,
        std::string("mnt/sda1/") + kCapture,
        std::string("/mnt/sda 1/") + kCapture,
        std::string("/mnt/sda1/") + kCapture + "x",
        std::string("/mnt/sda1/") + kCapture + ";touch x",
        "/mnt/sda1/ravevo-2025030112000",
        "/mnt/sda1/ravevo-2025030112000a",
        "/mnt/sda1/other.pcap",
        "/mnt/sda1/*",
        "/mnt/nand/app/notes",
        "/mnt/nand/app/qxdb.db",
        "/" + std::string(200, 'd') + "/" + kCapture,
    };
    for (const std::string &q : bad) {
        Trace before = trace();
        CgiResult r = get("/8007", q);
        EXPECT_EQ(r.out, kTextError) << q;
        EXPECT_TRUE(no_trace(before, r)) << q;
    }
}

} // namespace
