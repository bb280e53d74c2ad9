#include "zip_unpack.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "nvr_io.h"
#include "nvr_root.h"
#include "outside/zip_lib.h"

namespace {

enum : uint16_t {
    EXTRA_UNIX_PKWARE = 0x000d, // atime, mtime, uid, gid, then a link target or device
    EXTRA_UNIX_ASI = 0x756e,    // CRC, mode, size or device, uid, gid, then a link target
};
constexpr uint16_t kPkwareFixed = 12;
constexpr uint16_t kAsiFixed = 14;
constexpr int kMaxDepth = 16;
constexpr size_t kMaxName = 255;

uint16_t le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A file type from a Unix mode: none given, a plain file or a directory.
bool plain_type(uint32_t mode, bool is_dir)
{
    uint32_t type = mode & S_IFMT;
    return type == 0 || type == (is_dir ? S_IFDIR : S_IFREG);
}

// The entry says it is a plain file (or directory) in every field that can
// say otherwise: the external attributes and the Unix extra fields of both
// the central directory and the local header.
bool plain_entry(const ZipLib *z, zip_t *za, zip_uint64_t i, bool is_dir)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (z->zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0 || !plain_type(attr >> 16, is_dir))
        return false;
    for (zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
        zip_int16_t n = z->zip_file_extra_fields_count(za, i, where);
        if (n < 0)
            return false;
        for (zip_int16_t k = 0; k < n; k++) {
            zip_uint16_t id = 0, len = 0;
            const zip_uint8_t *d = z->zip_file_extra_field_get(za, i, static_cast<zip_uint16_t>(k), &id, &len, where);
            if (!d && len)
                return false;
            if (id == EXTRA_UNIX_PKWARE && len > kPkwareFixed)
                return false;
            if (id == EXTRA_UNIX_ASI) {
                // A plain file has its type in the mode and no link target
                // or device number after it.
                if (len != kAsiFixed || le32(d + 6) != 0)
                    return false;
                uint32_t mode = le16(d + 4);
                if ((mode & S_IFMT) != (is_dir ? S_IFDIR : S_IFREG))
                    return false;
            }
        }
    }
    return true;
}

