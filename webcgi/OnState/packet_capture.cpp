// Packet capture: start ("/8005") and stop ("/8006") tcpdump on one
// interface, and download what it wrote as one tar archive ("/8007").
//
// Every word a request gives reaches the command lines only after a
// whitelist check: an interface name, an absolute directory of plain path
// characters, an IPv4 or IPv6 address, a port number, and capture file
// names of the one form this page makes. Anything else runs nothing.
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <json-c/json.h>

#include "OnState/state.h"
#include "nvr_root.h"
#include "outside/qx_net.h"
#include "web_utils/cgi_log.h"
#include "web_utils/json_getters.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/set_route.h"
#include "web_utils/shell.h"

namespace {

const char kCapturePrefix[] = "ravevo-";
enum { CAPTURE_STAMP_DIGITS = 14 };  // %Y%m%d%H%M%S
const char kArchiveName[] = "packet.tar";
const char kWebmonitor[] = "/www/webmonitor";
const int kWatchSeconds = 300;

// Field sizes of the start request (texts are cut to size - 1).
enum { IP_SIZE = 64, PORT_SIZE = 32, NIC_SIZE = 8, DIR_SIZE = 128, NAME_SIZE = 32 };

// The program run for tcpdump and killall. On the recorder it is found on
// the command path. On a development machine (NVR_ROOT set) only the
// stand-in under the root's /usr/bin is run: the route sweep and the fuzzer
// start every route, and none of them may stop or start anything of the
// host's.
std::string program(const char *name)
{
    if (!nvr_root()[0])
        return name;
    char word[1024];
    if (shell_word(nvr_path((std::string("/usr/bin/") + name).c_str()).c_str(), word, sizeof word) != 0)
        return "false";
    return word;
}

// A device path as one command-line word, under NVR_ROOT on a development
// machine. "" when it does not fit.
std::string path_word(const std::string &device_path)
{
    char word[1024];
    if (shell_word(nvr_path(device_path.c_str()).c_str(), word, sizeof word) != 0)
        return "";
    return word;
}

// The recorder's own ports: the two Ethernet ports, their bond and the
// PPPoE link. Other interfaces (loopback, whatever else the system has)
// carry traffic that is not the recorder's network.
bool is_nic(const char *s)
{
    for (const char *own : {"eth0", "eth1", "bond0", "ppp0"})
        if (strcmp(s, own) == 0)
            return true;
    return false;
}

// A mount point text of the mount table with its octal escapes ("\040"
// for a blank) decoded.
std::string mount_point(const char *field)
{
    std::string out;
    for (const char *p = field; *p; p++) {
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' &&
            p[3] <= '7') {
            out += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

// The directory without trailing "/" ("/mnt/sda1/" is "/mnt/sda1").
std::string trimmed(const char *dir)
{
    std::string d(dir);
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    return d;
}

// Captures go onto a mounted disk only: the directory lies on a mount point
// under "/mnt" that the kernel's mount table lists (a recording disk or a
// USB stick), never on the flash partitions ("/mnt/nand...") nor on the
// root file system, and is reached without a link anywhere on its way.
bool on_capture_disk(const char *dir)
{
    const std::string d = trimmed(dir);
    FILE *f = fopen(nvr_path("/proc/mounts").c_str(), "r");
    if (!f)
        return false;
    std::string best;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        char dev[256], mnt[512];
        if (sscanf(line, "%255s %511s", dev, mnt) != 2)
            continue;
        std::string m = trimmed(mount_point(mnt).c_str());
        if ((d == m || d.compare(0, m.size() + 1, m + "/") == 0) && m.size() > best.size())
            best = m;
    }
    fclose(f);
    // The innermost mount decides: a flash partition mounted below a disk
    // is still flash.
    if (best.compare(0, 5, "/mnt/") != 0 || best.size() == 5 || best.compare(0, 9, "/mnt/nand") == 0)
        return false;
    char real[PATH_MAX], real_root[PATH_MAX];
    const std::string root = nvr_root()[0] ? nvr_root() : "/";
    if (!realpath(nvr_path(d.c_str()).c_str(), real) || !realpath(root.c_str(), real_root))
        return false;
    std::string want = std::string(real_root) == "/" ? d : std::string(real_root) + d;
    return want == real;
}

// An absolute directory of letters, digits, "/", ".", "_" and "-", with no
// ".." among its parts.
bool is_capture_dir(const char *s)
{
    if (s[0] != '/' || strlen(s) >= DIR_SIZE)
        return false;
    for (const char *p = s; *p; p++)
        if (!isalnum(static_cast<unsigned char>(*p)) && !strchr("/._-", *p))
            return false;
    for (const char *p = s; (p = strstr(p, "..")) != nullptr; p += 2)
        if (p[-1] == '/' && (p[2] == '/' || p[2] == '\0'))
            return false;
    return true;
}

bool is_address(const char *s)
{
    unsigned char buf[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, s, buf) == 1 || inet_pton(AF_INET6, s, buf) == 1;
}

bool is_port(const char *s)
{
    size_t n = strlen(s);
    if (n == 0 || n > 5 || strspn(s, "0123456789") != n)
        return false;
    return atoi(s) <= 65535;
}

// "ravevo-" and the 14 digits of the start time.
bool is_capture_name(const char *s)
{
    size_t prefix = sizeof kCapturePrefix - 1;
    return strncmp(s, kCapturePrefix, prefix) == 0 && strlen(s) == prefix + CAPTURE_STAMP_DIGITS &&
           strspn(s + prefix, "0123456789") == CAPTURE_STAMP_DIGITS;
}

// Member text as the page sent it (a number as its text), "" when absent.
template <size_t N>
void member_text(json_object *obj, const char *key, char (&buf)[N])
{
    buf[0] = '\0';
    on_cgi_get_string_from_json(obj, key, buf, static_cast<int>(N));
}

// Removes the captures an earlier start left in the directory.
void remove_old_captures(const char *dir)
{
    std::string real = nvr_path(dir);
    DIR *d = opendir(real.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d))
        if (strncmp(e->d_name, kCapturePrefix, sizeof kCapturePrefix - 1) == 0)
            unlink((real + "/" + e->d_name).c_str());
    closedir(d);
}

bool regular_file(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory(const char *device_path)
{
    struct stat st;
    return stat(nvr_path(device_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void on_set_capture_start(const char *text)
{
    CgiJsonRequest req(text);
    if (!req.obj || !json_object_is_type(req.obj, json_type_object))
        return;
    char ip[IP_SIZE], port[PORT_SIZE], nic[NIC_SIZE], dir[DIR_SIZE];
    member_text(req.obj, "ip", ip);
    member_text(req.obj, "port", port);
    member_text(req.obj, "nic", nic);
    member_text(req.obj, "mntPath", dir);
    // A directory that is not there could hold no capture: refused like a
    // malformed one rather than answered as a capture that runs.
    if (!is_nic(nic) || !is_capture_dir(dir) || !directory(dir) || !on_capture_disk(dir) ||
        (ip[0] && !is_address(ip)) || (port[0] && !is_port(port))) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }

    // The interface's own addresses. Without any, the filter would be no
    // filter tcpdump accepts and the page would wait for a capture that
    // never started.
    char v4[INET_ADDRSTRLEN + 1] = "", v6[INET6_ADDRSTRLEN + 1] = "", prefix[8];
    net_get_ifaddr(nic, v4, sizeof v4);
    if (net_get_ipv6_ifaddr(0, nic, v6, sizeof v6, prefix, sizeof prefix) != 0)
        net_get_ipv6_ifaddr(1, nic, v6, sizeof v6, prefix, sizeof prefix);
    if ((v4[0] && !is_address(v4)) || (v6[0] && !is_address(v6)) || (!v4[0] && !v6[0])) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }

    char name[NAME_SIZE];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(name, sizeof name, "ravevo-%Y%m%d%H%M%S", &local);

    std::string tcpdump = program("tcpdump"), killall = program("killall");
    std::string out = path_word(std::string(dir) + "/" + name);
    char cmd[1024];
    int n = snprintf(cmd, sizeof cmd, "%s -i %s -s0 'host %s", tcpdump.c_str(), nic, v4[0] ? v4 : v6);
    if (v4[0] && v6[0])
        n += snprintf(cmd + n, sizeof cmd - static_cast<size_t>(n), " || host %s", v6);
    if (ip[0] && n < static_cast<int>(sizeof cmd))
        n += snprintf(cmd + n, sizeof cmd - static_cast<size_t>(n), " && host %s", ip);
    if (port[0] && n < static_cast<int>(sizeof cmd))
        n += snprintf(cmd + n, sizeof cmd - static_cast<size_t>(n), " && port %s", port);
    if (n < static_cast<int>(sizeof cmd))
        n += snprintf(cmd + n, sizeof cmd - static_cast<size_t>(n), "' -W 1 -C 10 -w %s > /dev/null &", out.c_str());
    if (out.empty() || n >= static_cast<int>(sizeof cmd)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }

    web_systemf("%s tcpdump > /dev/null", killall.c_str());
    web_systemf("%s webmonitor > /dev/null", killall.c_str());
    remove_old_captures(dir);
    web_system(cmd);
    web_systemf("%s tcpdump %d > /dev/null &", path_word(kWebmonitor).c_str(), kWatchSeconds);

    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "dirPath", json_object_new_string(dir));
    json_object_object_add(answer, "fileName", json_object_new_string(name));
    cgi_writeback_json(answer);
}

void on_set_capture_stop(const char *)
{
    web_systemf("%s tcpdump > /dev/null &", program("killall").c_str());
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// The request names one capture: "<directory>/ravevo-<14 digits>". Its
// files (the name, and the name with 0 or 1 after it) are renamed to
// ".pcap", packed, sent and removed; no other file of the directory is
// packed or removed.
void on_get_capture_file(const char *text)
{
    const char *slash = text ? strrchr(text, '/') : nullptr;
    if (!slash || slash == text || static_cast<size_t>(slash - text) >= DIR_SIZE) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    std::string dir(text, static_cast<size_t>(slash - text));
    const char *name = slash + 1;
    if (!is_capture_dir(dir.c_str()) || !is_capture_name(name) || !on_capture_disk(dir.c_str())) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }

    const std::string real_dir = nvr_path(dir.c_str());
    std::string pcaps[3];
    int found = 0;
    for (const char *suffix : {"0", "1", ""}) {
        std::string path = real_dir + "/" + name + suffix;
        std::string pcap = path + ".pcap";
        // A ".pcap" left by a download that could not be packed is sent now.
        if (regular_file(pcap) || (regular_file(path) && rename(path.c_str(), pcap.c_str()) == 0))
            pcaps[found++] = pcap;
    }
    // Nothing captured: no archive to send.
    if (found == 0)
        return;

    // The archive is made under a fresh name of its own and renamed into
    // place: a "packet.tar" found in the directory (a link, on a share that
    // someone else fills) is replaced, never written through.
    const std::string archive = dir + "/" + kArchiveName;
    const std::string real_archive = nvr_path(archive.c_str());
    char made[DIR_SIZE + 32];
    int fd = safe_create_fresh((archive + ".").c_str(), made, sizeof made, 0600);
    if (fd < 0)
        return;
    const std::string real_made = nvr_path(made);
    std::string dir_word = path_word(dir);
    char cmd[512];
    snprintf(cmd, sizeof cmd, "cd %s && tar -cf - %s*.pcap", dir_word.c_str(), name);
    int packed = web_system_to_fd(cmd, fd);
    cgi_log("OnState.c", 663, "", "real_name:%s", archive.c_str());
    bool placed = packed == 0 && rename(real_made.c_str(), real_archive.c_str()) == 0;
    FILE *f = placed && lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        // The captures stay for another try.
        close(fd);
        unlink(placed ? real_archive.c_str() : real_made.c_str());
        return;
    }
    cgi_attachment_file(kArchiveName, f);
    fclose(f);

    unlink(real_archive.c_str());
    for (int i = 0; i < found; i++)
        unlink(pcaps[i].c_str());
}
