/*
 * Builds, lists, checks and unpacks firmware images made of a fixed header of UPFW_SLOTS part
 * records followed by the payloads at the offsets those records give. UPFW_creat_img pads each
 * source file, sums it with CRC-32, fills its record, then writes the header and copies the
 * payloads in slot order. The readers open an image through upfw_read_header, which hands back an
 * open descriptor the caller must close. A record counts as present only when both offset and size
 * are nonzero, and its name field may lack a terminator, so it is copied out with upfw_part_name.
 */
#include "image.h"
#include "nvr_io.h"

#include "crc32.h"
#include "nvr_root.h"
#include "upfw_sig.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row per header slot: the name and the version, flag and address copied into the record, and
// the source file; an empty file means the slot gets no payload.
struct build_slot {
    const char *img_name;
    const char *img_file;
    uint32_t ver_hex;
    uint32_t load_flag;
    uint32_t load_addr;
};

// Rows are indexed by slot number; the build loop stops at the first row with an empty name.
const build_slot build_table[UPFW_SLOTS] = {
    {"bld", "/share/qxhn/targets/hi3536c/firmware/uboot_512M", 0x4901000A, 0, 0},
    {"ker", "/share/qxhn/targets/hi3536c/firmware/uImage", 0x49010005, 0, 0},
    {"fs", "/share/qxhn/targets/hi3536c/firmware/ubifs", 0x49090010, 1, 0},
    {"cmd", "/share/qxhn/src/boards/hi3536c/firmware/update", 0x00010001, 1, 0},
    {"jpg", "/share/qxhn/targets/hi3536c/firmware/boot.jpg", 0x49010002, 1, 0},
    {"bld2", "/share/qxhn/targets/hi3536c/firmware/uboot_1024M", 0x4901010A, 0, 0},
    {"tool", "", 0x00000100, 1, 0},
};

void print_version(uint32_t v)
{
    printf("version = %d.%d.%d.%d\n", (int)(v >> 24), (int)((v >> 16) & 0xFF),
           (int)((v >> 8) & 0xFF), (int)(v & 0xFF));
}

// hex_size picks the hex-plus-kilobytes form used when checking; listing shows kilobytes only.
void print_fields(const upfw_part *p, bool hex_size)
{
    printf("offset  = 0x%08X\n", p->offset);
    if (hex_size)
        printf("size    = 0x%08X (%d K)\n", p->size, (int)(p->size / 1024));
    else
        printf("size    = %d K\n", (int)(p->size / 1024));
    printf("addr    = 0x%08X\n", p->addr);
    printf("flag    = 0x%08X\n", p->flag);
    printf("date    = %d/%d/%d\n", (int)(p->date >> 16), (int)((p->date >> 8) & 0xFF),
           (int)(p->date & 0xFF));
    printf("crc32   = 0x%08X\n", p->crc32);
}

// Pads a payload source file with 0xFF up to a multiple of 2048 bytes (in
// place), then returns its padded size and CRC-32.
int pad_and_sum(const char *file, uint32_t *size, uint32_t *crc)
{
    int fd = open(file, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "open %s: %s\n", file, strerror(errno));
        return -1;
    }
    struct stat st;
    // The limit keeps the padded size within 32 bits, since padding adds less than one alignment
    // unit.
    if (fstat(fd, &st) != 0 || st.st_size > 0xFFFFF800LL) {
        fprintf(stderr, "%s: too large for an image\n", file);
        close(fd);
        return -1;
    }
    uint64_t len = (uint64_t)st.st_size;
    // A 5000-byte file gives 2048 - 904 = 1144 bytes of padding and a size of 6144; a 4096-byte
    // file gives (2048 - 0) % 2048 = 0, no padding.
    size_t pad = (size_t)((UPFW_ALIGN - len % UPFW_ALIGN) % UPFW_ALIGN);
    if (pad) {
        // One alignment unit of 0xFF is enough, as pad is always smaller than that.
        uint8_t ff[UPFW_ALIGN];
        memset(ff, 0xFF, sizeof ff);
        if (lseek(fd, 0, SEEK_END) < 0 || !io_write_full(fd, ff, pad)) {
            fprintf(stderr, "pad %s: %s\n", file, strerror(errno));
            close(fd);
            return -1;
        }
        len += pad;
    }
    // CRC starts from 0 and is chained over the pieces; UPFW_verify and UPFW_analysis_img start
    // from 0 too, so their sums match this one.
    uint32_t c = 0;
    uint8_t buf[UPFW_PIECE];
    if (lseek(fd, 0, SEEK_SET) < 0) {
        close(fd);
        return -1;
    }
    for (uint64_t done = 0; done < len;) {
        ssize_t n = io_read_upto(fd, buf, sizeof buf);
        // End of file before the padded length counts as a failure, as does a read error.
        if (n <= 0) {
            fprintf(stderr, "read %s failed\n", file);
            close(fd);
            return -1;
        }
        c = crc32(c, buf, (size_t)n);
        done += (uint64_t)n;
    }
    close(fd);
    *size = (uint32_t)len;
    *crc = c;
    return 0;
}

