/*
 * Runs commands through fork and /bin/sh -c and waits for them, and builds command words from
 * text, either single-quoted or left bare when every character is harmless.
 */
#include "shell.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

int web_system_to_fd(const char *cmd, int out_fd)
{
    if (!cmd || out_fd < 0)
        return -1;
    // Flushed first so that text the program buffered reaches its descriptors before the command
    // writes to them.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (dup2(out_fd, STDOUT_FILENO) < 0)
            _exit(127);
        execl("/bin/sh", "sh", "-c", cmd, static_cast<char *>(nullptr));
        // Uses _exit rather than exit when the exec fails, so the child never flushes the parent's
        // stdio copies or runs its exit handlers.
        _exit(127);
    }
    int status = 0;
    // Waits through interrupted calls; a command ended by a signal counts as a failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -1;
}

int web_system(const char *cmd)
{
    return web_system_to_fd(cmd, STDERR_FILENO);
}

int web_systemf(const char *fmt, ...)
{
    char cmd[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(cmd, sizeof cmd, fmt, ap);
    va_end(ap);
    // A cut command is never run: a result of sizeof cmd or more means vsnprintf truncated it.
    if (n < 0 || static_cast<size_t>(n) >= sizeof cmd)
        return -1;
    return web_system(cmd);
}

int shell_quote(const char *text, char *out, size_t size)
{
    if (!out || size == 0)
        return -1;
    size_t n = 0;
    auto put = [&](const char *s) {
        size_t l = strlen(s);
        // The >= keeps one byte free for the NUL.
        if (n + l >= size)
            return false;
        memcpy(out + n, s, l);
        n += l;
        return true;
    };
    bool ok = put("'");
    for (const char *p = text ? text : ""; ok && *p; p++) {
        char c[2] = {*p, 0};
        // Each quote closes the word, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s', which is 9 characters and needs size 10.
        ok = *p == '\'' ? put("'\\''") : put(c);
    }
    ok = ok && put("'");
    out[ok ? n : 0] = '\0';
    return ok ? 0 : -1;
}

bool shell_safe_word(const char *text)
{
    if (!text || !*text)
        return false;
    for (const char *p = text; *p; p++)
        if (!isalnum(static_cast<unsigned char>(*p)) && !strchr("._-:/@+,=", *p))
            return false;
    return true;
}

int shell_word(const char *text, char *out, size_t size)
{
    if (!out || size == 0)
        return -1;
    if (shell_safe_word(text)) {
        if (strlen(text) >= size) {
            out[0] = '\0';
            return -1;
        }
        memcpy(out, text, strlen(text) + 1);
        return 0;
    }
    return shell_quote(text, out, size);
}

int web_read_command(const char *cmd, char *buf, size_t size)
{
    if (!buf || size == 0)
        return -1;
    buf[0] = '\0';
    if (!cmd)
        return -1;
    fflush(stdout);
    FILE *p = popen(cmd, "r");
    if (!p)
        return -1;
    size_t n = fread(buf, 1, size - 1, p);
    buf[n] = '\0';
    int rc = pclose(p);
    // Output from a failing command is still kept when it wrote something.
    if (rc != 0 && n == 0)
        return -1;
    return 0;
}
