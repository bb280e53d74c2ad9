// qxprofile: the recorder's configuration export and import.
//
//   qxprofile -e DIR     writes the config store into DIR/nvr_config.bin and
//                        that file's path into /tmp/.export_down_file
//   qxprofile -i FILE    checks FILE and, when it is one of our exports,
//                        puts its settings in place of the config store's;
//                        a PEM file (an uploaded HTTPS certificate) is only
//                        checked: it must hold a certificate OpenSSL reads
//
// Paths are device paths (put under NVR_ROOT like every other path of the
// recorder software). Exit status 0 on success, 1 otherwise, with the
// reason on standard error.
//
// Export file, little-endian:
//     0  magic "QXPROFIL"
//     8  format version, 32-bit: 2 (1: the payload is the database itself)
//    12  payload size in bytes, 32-bit
//    16  CRC-32 of the payload (reflected, polynomial 0xEDB88320)
//    20  size of the database, 32-bit (version 1: zero)
//    24  payload: a copy of the config store database, compressed (one
//        zstd frame)
// The copy holds every table and row of the store, records in their
// compact form (rows an older program stored raw are packed on the way) and
// no free pages, so the export of a store grown large stays small. An
// import takes files of both versions; it takes the whole store from the
// file, in one transaction: readers see the old settings or the new ones,
// never a mix.
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "nvr_root.h"
#include "outside/qxdb_blob.h"
#include "outside/qxdb_io.h"

