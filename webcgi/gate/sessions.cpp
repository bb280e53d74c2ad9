/*
 * Keeps the gate state in one fixed-size file. It reads and checks the file whole, gives writers
 * an exclusive flock on a separate lock file, and writes each new state to a temporary file that
 * is renamed over the old one. It also finds and allocates session slots in the copy held in
 * memory, and writers run lock, read, change, write and unlock in that order.
 */
#include "gate/sessions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_io.h"
#include "nvr_root.h"

namespace {

const char kMagic[8] = {'N', 'V', 'R', 'S', 'E', 'S', 'S', '1'};

void clear(GateState *st)
{
    memset(st, 0, sizeof *st);
    memcpy(st->magic, kMagic, sizeof kMagic);
}

} // namespace

void gate_state_read(GateState *st)
{
    char file[512];
    nvr_path(file, sizeof file, GATE_STATE_FILE);
    int fd = open(file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = false;
    if (fd >= 0) {
        struct stat sb;
        // The file is taken only when it is a regular file of exactly sizeof(GateState) bytes,
        // read in full, and carrying the magic; otherwise every session is dropped.
        ok = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size == static_cast<off_t>(sizeof *st) &&
             io_read_full(fd, st, sizeof *st) && memcmp(st->magic, kMagic, sizeof kMagic) == 0;
        close(fd);
    }
    if (!ok) {
        clear(st);
        return;
    }
    // Texts are ours, but a file is a file: keep every one terminated.
    for (GateSession &s : st->sessions) {
        s.id[sizeof s.id - 1] = '\0';
        s.name[sizeof s.name - 1] = '\0';
        s.addr[sizeof s.addr - 1] = '\0';
    }
    for (GateThrottle &t : st->throttle)
        t.addr[sizeof t.addr - 1] = '\0';
}

int gate_state_lock()
{
    char file[512];
    nvr_path(file, sizeof file, GATE_STATE_LOCK);
    int fd = open(file, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // An interrupted wait is retried; any other failure closes the descriptor and returns -1.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

void gate_state_unlock(int fd)
{
    if (fd >= 0)
        close(fd); // closing drops the lock
}

bool gate_state_write(const GateState &st)
{
    char tmp[512], file[512];
    nvr_path(tmp, sizeof tmp, GATE_STATE_TEMP);
    nvr_path(file, sizeof file, GATE_STATE_FILE);
    // mkstemp fills in the XXXXXX of tmp in place, so the rename and unlink below use the
    // generated name.
    int fd = mkstemp(tmp);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && io_write_full(fd, &st, sizeof st);
    // The result of close is checked as well, and on any failure the temporary file is removed
    // while the old file stays.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(tmp, file) == 0;
    if (!ok)
        unlink(tmp);
    return ok;
}

int gate_find_session(const GateState &st, const char *id)
{
    if (!id || strlen(id) != GATE_SESSION_ID_DIGITS)
        return -1;
    int found = -1;
    for (int i = 0; i < GATE_MAX_SESSIONS; i++) {
        const GateSession &s = st.sessions[i];
        // An empty slot starts with diff nonzero, so it never matches. Every slot and every digit
        // is compared without stopping early, and the last match wins.
        unsigned char diff = s.id[0] == '\0';
        for (int k = 0; k < GATE_SESSION_ID_DIGITS; k++)
            diff |= static_cast<unsigned char>(s.id[k] ^ id[k]);
        if (diff == 0)
            found = i;
    }
    return found;
}

int gate_session_slot(const GateState &st)
{
    int oldest = 0;
    for (int i = 0; i < GATE_MAX_SESSIONS; i++) {
        if (!st.sessions[i].id[0])
            return i;
        // On equal used times the lowest index is kept.
        if (st.sessions[i].used < st.sessions[oldest].used)
            oldest = i;
    }
    return oldest;
}