// Appends exactly size bytes of file to out and flushes them to storage.
int copy_payload(int out, const char *file, uint32_t size)
{
    // Reads exactly size bytes; a source that shrank since it was summed makes the short read
    // fail.
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    uint8_t buf[UPFW_PIECE];
    uint32_t left = size;
    while (left) {
        size_t want = left < sizeof buf ? left : sizeof buf;
        ssize_t n = io_read_upto(fd, buf, want);
        if (n != (ssize_t)want || !io_write_full(out, buf, want)) {
            close(fd);
            return -1;
        }
        left -= (uint32_t)want;
    }
    close(fd);
    // The fsync result is the function's result, so data not yet on storage counts as a failure.
    return fsync(out);
}

} // namespace

void upfw_host_path(char *out, size_t size, const char *path)
{
    // Absolute paths go through nvr_unroot and then nvr_path; relative paths are copied unchanged;
    // snprintf truncates to size.
    if (path[0] == '/')
        nvr_path(out, size, nvr_unroot(path));
    else
        snprintf(out, size, "%s", path);
}

void upfw_part_name(const upfw_part *p, char *out, size_t size)
{
    if (!size)
        return;
    // strnlen bounded by the field, since a name that fills it has no terminator; the copy is then
    // cut to size - 1 bytes and terminated.
    size_t n = strnlen(p->name, sizeof p->name);
    if (n >= size)
        n = size - 1;
    memcpy(out, p->name, n);
    out[n] = 0;
}

bool upfw_part_present(const upfw_part *p) { return p->offset != 0 && p->size != 0; }

// Returns the open descriptor, positioned just past the header record, which the caller must
// close; on any failure returns -1 with nothing left open. Files shorter than UPFW_HEADER_SIZE are
// refused before reading.
int upfw_read_header(const char *path, upfw_header *hdr)
{
    char host[4096];
    upfw_host_path(host, sizeof host, path);
    int fd = open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "open output imager\n");
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < UPFW_HEADER_SIZE) {
        fprintf(stderr, "Bad size: \"%s\" is no valid image\n", path);
        close(fd);
        return -1;
    }
    if (io_read_upto(fd, hdr, sizeof *hdr) != (ssize_t)sizeof *hdr) {
        fprintf(stderr, "read output imager\n");
        close(fd);
        return -1;
    }
    return fd;
}

