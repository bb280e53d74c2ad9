// Language files of the web pages: the list of languages ("/1001") and one
// page of a language file ("/json").
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "nvr_root.h"
#include "system/sysinfo.h"
#include "web_utils/file_utils.h"
#include "web_utils/response.h"

namespace {

constexpr char kLockFile[] = "/tmp/cgilockfile";
constexpr char kLanguageDir[] = "/opt/app/www/webfile/json";
constexpr char kLanguageList[] = "/opt/app/www/webfile/json/languages.json";
constexpr char kLanguageListNew[] = "/opt/app/www/webfile/json/languages_bak.json";
constexpr size_t kPageMax = 307199;

// The value of "key=" in a query (at its start or after a "&"), up to the
// next "&", cut to size-1. False when the query does not name it.
bool query_value(const char *query, const char *key, char *out, size_t size)
{
    out[0] = '\0';
    const size_t klen = strlen(key);
    for (const char *p = query; p && *p; p = strchr(p, '&')) {
        if (*p == '&')
            p++;
        if (strncmp(p, key, klen) == 0 && p[klen] == '=') {
            const char *v = p + klen + 1;
            size_t n = strcspn(v, "&");
            if (n >= size)
                n = size - 1;
            memcpy(out, v, n);
            out[n] = '\0';
            return true;
        }
    }
    return false;
}

} // namespace

void on_set_language_list(const char *text)
{
    // An empty list would replace every language with nothing.
    if (!text || !*text)
        return;
    int lock = file_lock(kLockFile);
    if (lock < 0)
        return;
    const std::string fresh = nvr_path(kLanguageListNew);
    bool ok = false;
    FILE *f = fopen(fresh.c_str(), "w");
    if (f) {
        ok = fputs(text, f) >= 0 && fputc('\n', f) != EOF;
        ok = fflush(f) == 0 && ok;
        ok = fsync(fileno(f)) == 0 && ok;
        ok = fclose(f) == 0 && ok;
        // The list is replaced only by a complete copy of the new one.
        ok = ok && rename(fresh.c_str(), nvr_path(kLanguageList).c_str()) == 0;
        if (!ok)
            unlink(fresh.c_str());
    }
    file_unlock(lock);
    if (ok)
        cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_language_page(const char *text)
{
    char lang[64], page[128], sub[128];
    query_value(text, "lang", lang, sizeof lang);
    query_value(text, "page", page, sizeof page);
    query_value(text, "sub", sub, sizeof sub);
    if (!page[0]) {
        cgi_writeback_webserver(CGI_TEXT, "ERROR PAGE.");
        return;
    }
    char start[300], end[300];
    if (sub[0]) {
        snprintf(start, sizeof start, "{//%s=%s.json", page, sub);
        snprintf(end, sizeof end, "}//%s=%s.json", page, sub);
    } else {
        snprintf(start, sizeof start, "{//%s.json", page);
        snprintf(end, sizeof end, "}//%s.json", page);
    }
    // The language names a file of the language directory, nothing else.
    FILE *f = nullptr;
    if (!strchr(lang, '/') && !strstr(lang, "..")) {
        char file[160];
        snprintf(file, sizeof file, "%s/%s.json", kLanguageDir, lang);
        f = fopen(nvr_path(file).c_str(), "r");
    }
    if (!f) {
        cgi_writeback_webserver(CGI_TEXT, "ERROR LANG.");
        return;
    }
    std::string out;
    auto append = [&out](const char *s) {
        size_t room = kPageMax - out.size();
        out.append(s, strnlen(s, room));
    };
    char line[1024];
    bool copying = false;
    while (fgets(line, sizeof line, f)) {
        if (strstr(line, start)) {
            append("{\n");
            copying = true;
        } else if (strstr(line, end)) {
            append("\n}");
            break;
        } else if (copying) {
            append(line);
        }
    }
    fclose(f);
    cgi_writeback_webserver(CGI_JSON, out.c_str());
}
