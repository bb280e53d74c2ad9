/*
 * Checks and creates Ed25519 signatures of upgrade images. upfw_keys_load reads every file in the
 * key folder into a keyring. judge reads the header's signature block, finds installed keys with
 * the same id, hashes the whole image with SHA-256 (the block itself read as zeros) and verifies.
 * upfw_check_signature turns the verdict into accept or refuse. It caches the last accepted file
 * in g_checked by device, inode, size, times and key ids, so later checks in the same run skip the
 * hash; upfw_sig_forget clears that cache. UPFW_sign_img computes the same digest and writes
 * magic, key id and signature into the header's block.
 */
#include "upfw_sig.h"

#include "nvr_io.h"
#include "nvr_root.h"
#include "upfw_crypto.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// KEY_FILE_MAX caps the size of a key file in bytes; DIGEST_PIECE is the read size used while
// hashing.
enum { KEY_FILE_MAX = 65536, DIGEST_PIECE = 65536 };

// A zero length counts as all zero.
bool all_zero(const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i])
            return false;
    return true;
}

// Opens a key file for reading: a regular file of sane size only (a FIFO or
// a device dropped into the folder must not hang or feed the parser).
FILE *open_key_file(const char *host, const char **why)
{
    // O_NONBLOCK lets open return at once on a FIFO with no writer; the fstat test below then
    // rejects it.
    int fd = open(host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > KEY_FILE_MAX) {
        *why = "not a key file";
        close(fd);
        return nullptr;
    }
    // On success the FILE owns fd; on failure fd is closed here and why is set.
    FILE *f = fdopen(fd, "r");
    if (!f) {
        *why = strerror(errno);
        close(fd);
    }
    return f;
}

// Raw public key and key id of an Ed25519 key (public or private).
bool key_identity(const UpfwCrypto *c, EVP_PKEY *k, uint8_t *raw, uint8_t *id)
{
    // n is in and out: the call must report exactly UPFW_RAW_KEY_SIZE bytes.
    size_t n = UPFW_RAW_KEY_SIZE;
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    if (c->EVP_PKEY_is_a(k, "ED25519") != 1 || c->EVP_PKEY_get_raw_public_key(k, raw, &n) != 1 ||
        n != UPFW_RAW_KEY_SIZE || c->EVP_Digest(raw, n, md, &mdlen, c->EVP_sha256(), nullptr) != 1 ||
        mdlen != UPFW_DIGEST_SIZE)
        return false;
    // The key id is the first UPFW_KEY_ID_SIZE bytes of the SHA-256 of the raw public key. Signer
    // and checker both derive it this way, so the block's key_id selects the matching key.
    memcpy(id, md, UPFW_KEY_ID_SIZE);
    return true;
}

// The file is opened through nvr_path but stored as given, for messages. On success key owns pkey,
// which the keyring's destructor frees.
bool load_public_key(const UpfwCrypto *c, const std::string &file, upfw_key *key, const char **why)
{
    FILE *f = open_key_file(nvr_path(file.c_str()).c_str(), why);
    if (!f)
        return false;
    EVP_PKEY *k = c->PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!k || !key_identity(c, k, key->raw, key->id)) {
        *why = "not an Ed25519 public key in PEM form";
        if (k)
            c->EVP_PKEY_free(k);
        return false;
    }
    key->file = file;
    key->pkey = k;
    return true;
}

// The signature covers the 32-byte image digest, which Ed25519 treats as the message, not the
// image itself. EVP_MD_CTX_free does nothing with a null context.
bool verify(const UpfwCrypto *c, const upfw_key &key, const upfw_sig_block &b, const uint8_t *digest)
{
    EVP_MD_CTX *ctx = c->EVP_MD_CTX_new();
    bool ok = ctx && c->EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(key.pkey)) == 1 &&
              c->EVP_DigestVerify(ctx, b.sig, sizeof b.sig, digest, UPFW_DIGEST_SIZE) == 1;
    c->EVP_MD_CTX_free(ctx);
    return ok;
}

// What the installed keys say about the image open on fd.
enum verdict {
    V_ACCEPTED_NO_KEYS, V_VERIFIED, V_NO_USABLE_KEY, V_UNSIGNED, V_DAMAGED, V_UNKNOWN_KEY, V_BAD_SIGNATURE,
    V_READ_ERROR,
};