// The parts of a checked member name.
std::vector<std::string> parts_of(const std::string &name)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos)
            end = name.size();
        parts.push_back(name.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

class Walker {
public:
    Walker(const ZipLib *z, zip_t *za, const ZipLimits &lim, ZipSink *sink) : z_(z), za_(za), lim_(lim), sink_(sink)
    {
    }

    ZipResult run()
    {
        zip_int64_t count = z_->zip_get_num_entries(za_, 0);
        if (count <= 0)
            return ZIP_NOT_AN_ARCHIVE;
        if (static_cast<uint64_t>(count) > lim_.max_members)
            return ZIP_TOO_LARGE;
        for (zip_int64_t i = 0; i < count; i++) {
            ZipResult r = member(static_cast<zip_uint64_t>(i));
            if (r != ZIP_UNPACKED)
                return r;
        }
        return ZIP_UNPACKED;
    }

private:
    ZipResult member(zip_uint64_t i)
    {
        zip_stat_t st;
        if (z_->zip_stat_index(za_, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return ZIP_NOT_AN_ARCHIVE;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return ZIP_NOT_AN_ARCHIVE;
        std::string name(st.name);
        bool is_dir = !name.empty() && name.back() == '/';
        if (is_dir)
            name.pop_back();
        if (!zip_member_name_ok(name.c_str()) || !plain_entry(z_, za_, i, is_dir))
            return ZIP_BAD_MEMBER;
        // The header's size is checked first (cheap), the real bytes below.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > lim_.max_bytes - total_)
            return ZIP_TOO_LARGE;
        if (is_dir)
            return sink_->dir(name.c_str()) ? ZIP_UNPACKED : ZIP_WRITE_FAILED;

        zip_file_t *f = z_->zip_fopen_index(za_, i, 0);
        if (!f)
            return ZIP_NOT_AN_ARCHIVE;
        if (!sink_->begin_file(name.c_str())) {
            z_->zip_fclose(f);
            return ZIP_WRITE_FAILED;
        }
        ZipResult r = ZIP_UNPACKED;
        char buf[16384];
        for (;;) {
            zip_int64_t n = z_->zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                r = ZIP_NOT_AN_ARCHIVE; // damaged data or a CRC that does not match
                break;
            }
            if (n == 0)
                break;
            if (static_cast<uint64_t>(n) > lim_.max_bytes - total_) {
                r = ZIP_TOO_LARGE;
                break;
            }
            total_ += static_cast<uint64_t>(n);
            if (!sink_->data(buf, static_cast<size_t>(n))) {
                r = ZIP_WRITE_FAILED;
                break;
            }
        }
        z_->zip_fclose(f);
        if (!sink_->end_file() && r == ZIP_UNPACKED)
            r = ZIP_WRITE_FAILED;
        return r;
    }

    const ZipLib *z_;
    zip_t *za_;
    ZipLimits lim_;
    ZipSink *sink_;
    uint64_t total_ = 0;
};

// Opens (and with create, makes) the directory path below dirfd, part by
// part, never following a link. -1 when a part is missing, a link or no
// directory.
int open_dirs(int dirfd, const std::vector<std::string> &parts, size_t count, bool create)
{
    int fd = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    for (size_t k = 0; fd >= 0 && k < count; k++) {
        if (create && mkdirat(fd, parts[k].c_str(), 0755) != 0 && errno != EEXIST) {
            close(fd);
            return -1;
        }
        int next = openat(fd, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

// Removes a directory tree below dirfd without following links.
void remove_tree(int parent, const char *name)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR *d = fdopendir(fd)) {
            std::vector<std::string> names;
            while (struct dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            for (const std::string &n : names) {
                struct stat st;
                if (fstatat(dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    remove_tree(dirfd(d), n.c_str());
                else
                    unlinkat(dirfd(d), n.c_str(), 0);
            }
            closedir(d);
        } else {
            close(fd);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Writes members into a private folder, remembering them in order.
class StagingSink : public ZipSink {
public:
    explicit StagingSink(int stage) : stage_(stage) {}
    ~StagingSink() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

    struct Member {
        std::string name;
        bool is_dir;
    };
    std::vector<Member> members;

    bool dir(const char *name) override
    {
        std::vector<std::string> parts = parts_of(name);
        int fd = open_dirs(stage_, parts, parts.size(), true);
        if (fd < 0)
            return false;
        close(fd);
        members.push_back({name, true});
        return true;
    }

    bool begin_file(const char *name) override
    {
        std::vector<std::string> parts = parts_of(name);
        int parent = open_dirs(stage_, parts, parts.size() - 1, true);
        if (parent < 0)
            return false;
        // A second member of the same name is refused, not merged.
        fd_ = openat(parent, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        close(parent);
        if (fd_ < 0)
            return false;
        members.push_back({name, false});
        return true;
    }

    bool data(const void *buf, size_t n) override { return io_write_full(fd_, buf, n); }

    bool end_file() override
    {
        bool ok = fd_ >= 0 && close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int stage_;
    int fd_ = -1;
};

// The member can take its place in the target: every directory on its way
// is a real directory (no link) or not there yet, and a file does not
// stand where a directory is (nor a directory where a file is).
bool place_ok(int target, const StagingSink::Member &m)
{
    std::vector<std::string> parts = parts_of(m.name);
    int fd = fcntl(target, F_DUPFD_CLOEXEC, 0);
    for (size_t k = 0; fd >= 0 && k < parts.size(); k++) {
        bool last = k + 1 == parts.size();
        struct stat st;
        if (fstatat(fd, parts[k].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            close(fd);
            return errno == ENOENT; // made new below
        }
        if (last && !m.is_dir) {
            close(fd);
            return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode); // replaced by the rename
        }
        int next = S_ISDIR(st.st_mode) ? openat(fd, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                       : -1;
        close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Moves the unpacked members from the private folder into the target,
// once every one of them was seen to fit.
bool install(int stage, int target, const std::vector<StagingSink::Member> &members)
{
    for (const StagingSink::Member &m : members)
        if (!place_ok(target, m))
            return false;
    for (const StagingSink::Member &m : members) {
        std::vector<std::string> parts = parts_of(m.name);
        if (m.is_dir) {
            int fd = open_dirs(target, parts, parts.size(), true);
            if (fd < 0)
                return false;
            close(fd);
            continue;
        }
        int from = open_dirs(stage, parts, parts.size() - 1, false);
        int to = from >= 0 ? open_dirs(target, parts, parts.size() - 1, true) : -1;
        // renameat() replaces the file of the same name (or a link standing
        // there) and never writes through it.
        bool ok = to >= 0 && renameat(from, parts.back().c_str(), to, parts.back().c_str()) == 0;
        if (from >= 0)
            close(from);
        if (to >= 0)
            close(to);
        if (!ok)
            return false;
    }
    return true;
}

// Opens the archive in memory. nullptr when it is no readable archive.
zip_t *open_archive(const ZipLib *z, const void *archive, size_t size)
{
    if (!archive || size == 0)
        return nullptr;
    zip_error_t err;
    z->zip_error_init(&err);
    zip_source_t *src = z->zip_source_buffer_create(archive, size, 0, &err);
    zip_t *za = src ? z->zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
    if (src && !za)
        z->zip_source_free(src);
    z->zip_error_fini(&err);
    return za;
}

} // namespace

bool zip_member_name_ok(const char *name)
{
    size_t len = name ? strlen(name) : 0;
    if (len == 0 || len > kMaxName || name[0] == '/')
        return false;
    for (const char *p = name; *p; p++)
        if (*p == '\\' || *p == ':' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            return false;
    std::vector<std::string> parts = parts_of(name);
    if (parts.size() > static_cast<size_t>(kMaxDepth))
        return false;
    for (const std::string &p : parts)
        if (p.empty() || p == "." || p == "..")
            return false;
    return true;
}

ZipResult zip_walk(const void *archive, size_t size, const ZipLimits &limits, ZipSink *sink)
{
    const ZipLib *z = zip_lib();
    if (!z || !sink)
        return ZIP_NOT_AN_ARCHIVE;
    zip_t *za = open_archive(z, archive, size);
    if (!za)
        return ZIP_NOT_AN_ARCHIVE;
    ZipResult r = Walker(z, za, limits, sink).run();
    z->zip_discard(za);
    return r;
}

ZipResult zip_unpack(const void *archive, size_t size, const char *device_dir, const ZipLimits &limits)
{
    int target = open(nvr_path(device_dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target < 0)
        return ZIP_WRITE_FAILED;
    // The private folder sits in the target (same file system, so members
    // move in by rename) under a hidden name no archive member can take.
    char stage_name[] = ".unpack-XXXXXX";
    std::string stage_path = nvr_path((std::string(device_dir) + "/" + stage_name).c_str());
    if (!mkdtemp(&stage_path[0])) {
        close(target);
        return ZIP_WRITE_FAILED;
    }
    memcpy(stage_name, stage_path.c_str() + stage_path.size() - (sizeof stage_name - 1), sizeof stage_name - 1);
    int stage = openat(target, stage_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ZipResult r = ZIP_WRITE_FAILED;
    if (stage >= 0) {
        StagingSink sink(stage);
        r = zip_walk(archive, size, limits, &sink);
        if (r == ZIP_UNPACKED && !install(stage, target, sink.members))
            r = ZIP_WRITE_FAILED;
        close(stage);
    }
    remove_tree(target, stage_name);
    close(target);
    return r;
}
