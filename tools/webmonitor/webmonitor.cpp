// webmonitor: the watchdog the packet-capture page starts beside tcpdump.
//
//   webmonitor NAME SECONDS   waits SECONDS, then ends every process named NAME
//   killall NAME              (the same program under that name) ends them now
//
// "Ends" is SIGTERM to each process whose command name is NAME and that
// belongs to this user (to any user when run by root).
// On a development machine (NVR_ROOT set) only processes started under the
// same root are ended, so that a demo never stops anything else of the
// host's. Exit status 0 when a process was ended, 1 when none was, 2 on a
// usage error.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_root.h"

namespace {

std::string read_proc(pid_t pid, const char *what)
{
    std::string path = "/proc/" + std::to_string(pid) + "/" + what, data;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    fclose(f);
    return data;
}

// True when the process runs under the same NVR_ROOT as this one (or when
// there is none: on the recorder every process is ours to watch).
bool same_root(pid_t pid)
{
    const char *root = nvr_root();
    if (!root[0])
        return true;
    const std::string want = std::string("NVR_ROOT=") + root;
    const std::string env = read_proc(pid, "environ");
    for (size_t at = 0; at < env.size();) {
        size_t end = env.find('\0', at);
        if (end == std::string::npos)
            end = env.size();
        if (env.compare(at, end - at, want) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

int end_all(const char *name)
{
    DIR *d = opendir("/proc");
    if (!d)
        return 1;
    int ended = 0;
    const pid_t self = getpid();
    while (struct dirent *e = readdir(d)) {
        if (!isdigit(static_cast<unsigned char>(e->d_name[0])))
            continue;
        pid_t pid = static_cast<pid_t>(atol(e->d_name));
        struct stat st;
        // tcpdump gives up root for a user of its own: root may end it anyway.
        if (pid == self || stat(("/proc/" + std::string(e->d_name)).c_str(), &st) != 0 ||
            (getuid() != 0 && st.st_uid != getuid()))
            continue;
        std::string comm = read_proc(pid, "comm");
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (comm != name || !same_root(pid))
            continue;
        if (kill(pid, SIGTERM) == 0)
            ended++;
    }
    closedir(d);
    return ended > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const char *me = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
    if (strcmp(me, "killall") == 0) {
        if (argc != 2 || !argv[1][0]) {
            fprintf(stderr, "usage: killall NAME\n");
            return 2;
        }
        return end_all(argv[1]);
    }
    char *end = nullptr;
    long seconds = argc == 3 ? strtol(argv[2], &end, 10) : -1;
    if (argc != 3 || !argv[1][0] || !end || *end || seconds < 0) {
        fprintf(stderr, "usage: webmonitor NAME SECONDS\n");
        return 2;
    }
    struct timespec t = {static_cast<time_t>(seconds), 0};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
    return end_all(argv[1]);
}
