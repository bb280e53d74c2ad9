/*
 * Fills buffers from the kernel's random source, getrandom first and the urandom device for
 * whatever it left, and turns those bytes into decimal session ids, dropping any byte that would
 * skew the digits.
 */
#include "web_utils/secure_random.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "nvr_root.h"

int cgi_secure_random(unsigned char *buf, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(buf + got, size - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    // Bytes already got are kept: the device only fills the rest, from offset got onward.
    if (got == size)
        return 0;
    // Kernels without getrandom: the same source through its device.
    char dev[128];
    int fd = open(nvr_path(dev, sizeof dev, "/dev/urandom"), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    while (got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    close(fd);
    return got == size ? 0 : -1;
}

int cgi_make_session_id(char *id, size_t digits)
{
    size_t n = 0;
    unsigned char pool[64];
    while (n < digits) {
        if (cgi_secure_random(pool, sizeof pool) != 0)
            return -1;
        // Bytes 250 to 255 are skipped so each digit comes from exactly 25 byte values; for
        // example 237 gives '7'.
        for (size_t i = 0; i < sizeof pool && n < digits; i++)
            if (pool[i] < 250) // keeps the ten digits equally likely
                id[n++] = static_cast<char>('0' + pool[i] % 10);
    }
    id[n] = '\0';
    return 0;
}