int UPFW_creat_img()
{
    upfw_header hdr;
    // Zeroed so every slot the loop does not fill keeps offset and size 0 and counts as absent.
    memset(&hdr, 0, sizeof hdr);
    // Payloads are laid end to end after the header: with payloads of 6144 and 2048 bytes the
    // first starts at UPFW_HEADER_SIZE, the second 6144 bytes later.
    uint64_t offset = UPFW_HEADER_SIZE;
    char files[UPFW_SLOTS][4096];
    for (int i = 0; i < UPFW_SLOTS && build_table[i].img_name[0]; i++) {
        const build_slot &s = build_table[i];
        // files[i] is set only for slots the loop reaches; later entries are never read, because
        // their records stay zero and the copy loop skips them.
        files[i][0] = 0;
        if (!s.img_file[0])
            continue;
        nvr_path(files[i], sizeof files[i], s.img_file);
        uint32_t size, crc;
        // Padding is written into the source file itself, so it stays padded after the build.
        if (pad_and_sum(files[i], &size, &crc) != 0)
            return -1;
        // Offsets are 32-bit: an image that would pass 4 GiB cannot be described.
        if (offset + size > 0xFFFFFFFFull) {
            fprintf(stderr, "image too large\n");
            return -1;
        }
        upfw_part &p = hdr.part[i];
        p.offset = (uint32_t)offset;
        p.size = size;
        p.flag = s.load_flag;
        p.addr = s.load_addr;
        p.version = s.ver_hex;
        snprintf(p.name, sizeof p.name, "%s", s.img_name);
        p.date = UPFW_BUILD_DATE;
        p.crc32 = crc;
        offset += size;
    }
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(hdr.build_time, sizeof hdr.build_time, "%Y-%m-%d %H:%M:%S", &tmv);
    memcpy(hdr.builder_ver, UPFW_BUILDER_VERSION, sizeof hdr.builder_ver);

    char out_path[4096];
    nvr_path(out_path, sizeof out_path, UPFW_CREATE_OUTPUT);
    // O_TRUNC drops whatever an earlier build left at the output path.
    int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        fprintf(stderr, "open output imager\n");
        return -1;
    }
    if (!io_write_full(out, &hdr, sizeof hdr)) {
        fprintf(stderr, "write output imager\n");
        close(out);
        return -1;
    }
    printf("Copy data to image!!!\n");
    fflush(stdout);
    // Slots are copied in the same order their offsets were given, so each payload lands at its
    // recorded offset by appending alone.
    for (int i = 0; i < UPFW_SLOTS; i++) {
        if (!upfw_part_present(&hdr.part[i]))
            continue;
        if (copy_payload(out, files[i], hdr.part[i].size) != 0) {
            fprintf(stderr, "   Copy %s: %s failed!\n", build_table[i].img_name,
                    build_table[i].img_file);
            fprintf(stderr, "image_copy_data faild.\n");
            close(out);
            return -1;
        }
    }
    // close is checked because a write error may only show when the file is closed.
    if (close(out) != 0) {
        fprintf(stderr, "close output imager\n");
        return -1;
    }
    return 0;
}

// Reads only the header; payloads are neither read nor checked. A named slot without a payload
// still prints its name and version, then the signature information is listed.
int UPFW_list_intfo(const char *path)
{
    if (!path) {
        fprintf(stderr, "Please input datafile\n");
        return -1;
    }
    upfw_header hdr;
    int fd = upfw_read_header(path, &hdr);
    if (fd < 0)
        return -1;
    close(fd);
    printf("Image info: ");
    for (int i = 0; i < UPFW_SLOTS; i++) {
        const upfw_part *p = &hdr.part[i];
        char name[sizeof p->name + 1];
        upfw_part_name(p, name, sizeof name);
        if (!name[0])
            continue;
        printf("%s: \n", name);
        if (upfw_part_present(p))
            print_fields(p, false);
        print_version(p->version);
    }
    fflush(stdout);
    upfw_list_signature(path, &hdr);
    return 0;
}

// For each named, present part, reads size bytes at its offset and compares their CRC-32 with the
// record; the first mismatch or short read stops with -1.
int UPFW_verify(const char *path, void *ptb)
{
    (void)ptb;
    if (!path) {
        fprintf(stderr, "Please input datafile\n");
        return -1;
    }
    upfw_header hdr;
    int fd = upfw_read_header(path, &hdr);
    if (fd < 0)
        return -1;
    for (int i = 0; i < UPFW_SLOTS; i++) {
        const upfw_part *p = &hdr.part[i];
        char name[sizeof p->name + 1];
        upfw_part_name(p, name, sizeof name);
        if (!name[0] || !upfw_part_present(p))
            continue;
        printf("%s: \n", name);
        print_fields(p, true);
        print_version(p->version);
        fflush(stdout);
        if (lseek(fd, (off_t)p->offset, SEEK_SET) < 0) {
            fprintf(stderr, "lseek output imager\n");
            close(fd);
            return -1;
        }
        uint8_t buf[UPFW_PIECE];
        uint32_t c = 0, left = p->size;
        while (left) {
            size_t want = left < sizeof buf ? left : sizeof buf;
            if (io_read_upto(fd, buf, want) != (ssize_t)want) {
                fprintf(stderr, "read output imager\n");
                close(fd);
                return -1;
            }
            c = crc32(c, buf, want);
            left -= (uint32_t)want;
        }
        if (c != p->crc32) {
            fprintf(stderr, "check_img_crc %s failed\n", name);
            close(fd);
            return -1;
        }
    }
    close(fd);
    return 0;
}

