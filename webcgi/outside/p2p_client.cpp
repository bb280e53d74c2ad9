// P2P client: the device key and the block transfer of the link test.
#include "outside/p2p_client.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "nvr_root.h"
#include "outside/crypto_lib.h"

namespace {

constexpr int kKeyBits = 2048;
// PKCS #1 v1.5 padding takes 11 bytes of every sealed piece.
constexpr int kPadding = 11;

EVP_PKEY *g_key = nullptr;

EVP_PKEY *load_key(const CryptoLib *c, const std::string &file)
{
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return nullptr;
    EVP_PKEY *key = c->PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (key && (!c->EVP_PKEY_is_a(key, "RSA") || c->EVP_PKEY_get_size(key) <= kPadding)) {
        c->EVP_PKEY_free(key);
        key = nullptr;
    }
    return key;
}

// Writes the key beside the file and renames it into place, readable by
// the owner only, so that no reader ever sees half a key.
bool save_key(const CryptoLib *c, EVP_PKEY *key, const std::string &file)
{
    // The work name is made afresh: a link left under it is removed, never
    // written through.
    std::string tmp = file + ".tmp";
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    bool ok = c->PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool write_all(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Each piece transformed with the private key, one key size out per piece.
bool seal(const unsigned char *data, int size, std::vector<unsigned char> *out)
{
    const CryptoLib *c = crypto_lib();    // loaded: there is a key
    int k = c->EVP_PKEY_get_size(g_key);
    int piece = k - kPadding;
    EVP_PKEY_CTX *ctx = c->EVP_PKEY_CTX_new(g_key, nullptr);
    bool ok = ctx && c->EVP_PKEY_sign_init(ctx) == 1 && c->EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
    for (int off = 0; ok && off < size; off += piece) {
        size_t len = static_cast<size_t>(size - off < piece ? size - off : piece);
        size_t at = out->size();
        size_t sig = static_cast<size_t>(k);
        out->resize(at + sig);
        ok = c->EVP_PKEY_sign(ctx, out->data() + at, &sig, data + off, len) == 1 && sig == static_cast<size_t>(k);
    }
    c->EVP_PKEY_CTX_free(ctx);
    return ok;
}

} // namespace

int p2p_create_keyfile(const char *path)
{
    const CryptoLib *c = crypto_lib();
    if (!c || !path || !*path)
        return -1;
    std::string file = nvr_path(path);
    EVP_PKEY *key = load_key(c, file);
    if (key) {
        c->EVP_PKEY_free(key);
        return 0;
    }
    key = c->EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kKeyBits));
    bool ok = key && save_key(c, key, file);
    c->EVP_PKEY_free(key);
    return ok ? 0 : -1;
}

int p2p_cli_switch_keyfile(const char *path)
{
    const CryptoLib *c = crypto_lib();
    if (!c)
        return -1;
    c->EVP_PKEY_free(g_key);
    g_key = path && *path ? load_key(c, nvr_path(path)) : nullptr;
    return g_key ? 0 : -1;
}

int rsa_cal_ensize(int size)
{
    if (!g_key || size < 0)
        return -1;
    int k = crypto_lib()->EVP_PKEY_get_size(g_key);    // loaded: there is a key
    int piece = k - kPadding;
    return (size + piece - 1) / piece * k;
}

int p2p_send(int fd, const void *data, int size, int seal_it)
{
    if (fd < 0 || size < 0 || (size > 0 && !data))
        return -1;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    if (!seal_it)
        return write_all(fd, p, static_cast<size_t>(size)) ? size : -1;
    std::vector<unsigned char> sealed;
    if (!g_key || !seal(p, size, &sealed) || !write_all(fd, sealed.data(), sealed.size()))
        return -1;
    return static_cast<int>(sealed.size());
}

int p2p_recv(int fd, void *buf, int size)
{
    if (fd < 0 || size < 0 || (size > 0 && !buf))
        return -1;
    unsigned char *p = static_cast<unsigned char *>(buf);
    int got = 0;
    while (got < size) {
        ssize_t r = recv(fd, p + got, static_cast<size_t>(size - got), 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        got += static_cast<int>(r);
    }
    return size;
}