// The order of tests sets the verdict: a failed key load refuses before an empty keyring can
// accept, and only then are unsigned and damaged blocks told apart.
verdict judge(int fd, const upfw_header *hdr, const upfw_keyring &ring, int load_rc, const upfw_key **by)
{
    upfw_sig_block b;
    upfw_sig_state state = upfw_sig_read(hdr, sizeof *hdr, &b);
    if (load_rc != 0)
        return V_NO_USABLE_KEY;
    if (ring.keys.empty())
        return V_ACCEPTED_NO_KEYS;
    if (state == UPFW_SIG_UNSIGNED)
        return V_UNSIGNED;
    if (state == UPFW_SIG_DAMAGED)
        return V_DAMAGED;
    const UpfwCrypto *c = upfw_crypto();
    uint8_t digest[UPFW_DIGEST_SIZE];
    bool known = false, digested = false;
    // The same key may be installed under two names: any match will do.
    for (const upfw_key &k : ring.keys) {
        if (memcmp(k.id, b.key_id, sizeof b.key_id) != 0)
            continue;
        known = true;
        if (!digested) {
            // The image is hashed only once, and only when some installed key's id matches, so an
            // image signed by an unknown key is not read past its header.
            if (upfw_image_digest(fd, digest) != 0)
                return V_READ_ERROR;
            digested = true;
        }
        if (c && verify(c, k, b, digest)) {
            *by = &k;
            return V_VERIFIED;
        }
    }
    return known ? V_BAD_SIGNATURE : V_UNKNOWN_KEY;
}

// The last image that passed, and the keys it passed with, so that the
// checks of one run (command line, extraction, update) read a large image
// once and say "no keys installed" once. Any change to the file changes its
// size or times.
struct checked_file {
    bool valid;
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime, ctime;
    // Concatenated ids of the keyring at check time, so installing or removing a key makes the
    // cached result stale.
    std::string keys;
};
checked_file g_checked = {};

// Ids follow keyring order, which follows the sorted file names, so the same folder always gives
// the same string.
std::string key_ids(const upfw_keyring &ring)
{
    std::string ids;
    for (const upfw_key &k : ring.keys)
        ids.append(reinterpret_cast<const char *>(k.id), sizeof k.id);
    return ids;
}

bool same_file(const struct stat &st, const std::string &keys)
{
    return g_checked.valid && g_checked.dev == st.st_dev && g_checked.ino == st.st_ino &&
           g_checked.size == st.st_size && g_checked.mtime.tv_sec == st.st_mtim.tv_sec &&
           g_checked.mtime.tv_nsec == st.st_mtim.tv_nsec && g_checked.ctime.tv_sec == st.st_ctim.tv_sec &&
           g_checked.ctime.tv_nsec == st.st_ctim.tv_nsec && g_checked.keys == keys;
}

void remember(const struct stat &st, const std::string &keys)
{
    g_checked = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, keys};
}

} // namespace

// Each loaded key's pkey is freed here; keys that failed to load never entered the ring.
upfw_keyring::~upfw_keyring()
{
    const UpfwCrypto *c = upfw_crypto();
    for (upfw_key &k : keys)
        if (c && k.pkey)
            c->EVP_PKEY_free(static_cast<EVP_PKEY *>(k.pkey));
}

// out is zeroed first, so a short header yields zeros in key_id. A block of all zeros is unsigned;
// a wrong magic or non-zero reserved bytes make it damaged.
upfw_sig_state upfw_sig_read(const void *header, size_t len, upfw_sig_block *out)
{
    memset(out, 0, sizeof *out);
    if (!header || len < UPFW_SIG_OFFSET + sizeof *out)
        return UPFW_SIG_DAMAGED;
    memcpy(out, static_cast<const uint8_t *>(header) + UPFW_SIG_OFFSET, sizeof *out);
    if (all_zero(out, sizeof *out))
        return UPFW_SIG_UNSIGNED;
    if (memcmp(out->magic, UPFW_SIG_MAGIC, sizeof out->magic) != 0 || !all_zero(out->zero, sizeof out->zero))
        return UPFW_SIG_DAMAGED;
    return UPFW_SIG_SIGNED;
}

