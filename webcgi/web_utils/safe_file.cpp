/*
 * Performs file operations on device paths, each mapped to a real path by nvr_path. Creation,
 * opening and touching use O_NOFOLLOW and check that the target is a regular file, so a link or
 * special file under a name is refused. safe_write_file writes a fresh temporary beside the target
 * and renames it over the target. Removal is limited to single names directly under /tmp/ that are
 * not reserved, or to this request's upload file. safe_private_tree walks a directory by
 * descriptors, setting 0700 on directories and 0600 or 0644 on files.
 */
#include "safe_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_io.h"
#include "nvr_root.h"
#include "web_utils/request_env.h"

int safe_create(const char *device_path, mode_t mode)
{
    if (!device_path || !*device_path)
        return -1;
    // O_EXCL also refuses a link under the name, dangling or not.
    return open(nvr_path(device_path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int safe_create_fresh(const char *prefix, char *device_path, size_t size, mode_t mode)
{
    if (!prefix || !device_path || size == 0)
        return -1;
    // tmpl is the real path and device the device-path form. Both end in the six X's that mkostemp
    // replaces in tmpl.
    std::string tmpl = nvr_path(prefix) + "XXXXXX";
    std::string device = std::string(prefix) + "XXXXXX";
    // The size must also hold the NUL, so the device form needs fewer than size bytes.
    if (device.size() >= size)
        return -1;
    int fd = mkostemp(&tmpl[0], O_CLOEXEC);
    if (fd < 0)
        return -1;
    // mkostemp creates the file with mode 0600; fchmod sets the requested mode. If that fails, the
    // new file is removed.
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(tmpl.c_str());
        return -1;
    }
    memcpy(device_path, device.c_str(), device.size() + 1);
    // Copies the six characters mkostemp chose back into the device form. For example, prefix
    // "/cfg/a." gives something like "/cfg/a.Ab12Cd".
    memcpy(device_path + device.size() - 6, tmpl.c_str() + tmpl.size() - 6, 6);
    return fd;
}

int safe_write_file(const char *device_path, const void *data, size_t size, mode_t mode)
{
    if (!device_path || (!data && size))
        return -1;
    std::string prefix = std::string(device_path) + ".";
    char fresh[1100];
    int fd = safe_create_fresh(prefix.c_str(), fresh, sizeof fresh, mode);
    if (fd < 0)
        return -1;
    bool ok = io_write_full(fd, data, size);
    // A failing close also fails the write, since buffered data may be lost there.
    ok = close(fd) == 0 && ok;
    const std::string from = nvr_path(fresh);
    // rename() replaces whatever the name was, a link included, and never
    // writes through it.
    if (!ok || rename(from.c_str(), nvr_path(device_path).c_str()) != 0) {
        // On any failure the temporary is removed and the target keeps its old contents.
        unlink(from.c_str());
        return -1;
    }
    return 0;
}

int safe_touch(const char *device_path, mode_t mode)
{
    if (!device_path)
        return -1;
    // Creates the file if needed without truncating it. O_NONBLOCK keeps a FIFO from blocking, and
    // anything but a regular file gives -1.
    int fd = open(nvr_path(device_path).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok ? 0 : -1;
}

int safe_open_regular(const char *device_path)
{
    if (!device_path)
        return -1;
    // O_NONBLOCK: a FIFO under the name must not hang the request.
    int fd = open(nvr_path(device_path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Blocking mode is restored after the regular-file check, so later reads behave normally.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE *safe_fopen_regular(const char *device_path)
{
    int fd = safe_open_regular(device_path);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

bool safe_is_regular(const char *device_path)
{
    struct stat st;
    // lstat does not follow links, so a link to a regular file reads false.
    return device_path && lstat(nvr_path(device_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char *safe_tmp_name(const char *device_path)
{
    static const char kTmp[] = "/tmp/";
    // Accepts only one name directly under /tmp/: "/tmp/a.txt" gives "a.txt", while "/tmp/x/y",
    // "/tmp/" and "/tmp/.." give nullptr.
    if (!device_path || strncmp(device_path, kTmp, sizeof kTmp - 1) != 0)
        return nullptr;
    const char *name = device_path + sizeof kTmp - 1;
    if (!*name || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return nullptr;
    return name;
}

bool safe_reserved_tmp_name(const char *name)
{
    static const char *const kReserved[] = {"qxcore",  "pbdownload",   "cgilockfile", "tmp_diagnostic",
                                            "oem.zip", "chipinfo.txt", "port",        "log"};
    // Empty names, names starting with '.' or "cgic", and the listed names count as reserved.
    if (!name || !*name || name[0] == '.' || strncmp(name, "cgic", 4) == 0)
        return true;
    for (const char *r : kReserved)
        if (strcmp(name, r) == 0)
            return true;
    return false;
}

int safe_remove_tmp(const char *device_path, bool (*own_name)(const char *name))
{
    const char *name = safe_tmp_name(device_path);
    // own_name, when given, must also accept the name.
    if (!name || safe_reserved_tmp_name(name) || (own_name && !own_name(name)))
        return -1;
    const std::string file = nvr_path(device_path);
    struct stat st;
    // Only regular files and links are removed. Unlinking a link removes the link itself, not its
    // target.
    if (lstat(file.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return -1;
    return unlink(file.c_str());
}

bool safe_is_upload(const char *device_path)
{
    // Only the path this request's upload was saved to, and only while it is a regular file.
    return device_path && cgiUploadFile && *cgiUploadFile && strcmp(device_path, cgiUploadFile) == 0 &&
           safe_is_regular(device_path);
}

int safe_remove_upload(const char *device_path)
{
    if (!safe_is_upload(device_path))
        return -1;
    return unlink(nvr_path(device_path).c_str());
}

namespace {

bool is_public(const char *name, const char *const *public_files)
{
    // The list ends at a null entry, and a null list makes nothing public.
    for (const char *const *p = public_files; p && *p; p++)
        if (strcmp(name, *p) == 0)
            return true;
    return false;
}

// dirfd is an open directory; sets its entries' modes, depth first.
int private_entries(int dirfd, const char *const *public_files, int depth)
{
    // Stops descending below 16 levels and reports -1.
    if (depth > 16)
        return -1;
    // The descriptor is duplicated because closedir closes it, while dirfd stays the caller's and
    // is still used by fstatat and openat.
    int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    DIR *d = dup >= 0 ? fdopendir(dup) : nullptr;
    if (!d) {
        if (dup >= 0)
            close(dup);
        return -1;
    }
    int rc = 0;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW means links are neither followed nor changed. Entries that are
        // neither directories nor regular files are left alone.
        if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            rc = -1;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A failure marks rc but the walk goes on with the remaining entries.
            if (sub < 0 || fchmod(sub, 0700) != 0 || private_entries(sub, public_files, depth + 1) != 0)
                rc = -1;
            if (sub >= 0)
                close(sub);
        } else if (S_ISREG(st.st_mode)) {
            int f = openat(dirfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // Public files match by entry name alone, at any depth, and get 0644; all other files
            // get 0600.
            if (f < 0 || fchmod(f, is_public(e->d_name, public_files) ? 0644 : 0600) != 0)
                rc = -1;
            if (f >= 0)
                close(f);
        }
    }
    closedir(d);
    return rc;
}

} // namespace

int safe_private_tree(const char *device_dir, const char *const *public_files)
{
    if (!device_dir)
        return -1;
    int fd = open(nvr_path(device_dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The top directory gets 0700 before its entries are walked; if that fails, nothing below is
    // touched.
    int rc = fchmod(fd, 0700) == 0 ? private_entries(fd, public_files, 0) : -1;
    close(fd);
    return rc;
}
