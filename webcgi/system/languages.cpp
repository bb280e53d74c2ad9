// Language files of the web pages: the list of languages ("/1001") and one
// page of a language file ("/json").
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <json-c/json.h>

#include "nvr_root.h"
#include "system/sysinfo.h"
#include "web_utils/file_utils.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"

namespace {

constexpr char kLockFile[] = "/tmp/cgilockfile";
constexpr char kLanguageDir[] = "/opt/app/www/webfile/json";
constexpr char kLanguageList[] = "/opt/app/www/webfile/json/languages.json";
constexpr char kLanguageListNew[] = "/opt/app/www/webfile/json/languages_bak.json";
constexpr size_t kPageMax = 307199;
// A language entry is a small object of texts and numbers (its name, its
// file, its code); the menu is built from a list of them.
constexpr size_t kMaxLanguages = 256;
constexpr int kMaxEntryMembers = 16;
constexpr int kMaxEntryText = 255;

bool language_entry(json_object *e)
{
    if (!json_object_is_type(e, json_type_object) || json_object_object_length(e) == 0 ||
        json_object_object_length(e) > kMaxEntryMembers)
        return false;
    bool ok = true;
    json_object_object_foreach(e, key, value)
    {
        (void)key;
        if (json_object_is_type(value, json_type_string))
            ok = ok && json_object_get_string_len(value) <= kMaxEntryText;
        else
            ok = ok && json_object_is_type(value, json_type_int);
    }
    return ok;
}

// The request as a language list: a JSON array of language entries, and
// nothing else after it. nullptr for anything else.
json_object *parse_language_list(const char *text)
{
    json_tokener *tok = json_tokener_new();
    if (!tok)
        return nullptr;
    json_object *list = json_tokener_parse_ex(tok, text, static_cast<int>(strlen(text)));
    bool ok = list && json_tokener_get_error(tok) == json_tokener_success;
    if (ok) {
        // Only white space may follow the list.
        const char *rest = text + json_tokener_get_parse_end(tok);
        ok = rest[strspn(rest, " \t\r\n")] == '\0';
    }
    json_tokener_free(tok);
    ok = ok && json_object_is_type(list, json_type_array) && json_object_array_length(list) > 0 &&
         json_object_array_length(list) <= kMaxLanguages;
    for (size_t i = 0; ok && i < json_object_array_length(list); i++)
        ok = language_entry(json_object_array_get_idx(list, i));
    if (!ok) {
        json_object_put(list);
        return nullptr;
    }
    return list;
}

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
    // The pages load the list as it is: only a list of language entries is
    // taken, and written as our own JSON text, never the request's bytes.
    // An empty list would replace every language with nothing.
    json_object *list = text ? parse_language_list(text) : nullptr;
    if (!list)
        return;
    const std::string body = json_object_to_json_string(list);
    json_object_put(list);
    int lock = file_lock(kLockFile);
    if (lock < 0)
        return;
    const std::string fresh = nvr_path(kLanguageListNew);
    bool ok = false;
    // Under the lock the work name is ours: a stale file or a link there is
    // removed, and the new list is made under it afresh.
    unlink(fresh.c_str());
    int fd = safe_create(kLanguageListNew, 0644);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f && fd >= 0)
        close(fd);
    if (f) {
        ok = fputs(body.c_str(), f) >= 0 && fputc('\n', f) != EOF;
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
