/*
 * Percent-encodes and decodes text into caller buffers, always NUL-terminating them and never
 * writing past out_size.
 */
#include "web_utils/url_codec.h"

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void get_url_encode(const char *in, char *out, size_t out_size)
{
    if (!out || out_size == 0)
        return;
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(in ? in : ""); *p; p++) {
        bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                     strchr("-_.~", *p);
        size_t need = plain ? 1 : 3;
        // An escape is written whole or not at all: with out_size 4, "a b" gives "a", because
        // "%20" would leave no room for the NUL.
        if (n + need >= out_size)
            break;
        if (plain) {
            out[n++] = static_cast<char>(*p);
        } else {
            out[n++] = '%';
            out[n++] = kHex[*p >> 4];
            out[n++] = kHex[*p & 15];
        }
    }
    out[n] = '\0';
}

void get_url_decode(const char *in, char *out, size_t out_size)
{
    if (!out || out_size == 0)
        return;
    size_t n = 0;
    for (const char *p = in ? in : ""; *p && n + 1 < out_size; p++) {
        char c = *p;
        // A % not followed by two hex digits is copied as itself, so "%4G" stays "%4G"; the
        // short-circuit also leaves p[2] unread when p[1] is the NUL.
        if (c == '%' && hex_value(p[1]) >= 0 && hex_value(p[2]) >= 0) {
            c = static_cast<char>(hex_value(p[1]) << 4 | hex_value(p[2]));
            p += 2;
            if (c == '\0')
                break;
        }
        out[n++] = c;
    }
    out[n] = '\0';
}
