/*
 * Base64 and AES helpers for the system pages. The URL-safe encoder and decoder work directly over
 * one 64-character alphabet. Plain Base64 decoding and AES-256-CBC decryption go through the EVP
 * calls of the crypto_lib() table, which each create a context, run it and free it before
 * returning. Each function returns a length, or -1.
 */
#include "system/sys_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>


#include "outside/crypto_lib.h"
#include "web_utils/file_utils.h"

namespace {

const char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int url_value(char c)
{
    // The NUL test matters because strchr would find the alphabet's terminator and give 64. NUL
    // and every character outside the alphabet, '=' included, map to -1.
    const char *p = c ? strchr(kUrlAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kUrlAlphabet) : -1;
}

} // namespace

int base64EncodeUrl(const unsigned char *in, int len, char *out, int out_size)
{
    if (!out || out_size <= 0)
        return -1;
    // Cleared before the input checks, so every later -1 leaves out as an empty string.
    out[0] = '\0';
    if (len < 0 || (len > 0 && !in))
        return -1;
    // Four characters for each started group of three bytes. For example, len 4 gives (6 / 3) * 4
    // = 8, so out_size must be at least 9.
    long need = (static_cast<long>(len) + 2) / 3 * 4;
    if (need + 1 > out_size)
        return -1;
    int n = 0;
    for (int i = 0; i < len; i += 3) {
        uint32_t v = static_cast<uint32_t>(in[i]) << 16;
        if (i + 1 < len)
            v |= static_cast<uint32_t>(in[i + 1]) << 8;
        if (i + 2 < len)
            v |= in[i + 2];
        out[n++] = kUrlAlphabet[v >> 18 & 63];
        out[n++] = kUrlAlphabet[v >> 12 & 63];
        // A last group of one byte 0xFF gives v = 0xFF0000, indices 63 and 48 ("_w"), and then
        // "==".
        out[n++] = i + 1 < len ? kUrlAlphabet[v >> 6 & 63] : '=';
        out[n++] = i + 2 < len ? kUrlAlphabet[v & 63] : '=';
    }
    out[n] = '\0';
    return n;
}

int base64DecodeUrl(const char *in, unsigned char *out, int out_size)
{
    if (!in || !out || out_size < 0)
        return -1;
    size_t len = strlen(in);
    while (len > 0 && in[len - 1] == '=')
        len--;
    // A length of 4k+1 cannot come from whole bytes, and more than two trailing '=' are rejected
    // as padding.
    if (len % 4 == 1 || strlen(in) - len > 2)
        return -1;
    int n = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < len; i++) {
        int v = url_value(in[i]);
        if (v < 0)
            return -1;
        // Only 24 bits are kept, and a byte is emitted whenever at least 8 bits are pending. For
        // "_w": 63, then 0xFF0 with 12 bits, so 0xFF is written and 4 bits stay over.
        acc = (acc << 6 | static_cast<uint32_t>(v)) & 0xffffff;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            if (n >= out_size)
                return -1;
            out[n++] = static_cast<unsigned char>(acc >> bits & 0xff);
        }
    }
    return n;
}

int qx_base64_decode(const char *in, int len, unsigned char *out, int out_size)
{
    const CryptoLib *c = crypto_lib();
    if (!c || !in || !out || len < 0 || out_size < len / 4 * 3 + 3)
        return -1;
    EVP_ENCODE_CTX *ctx = c->EVP_ENCODE_CTX_new();
    if (!ctx)
        return -1;
    c->EVP_DecodeInit(ctx);
    int n = 0, tail = 0;
    int rc = c->EVP_DecodeUpdate(ctx, out, &n, reinterpret_cast<const unsigned char *>(in), len);
    bool ok = rc >= 0 && c->EVP_DecodeFinal(ctx, out + n, &tail) == 1;
    c->EVP_ENCODE_CTX_free(ctx);
    return ok ? n + tail : -1;
}

int aesDecryWeb(const unsigned char *in, const char *key, unsigned char *out, int inlen)
{
    const int kIv = 16;
    const CryptoLib *c = crypto_lib();
    // The key needs 32 characters before any NUL. The input needs the 16-byte IV plus at least one
    // whole 16-byte block.
    if (!c || !in || !key || !out || strnlen(key, 32) < 32 || inlen < 2 * kIv || (inlen - kIv) % 16 != 0)
        return -1;
    EVP_CIPHER_CTX *ctx = c->EVP_CIPHER_CTX_new();
    if (!ctx)
        return -1;
    int n = 0, tail = 0;
    bool ok = c->EVP_DecryptInit_ex(ctx, c->EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key),
                                    in) == 1 &&
              c->EVP_DecryptUpdate(ctx, out, &n, in + kIv, inlen - kIv) == 1 &&
              c->EVP_DecryptFinal_ex(ctx, out + n, &tail) == 1;
    c->EVP_CIPHER_CTX_free(ctx);
    return ok ? n + tail : -1;
}
