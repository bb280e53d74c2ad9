/*
 * Reads and writes whole files under the root path, holds an exclusive lock on a lock file, and
 * formats network interface MAC addresses. The buffer that qx_get_file_data returns is malloc'd,
 * so the caller frees it. The descriptor that file_lock returns must go to file_unlock to release
 * the lock.
 */
#include "file_utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_root.h"
#include "outside/qx_net.h"

char *qx_get_file_data(const char *path, int *size)
{
    if (size)
        *size = 0;
    if (!path)
        return nullptr;
    FILE *f = fopen(nvr_path(path).c_str(), "rb");
    if (!f)
        return nullptr;
    struct stat st;
    char *buf = nullptr;
    // The size must fit the int that is passed back through size.
    if (fstat(fileno(f), &st) == 0 && st.st_size >= 0 && st.st_size < 0x7fffffff) {
        size_t len = static_cast<size_t>(st.st_size);
        // An empty file still gets a one-byte buffer, so it returns non-null with size 0.
        buf = static_cast<char *>(malloc(len ? len : 1));
        // A short read frees the buffer and returns nullptr, with size left at 0.
        if (buf && fread(buf, 1, len, f) != len) {
            free(buf);
            buf = nullptr;
        } else if (buf && size) {
            *size = static_cast<int>(len);
        }
    }
    fclose(f);
    return buf;
}

int qx_wirte_file_data(const char *path, const char *data, int size)
{
    if (!path || size < 0 || (!data && size > 0))
        return -1;
    FILE *f = fopen(nvr_path(path).c_str(), "wb");
    if (!f)
        return -1;
    // Size 0 writes nothing but still creates or truncates the file, and returns 0.
    size_t n = size ? fwrite(data, 1, static_cast<size_t>(size), f) : 0;
    int rc = fclose(f);
    return (n == static_cast<size_t>(size) && rc == 0) ? 0 : -1;
}

int file_lock(const char *path)
{
    if (!path)
        return -1;
    // A link planted under the lock name is not followed.
    int fd = open(nvr_path(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // A lockf length of 0 covers everything from the current offset, so seeking to 0 locks the
    // whole file.
    lseek(fd, 0, SEEK_SET);
    if (lockf(fd, F_LOCK, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void file_unlock(int fd)
{
    if (fd < 0)
        return;
    lseek(fd, 0, SEEK_SET);
    lockf(fd, F_ULOCK, 0);
    close(fd);
}

int get_if_mac(const char *ifname, char *mac)
{
    struct ifreq ifr;
    if (net_ifreq(ifname, SIOCGIFHWADDR, &ifr) != 0)
        return -1;
    const unsigned char *a = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
    // The caller's mac buffer needs 18 bytes: 17 characters and the terminator.
    snprintf(mac, 18, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return 0;
}

int get_mac_addr(char *mac1, char *mac2)
{
    // A failed read gives fixed text instead, so the function always returns 0.
    if (mac1 && get_if_mac("eth0", mac1) != 0)
        snprintf(mac1, 18, "%s", "02:4B:7D:11:22:30");
    if (mac2 && get_if_mac("eth1", mac2) != 0)
        snprintf(mac2, 18, "%s", "02:4B:7D:11:22:31");
    return 0;
}