// Two lowercase hex digits per byte. Each snprintf writes two digits plus a NUL, and the last NUL
// ends the string.
std::string upfw_key_id_text(const uint8_t *id)
{
    char t[2 * UPFW_KEY_ID_SIZE + 1];
    for (int i = 0; i < UPFW_KEY_ID_SIZE; i++)
        snprintf(t + 2 * i, 3, "%02x", id[i]);
    return t;
}

// A missing folder or an empty one gives 0 with an empty ring, meaning no keys. Any other folder
// error, or files present without the crypto library, gives -1. A single unreadable key is
// reported and skipped as long as another loads.
int upfw_keys_load(upfw_keyring *ring)
{
    std::string dir = nvr_path(UPFW_KEYS_DIR);
    DIR *d = opendir(dir.c_str());
    if (!d) {
        if (errno == ENOENT)
            return 0;
        fprintf(stderr, "cannot read key folder %s: %s\n", UPFW_KEYS_DIR, strerror(errno));
        return -1;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    if (names.empty())
        return 0;
    // Sorting makes the load order, and so the key_ids string, independent of directory order.
    std::sort(names.begin(), names.end());

    const UpfwCrypto *c = upfw_crypto();
    if (!c) {
        fprintf(stderr, "cannot check image signatures: %s not found\n", upfw_crypto_name());
        return -1;
    }
    for (const std::string &n : names) {
        std::string file = std::string(UPFW_KEYS_DIR) + "/" + n;
        upfw_key k = {};
        const char *why = "";
        if (load_public_key(c, file, &k, &why))
            ring->keys.push_back(k);
        else
            fprintf(stderr, "cannot read key %s: %s\n", file.c_str(), why);
    }
    if (ring->keys.empty()) {
        // Someone meant to install a key: refusing everything is safer than
        // taking any image.
        fprintf(stderr, "no readable key in %s: every image is refused\n", UPFW_KEYS_DIR);
        return -1;
    }
    return 0;
}

// Hashes the file from offset 0 to end of file in DIGEST_PIECE reads, with bytes lo up to hi
// cleared in every piece that overlaps them. A piece starting at or after hi gives a >= b and
// nothing is cleared. Writing the block therefore does not change the digest.
int upfw_image_digest(int fd, uint8_t *digest)
{
    const UpfwCrypto *c = upfw_crypto();
    if (!c)
        return -1;
    EVP_MD_CTX *ctx = c->EVP_MD_CTX_new();
    if (!ctx || c->EVP_DigestInit_ex(ctx, c->EVP_sha256(), nullptr) != 1) {
        c->EVP_MD_CTX_free(ctx);
        return -1;
    }
    std::vector<uint8_t> buf(DIGEST_PIECE);
    const off_t lo = UPFW_SIG_OFFSET, hi = UPFW_SIG_OFFSET + (off_t)sizeof(upfw_sig_block);
    int rc = 0;
    for (off_t off = 0;;) {
        ssize_t n = io_pread_upto(fd, buf.data(), buf.size(), off);
        if (n < 0) {
            rc = -1;
            break;
        }
        if (n == 0)
            break;
        // The block itself is read as zeros.
        off_t a = std::max(off, lo), b = std::min(off + (off_t)n, hi);
        if (a < b)
            memset(buf.data() + (a - off), 0, (size_t)(b - a));
        if (c->EVP_DigestUpdate(ctx, buf.data(), (size_t)n) != 1) {
            rc = -1;
            break;
        }
        off += n;
    }
    unsigned int len = 0;
    if (rc == 0 && (c->EVP_DigestFinal_ex(ctx, digest, &len) != 1 || len != UPFW_DIGEST_SIZE))
        rc = -1;
    c->EVP_MD_CTX_free(ctx);
    return rc;
}

void upfw_sig_forget() { g_checked = checked_file(); }

// Returns 0 to accept the image at path, or -1 after printing why it was refused.
int upfw_check_signature(const char *path)
{
    upfw_keyring ring;
    int load_rc = upfw_keys_load(&ring);
    std::string ids = key_ids(ring);
    struct stat st;
    if (load_rc == 0 && ring.keys.empty()) {
        // No keys: as before. An image that cannot be read fails later, in
        // the step that reads it, with the message it always had.
        char host[4096];
        upfw_host_path(host, sizeof host, path);
        int fd = open(host, O_RDONLY | O_CLOEXEC);
        upfw_header hdr;
        upfw_sig_block b;
        // The notice is printed only when this file was not already noted, and the image is
        // accepted either way.
        if (fd >= 0 && fstat(fd, &st) == 0 && !same_file(st, ids) &&
            io_pread_upto(fd, &hdr, sizeof hdr, 0) == (ssize_t)sizeof hdr) {
            if (upfw_sig_read(&hdr, sizeof hdr, &b) == UPFW_SIG_SIGNED)
                fprintf(stderr, "signature of key %s not checked: no keys installed\n",
                        upfw_key_id_text(b.key_id).c_str());
            else
                fprintf(stderr, "unsigned image accepted: no keys installed\n");
            remember(st, ids);
        }
        if (fd >= 0)
            close(fd);
        return 0;
    }

    upfw_header hdr;
    int fd = upfw_read_header(path, &hdr);
    if (fd < 0) {
        fprintf(stderr, "signature check failed: %s refused\n", path);
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        close(fd);
        fprintf(stderr, "signature check failed: %s refused\n", path);
        return -1;
    }
    // A cached pass is trusted only when the keys loaded and their ids match those of the earlier
    // check.
    if (load_rc == 0 && same_file(st, ids)) {
        close(fd);
        return 0;
    }
    const upfw_key *by = nullptr;
    verdict v = judge(fd, &hdr, ring, load_rc, &by);
    close(fd);
    upfw_sig_block b;
    // The block is read again only to print its key id; a block that is not signed gives zeros.
    upfw_sig_read(&hdr, sizeof hdr, &b);
    std::string id = upfw_key_id_text(b.key_id);
    switch (v) {
    case V_ACCEPTED_NO_KEYS: break; // handled above
    case V_VERIFIED:
        printf("image %s: signature of key %s verified (%s)\n", path, id.c_str(), by->file.c_str());
        fflush(stdout);
        break;
    case V_NO_USABLE_KEY: break; // the key loader said why
    case V_UNSIGNED: fprintf(stderr, "image %s is not signed\n", path); break;
    case V_DAMAGED: fprintf(stderr, "image %s has a damaged signature block\n", path); break;
    case V_UNKNOWN_KEY:
        fprintf(stderr, "image %s is signed by key %s, which is not installed\n", path, id.c_str());
        break;
    case V_BAD_SIGNATURE:
        fprintf(stderr, "image %s: signature of key %s does not verify\n", path, id.c_str());
        break;
    case V_READ_ERROR: fprintf(stderr, "image %s: read error while checking its signature\n", path); break;
    }
    if (v != V_VERIFIED) {
        fprintf(stderr, "signature check failed: %s refused\n", path);
        return -1;
    }
    // Only verified images are remembered, so a refused image is judged again on the next call.
    remember(st, ids);
    return 0;
}

// Prints the block's state from hdr, then reopens the image and runs the full check, so the digest
// is read from the file. The cache is neither used nor updated.
void upfw_list_signature(const char *path, const upfw_header *hdr)
{
    upfw_sig_block b;
    upfw_sig_state state = upfw_sig_read(hdr, sizeof *hdr, &b);
    if (state == UPFW_SIG_SIGNED)
        printf("signature = signed by %s\n", upfw_key_id_text(b.key_id).c_str());
    else
        printf("signature = %s\n", state == UPFW_SIG_UNSIGNED ? "unsigned" : "damaged block");
    fflush(stdout);

    upfw_header again;
    int fd = upfw_read_header(path, &again);
    if (fd < 0)
        return;
    upfw_keyring ring;
    int load_rc = upfw_keys_load(&ring);
    const upfw_key *by = nullptr;
    verdict v = judge(fd, &again, ring, load_rc, &by);
    close(fd);
    switch (v) {
    case V_ACCEPTED_NO_KEYS: printf("check   = no keys installed\n"); break;
    case V_VERIFIED: printf("check   = verified with %s\n", by->file.c_str()); break;
    case V_NO_USABLE_KEY: printf("check   = refused: no readable key\n"); break;
    case V_UNSIGNED: printf("check   = refused: unsigned\n"); break;
    case V_DAMAGED: printf("check   = refused: damaged signature block\n"); break;
    case V_UNKNOWN_KEY: printf("check   = refused: key not installed\n"); break;
    case V_BAD_SIGNATURE: printf("check   = refused: signature does not verify\n"); break;
    case V_READ_ERROR: printf("check   = refused: read error\n"); break;
    }
    fflush(stdout);
}

// Returns 0 after the signed block is written and synced, or -1 after printing the reason.
int UPFW_sign_img(const char *path, const char *key_file)
{
    const UpfwCrypto *c = upfw_crypto();
    if (!c) {
        fprintf(stderr, "cannot sign: %s not found\n", upfw_crypto_name());
        return -1;
    }
    const char *why = "";
    FILE *kf = open_key_file(key_file, &why);
    if (!kf) {
        fprintf(stderr, "cannot read key %s: %s\n", key_file, why);
        return -1;
    }
    EVP_PKEY *k = c->PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr);
    fclose(kf);
    uint8_t raw[UPFW_RAW_KEY_SIZE];
    upfw_sig_block b;
    memset(&b, 0, sizeof b);
    // key_identity on the private key yields the id of its public half, the same id a verifier
    // computes from the installed public key.
    if (!k || !key_identity(c, k, raw, b.key_id)) {
        fprintf(stderr, "cannot read key %s: not an Ed25519 private key in PEM form\n", key_file);
        if (k)
            c->EVP_PKEY_free(k);
        return -1;
    }

    int rc = -1;
    char host[4096];
    upfw_host_path(host, sizeof host, path);
    upfw_header hdr;
    int fd = open(host, O_RDWR | O_CLOEXEC);
    struct stat st;
    uint8_t digest[UPFW_DIGEST_SIZE];
    size_t siglen = sizeof b.sig;
    EVP_MD_CTX *ctx = nullptr;
    upfw_sig_block old;
    if (fd < 0) {
        fprintf(stderr, "open %s: %s\n", path, strerror(errno));
    } else if (fstat(fd, &st) != 0 || st.st_size < UPFW_HEADER_SIZE) {
        fprintf(stderr, "Bad size: \"%s\" is no valid image\n", path);
    } else if (io_pread_upto(fd, &hdr, sizeof hdr, 0) != (ssize_t)sizeof hdr) {
        fprintf(stderr, "read output imager\n");
    } else if (upfw_sig_read(&hdr, sizeof hdr, &old) == UPFW_SIG_DAMAGED) {
        // Not ours to overwrite: those bytes are zero in every image we know.
        fprintf(stderr, "%s: bytes %d-%d of the header hold unknown data, not signed\n", path,
                (int)UPFW_SIG_OFFSET, (int)(UPFW_SIG_OFFSET + sizeof old - 1));
    } else if (upfw_image_digest(fd, digest) != 0) {
        fprintf(stderr, "read output imager\n");
    } else if (!(ctx = c->EVP_MD_CTX_new()) ||
               c->EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k) != 1 ||
               c->EVP_DigestSign(ctx, b.sig, &siglen, digest, sizeof digest) != 1 || siglen != sizeof b.sig) {
        fprintf(stderr, "signing %s failed\n", path);
    } else {
        // The magic is set only after signing; the digest ignores the block either way.
        memcpy(b.magic, UPFW_SIG_MAGIC, sizeof b.magic);
        // fsync makes a reported success mean the block reached storage.
        if (pwrite(fd, &b, sizeof b, UPFW_SIG_OFFSET) != (ssize_t)sizeof b || fsync(fd) != 0) {
            fprintf(stderr, "write output imager\n");
        } else {
            printf("image %s signed by key %s\n", path, upfw_key_id_text(b.key_id).c_str());
            fflush(stdout);
            rc = 0;
        }
    }
    // Reached on every path after the key loaded; ctx may still be null here.
    c->EVP_MD_CTX_free(ctx);
    c->EVP_PKEY_free(k);
    // A failed close turns an otherwise successful signing into failure.
    if (fd >= 0 && close(fd) != 0 && rc == 0) {
        fprintf(stderr, "write output imager\n");
        rc = -1;
    }
    return rc;
}