// Extracts only records named "cmd" to UPFW_EXTRACT_PATH; nothing else in the image is written
// out. The first failure ends the loop and is returned.
int UPFW_analysis_img(const char *path, int mode)
{
    (void)mode;
    if (!path) {
        fprintf(stderr, "Please input datafile\n");
        return -1;
    }
    printf("==============name %s=\n", path);
    fflush(stdout);
    upfw_header hdr;
    int fd = upfw_read_header(path, &hdr);
    if (fd < 0)
        return -1;
    // The program is run after extraction: only one from a trusted image.
    if (upfw_check_signature(path) != 0) {
        close(fd);
        return -1;
    }
    int result = 0;
    for (int i = 0; i < UPFW_SLOTS && result == 0; i++) {
        const upfw_part *p = &hdr.part[i];
        // strncmp is bounded by the field size because the name may be unterminated.
        if (!upfw_part_present(p) || strncmp(p->name, "cmd", sizeof p->name) != 0)
            continue;
        // The temporary path needs room for ".XXXXXX" and its terminator on top of the final path.
        char out_path[4096], tmp_path[4096 + 8];
        nvr_path(out_path, sizeof out_path, UPFW_EXTRACT_PATH);
        snprintf(tmp_path, sizeof tmp_path, "%s.XXXXXX", out_path);
        printf("Create file: %s \n", UPFW_EXTRACT_PATH);
        fflush(stdout);
        // The program is copied to a fresh file of our own (/dev/shm is
        // writable by everyone: never follow a link planted there), checked
        // against its record's CRC, and only then renamed into place, so
        // that no cut-off or corrupted program is ever found under its name.
        int out = mkstemp(tmp_path);
        if (out < 0) {
            fprintf(stderr, "write output imager\n");
            fprintf(stderr, "write %s faild\n", UPFW_EXTRACT_PATH);
            // Removes any program already at the final path, so a failed run leaves none there.
            unlink(out_path);
            result = -1;
            break;
        }
        if (lseek(fd, (off_t)p->offset, SEEK_SET) < 0) {
            fprintf(stderr, "lseek input imager\n");
            // Setting result leaves left at 0, so the copy is skipped but the temporary file is
            // still closed and removed below.
            result = -1;
        }
        uint8_t buf[UPFW_PIECE];
        uint32_t left = result == 0 ? p->size : 0, sum = 0;
        while (left) {
            size_t want = left < sizeof buf ? left : sizeof buf;
            if (io_read_upto(fd, buf, want) != (ssize_t)want) {
                fprintf(stderr, "read input imager\n");
                result = -1;
                break;
            }
            sum = crc32(sum, buf, want);
            if (!io_write_full(out, buf, want)) {
                fprintf(stderr, "write output imager\n");
                result = -1;
                break;
            }
            left -= (uint32_t)want;
        }
        if (result == 0 && sum != p->crc32) {
            fprintf(stderr, "check_img_crc cmd failed\n");
            result = -1;
        }
        // Made executable only after the CRC has matched.
        if (result == 0 && fchmod(out, 0777) != 0)
            result = -1;
        // close always runs to release the descriptor; its failure counts only if nothing failed
        // before.
        if (close(out) != 0 && result == 0) {
            fprintf(stderr, "write output imager\n");
            result = -1;
        }
        // The temporary file sits in the same directory, so rename replaces the old program in one
        // step.
        if (result == 0 && rename(tmp_path, out_path) != 0) {
            fprintf(stderr, "write output imager\n");
            result = -1;
        }
        if (result != 0) {
            // Neither a cut-off program nor an older one may be left behind
            // for someone to run as this image's.
            unlink(tmp_path);
            unlink(out_path);
            fprintf(stderr, "write %s faild\n", UPFW_EXTRACT_PATH);
            break;
        }
    }
    close(fd);
    return result;
}
