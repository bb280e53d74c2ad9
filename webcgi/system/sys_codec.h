// Codings and file checks of the system pages: Base64 (plain and URL-safe),
// percent coding of paths, the customisation package cipher, a command's
// first output line, and the one test for "a file directly under /tmp".
#pragma once

#include <cstddef>
#include <cstdint>

#include "web_utils/safe_file.h"

// URL-safe Base64 ("-" and "_" for "+" and "/", "=" padding kept). The
// encoded text and its NUL must fit into out_size; returns its length, or
// -1 (out is then "").
int base64EncodeUrl(const unsigned char *in, int len, char *out, int out_size);
// Decodes URL-safe Base64, padded or not. Returns the number of bytes, or
// -1 for a text that is not URL-safe Base64 or does not fit.
int base64DecodeUrl(const char *in, unsigned char *out, int out_size);

// Plain Base64 with line breaks allowed. Returns the number of bytes, or -1.
int qx_base64_decode(const char *in, int len, unsigned char *out, int out_size);

// Customisation packages: AES-256-CBC with the 32 key characters as the
// key, the first 16 bytes of the input as the IV, PKCS#7 padding. out has
// room for inlen bytes. Returns the plain length, or -1.
int aesDecryWeb(const unsigned char *in, const char *key, unsigned char *out, int inlen);

// The name of a file directly under "/tmp", or nullptr: the safe-file
// layer's test, under the name these pages have always used.
inline const char *tmp_file_name(const char *device_path)
{
    return safe_tmp_name(device_path);
}
