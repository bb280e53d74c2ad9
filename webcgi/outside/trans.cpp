/*
 * Keeps one language file in a heap buffer (g_text, g_size) and answers each key lookup by
 * scanning its lines from the top. trans_init frees any open text, checks the language name, loads
 * that file and falls back to the default language; trans_get_value reads the shared buffer;
 * trans_deinit frees it.
 */
#include "outside/trans.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nvr_root.h"

namespace {

char *g_text = nullptr;   // the whole file, NUL-terminated
size_t g_size = 0;

bool safe_lang(const char *lang)
{
    if (!lang || !*lang || strlen(lang) > 31)
        return false;
    for (const char *p = lang; *p; p++)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' ||
              *p == '_'))
            return false;
    return true;
}

bool load(const char *lang)
{
    // Room for TRANS_DIR, a slash, a name of up to 31 characters and ".txt", about 50 bytes.
    char dev[96];
    snprintf(dev, sizeof dev, "%s/%s.txt", TRANS_DIR, lang);
    FILE *f = fopen(nvr_path(dev).c_str(), "rb");
    if (!f)
        return false;
    size_t cap = 0, len = 0;
    char *buf = nullptr;
    for (;;) {
        // Grows whenever fewer than 4097 bytes are free, so each 4096-byte read plus the closing
        // NUL always fits; capacity runs 16384, 32768 and so on.
        if (len + 4096 + 1 > cap) {
            size_t ncap = cap ? cap * 2 : 16384;
            char *n = static_cast<char *>(realloc(buf, ncap));
            if (!n) {
                free(buf);
                fclose(f);
                return false;
            }
            buf = n;
            cap = ncap;
        }
        size_t got = fread(buf + len, 1, 4096, f);
        len += got;
        // A short read, whether end of file or an error, ends the loop.
        if (got < 4096)
            break;
    }
    fclose(f);
    buf[len] = '\0';
    g_text = buf;
    g_size = len;
    return true;
}

// Copies at most size-1 bytes, never ending inside a UTF-8 sequence.
void copy_cut(char *buf, int size, const char *text, size_t len)
{
    size_t room = static_cast<size_t>(size) - 1;
    if (len > room) {
        len = room;
        // text[len] is the first byte left out; if it continues a sequence, the cut backs up, e.g.
        // size 5 and "abc" plus a two-byte character gives len 4, then 3, copying "abc".
        while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80)
            len--;
    }
    memcpy(buf, text, len);
    buf[len] = '\0';
}

} // namespace

int trans_init(const char *lang)
{
    trans_deinit();
    if (safe_lang(lang) && load(lang))
        return 0;
    return load(TRANS_DEFAULT_LANG) ? 0 : -1;
}

int trans_get_value(int key, char *buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    buf[0] = '\0';
    if (!g_text)
        return -1;
    const char *p = g_text;
    const char *end = g_text + g_size;
    while (p < end) {
        const char *eol = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol)
            eol = end;
        const char *line = p;
        p = eol + 1;
        if (line == eol || *line == '#')
            continue;
        char *after = nullptr;
        long k = strtol(line, &after, 10);
        // strtol may skip whitespace, newlines included, and read a number from a later line;
        // after >= eol rejects that.
        if (after == line || after >= eol || *after != '=' || k != key)
            continue;
        const char *text = after + 1;
        size_t len = static_cast<size_t>(eol - text);
        // Drops the carriage return of CRLF line ends.
        if (len > 0 && text[len - 1] == '\r')
            len--;
        copy_cut(buf, size, text, len);
        return 0;
    }
    return -1;
}

void trans_deinit()
{
    free(g_text);
    g_text = nullptr;
    g_size = 0;
}