namespace {

constexpr char kStorePath[] = "/mnt/nand/app/qxdb.db";
constexpr char kPointerPath[] = "/tmp/.export_down_file";
constexpr char kExportName[] = "nvr_config.bin";
constexpr char kMagic[8] = {'Q', 'X', 'P', 'R', 'O', 'F', 'I', 'L'};
constexpr char kPemStart[] = "-----BEGIN ";
constexpr uint32_t kVersionRaw = 1;
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = 24;
// The largest database an export carries (and an import unpacks).
constexpr uint32_t kMaxPayload = 64u << 20;
constexpr int kExportLevel = 9;
constexpr int kBusyTimeoutMs = 10000;

int fail(const char *what)
{
    fprintf(stderr, "qxprofile: %s\n", what);
    return 1;
}

uint32_t crc32(const unsigned char *p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    while (n--) {
        c ^= *p++;
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool write_all(const std::string &path, const void *data, size_t size)
{
    // A fresh name of our own (mkstemp): a link planted in /tmp under a
    // fixed work name would be written through.
    std::string tmp = path + ".tmp.XXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0)
        return false;
    fchmod(fd, 0644);
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    bool ok = fwrite(data, 1, size, f) == size;
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool read_all(const std::string &path, std::vector<unsigned char> *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out->insert(out->end(), buf, buf + n);
        if (out->size() > kHeaderSize + kMaxPayload)
            break;
    }
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Copies every page of one database into another, as one transaction.
bool copy_db(sqlite3 *from, sqlite3 *to)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        return false;
    int rc;
    int tries = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++tries > kBusyTimeoutMs / 10)
            break;
        sqlite3_sleep(10);
    }
    return sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
}

// qx_pack(data): a stored record blob in its compact form (a compact or
// damaged one as it is).
void sql_pack(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const void *blob = sqlite3_value_blob(argv[0]);
    size_t n = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    size_t packed_n = 0;
    const void *packed = blob && !qxdb::blob::is_packed(blob, n) && n <= qxdb::blob::kMaxRecordSize
                             ? qxdb::blob::pack(blob, static_cast<uint32_t>(n), &packed_n)
                             : nullptr;
    if (packed)
        sqlite3_result_blob(ctx, packed, static_cast<int>(packed_n), SQLITE_TRANSIENT);
    else
        sqlite3_result_value(ctx, argv[0]);
}

bool run(sqlite3 *db, const std::string &sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string quoted(const char *name)
{
    std::string q = "\"";
    for (const char *p = name; *p; p++)
        q += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    return q + "\"";
}

// The store copied into a new in-memory database, table by table under
// one read transaction (a consistent copy while the recorder runs),
// records packed, with small pages and no free ones; nullptr on failure.
sqlite3 *compact_copy(const std::string &store_file)
{
    sqlite3 *mem = nullptr;
    if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(mem);
        return nullptr;
    }
    sqlite3_busy_timeout(mem, kBusyTimeoutMs);
    sqlite3_create_function(mem, "qx_pack", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sql_pack, nullptr,
                            nullptr);
    std::string uri = "file:";
    for (char c : store_file)
        uri += c == '?' ? std::string("%3f") : c == '#' ? std::string("%23") : c == '%' ? std::string("%25")
                                                                          : std::string(1, c);
    uri += "?mode=ro";
    sqlite3_stmt *st = nullptr;
    bool ok = run(mem, "PRAGMA page_size = 1024") && sqlite3_prepare_v2(mem, "ATTACH ? AS src", -1, &st, nullptr) ==
                                                         SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    st = nullptr;
    ok = ok && run(mem, "BEGIN");
    // Tables first (their rows, records packed), then the other objects.
    ok = ok && sqlite3_prepare_v2(mem,
                                  "SELECT name, sql, type = 'table' FROM src.sqlite_master WHERE sql IS NOT NULL "
                                  "AND name NOT LIKE 'sqlite_%' ORDER BY type = 'table' DESC, rowid",
                                  -1, &st, nullptr) == SQLITE_OK;
    int objects = 0;
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        objects++;
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        ok = run(mem, reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        if (!ok || !sqlite3_column_int(st, 2))
            continue;
        // Record tables (key, data) get their blobs packed; others as they are.
        bool records = false;
        sqlite3_stmt *probe = nullptr;
        if (sqlite3_prepare_v2(mem, "SELECT 1 FROM src.qxdb_kinds WHERE name = ?", -1, &probe, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(probe, 1, name, -1, SQLITE_STATIC);
            records = sqlite3_step(probe) == SQLITE_ROW;
        }
        sqlite3_finalize(probe);
        std::string q = quoted(name);
        ok = records ? run(mem, "INSERT INTO main." + q + " (key, data) SELECT key, qx_pack(data) FROM src." + q)
                     : run(mem, "INSERT INTO main." + q + " SELECT * FROM src." + q);
    }
    sqlite3_finalize(st);
    st = nullptr;
    ok = ok && objects > 0;
    int version = 0;
    if (ok && sqlite3_prepare_v2(mem, "PRAGMA src.user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    char pragma[64];
    snprintf(pragma, sizeof pragma, "PRAGMA main.user_version = %d", version);
    ok = ok && run(mem, pragma) && run(mem, "COMMIT") &&
         run(mem, "DETACH src");
    if (!ok) {
        sqlite3_close(mem);
        return nullptr;
    }
    return mem;
}

int do_export(const char *dir)
{
    if (!dir || dir[0] != '/')
        return fail("export directory must be an absolute path");
    std::string store_file = nvr_path(kStorePath);
    if (access(store_file.c_str(), R_OK) != 0)
        return fail("cannot open the config store");
    sqlite3 *mem = compact_copy(store_file);
    sqlite3_int64 size = 0;
    unsigned char *image = mem ? sqlite3_serialize(mem, "main", &size, 0) : nullptr;
    sqlite3_close(mem);
    if (!image || size <= 0 || static_cast<uint64_t>(size) > kMaxPayload) {
        sqlite3_free(image);
        return fail("cannot read the config store");
    }

    size_t bound = ZSTD_compressBound(static_cast<size_t>(size));
    std::vector<unsigned char> file(kHeaderSize + bound);
    size_t packed = ZSTD_compress(&file[kHeaderSize], bound, image, static_cast<size_t>(size), kExportLevel);
    sqlite3_free(image);
    if (ZSTD_isError(packed))
        return fail("cannot compress the export");
    file.resize(kHeaderSize + packed);
    memcpy(file.data(), kMagic, sizeof kMagic);
    put32(&file[8], kVersion);
    put32(&file[12], static_cast<uint32_t>(packed));
    put32(&file[16], crc32(&file[kHeaderSize], packed));
    put32(&file[20], static_cast<uint32_t>(size));

    std::string device = std::string(dir) + (dir[strlen(dir) - 1] == '/' ? "" : "/") + kExportName;
    if (!write_all(nvr_path(device.c_str()), file.data(), file.size()))
        return fail("cannot write the export file");
    if (!write_all(nvr_path(kPointerPath), device.data(), device.size()))
        return fail("cannot write /tmp/.export_down_file");
    printf("%s\n", device.c_str());
    return 0;
}

// A certificate file: accepted when OpenSSL reads a certificate from it.
int check_certificate(const std::string &file)
{
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return fail("cannot read the file");
    X509 *cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!cert)
        return fail("no certificate in the PEM file");
    X509_free(cert);
    return 0;
}

bool is_pem(const std::vector<unsigned char> &file)
{
    std::string head(file.begin(), file.begin() + static_cast<long>(std::min<size_t>(file.size(), 4096)));
    return head.find(kPemStart) != std::string::npos;
}

int do_import(const char *path)
{
    if (!path || !*path)
        return fail("no file given");
    std::vector<unsigned char> file;
    if (!read_all(nvr_path(path), &file))
        return fail("cannot read the file");
    if (file.size() >= sizeof kMagic && memcmp(file.data(), kMagic, sizeof kMagic) != 0 && is_pem(file))
        return check_certificate(nvr_path(path));
    if (file.size() < kHeaderSize || memcmp(file.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a configuration export");
    uint32_t version = get32(&file[8]);
    uint32_t payload = get32(&file[12]);
    uint32_t size = version == kVersionRaw ? payload : get32(&file[20]);
    if ((version != kVersionRaw && version != kVersion) || payload == 0 || payload > kMaxPayload ||
        file.size() != kHeaderSize + payload || (version == kVersionRaw && get32(&file[20]) != 0) || size == 0 ||
        size > kMaxPayload)
        return fail("configuration export of another format or cut short");
    if (crc32(&file[kHeaderSize], payload) != get32(&file[16]))
        return fail("configuration export damaged (checksum)");

    // The file's database, in memory, checked before anything is replaced.
    sqlite3 *mem = nullptr;
    sqlite3_open(":memory:", &mem);
    unsigned char *copy = mem ? static_cast<unsigned char *>(sqlite3_malloc64(size)) : nullptr;
    if (!copy) {
        sqlite3_close(mem);
        return fail("out of memory");
    }
    if (version == kVersionRaw) {
        memcpy(copy, &file[kHeaderSize], size);
    } else {
        unsigned long long content = ZSTD_getFrameContentSize(&file[kHeaderSize], payload);
        size_t got = content == size ? ZSTD_decompress(copy, size, &file[kHeaderSize], payload) : 0;
        if (content != size || ZSTD_isError(got) || got != size) {
            sqlite3_free(copy);
            sqlite3_close(mem);
            return fail("configuration export damaged (data)");
        }
    }
    bool ok = sqlite3_deserialize(mem, "main", copy, size, size,
                                  SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(mem, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_ROW && strcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    st = nullptr;
    ok = ok && sqlite3_prepare_v2(mem, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'qxdb_kinds'",
                                  -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!ok) {
        sqlite3_close(mem);
        return fail("the export holds no config store");
    }

    sqlite3 *store = nullptr;
    if (sqlite3_open_v2(nvr_path(kStorePath).c_str(), &store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(store);
        sqlite3_close(mem);
        return fail("cannot open the config store");
    }
    sqlite3_busy_timeout(store, kBusyTimeoutMs);
    ok = copy_db(mem, store);
    sqlite3_close(store);
    sqlite3_close(mem);
    return ok ? 0 : fail("cannot write the config store");
}

int usage()
{
    fprintf(stderr, "usage: qxprofile -e DIR | qxprofile -i FILE\n");
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return usage();
    qxdb::io_watch_install();
    if (strcmp(argv[1], "-e") == 0)
        return do_export(argv[2]);
    if (strcmp(argv[1], "-i") == 0)
        return do_import(argv[2]);
    return usage();
}
