/*
 * Writes CGI answers to cgi_out(): a content-type header, a blank line, then the body. Every
 * writer bumps a process-wide counter, so the reply side can tell whether an answer went out.
 * Errors are a fixed "CGI ERROR" text, either plain or in a JSON shape. Downloads write an
 * attachment header and then stream a file.
 */
#include "response.h"

#include <atomic>
#include <cstdio>

#include "web_utils/request_env.h"

namespace {

// Written from the request thread or the reply context, never both at once.
std::atomic<int> g_answers{0};

} // namespace

int cgi_answers_written()
{
    return g_answers.load();
}

void cgi_answer_written()
{
    g_answers++;
}

int cgi_writeback_webserver(int type, const char *text)
{
    if (!text)
        return -1;
    FILE *out = cgi_out();
    // Any type other than CGI_JSON gets the plain-text header.
    fputs(type == CGI_JSON ? "Content-type: application/json\r\n\r\n" : "Content-type: text/plain\r\n\r\n", out);
    fputs(text, out);
    fflush(out);
    cgi_answer_written();
    return 0;
}

int cgi_error_to_webserver(int type)
{
    if (type == CGI_JSON)
        return cgi_writeback_webserver(CGI_JSON, "{status:\"CGI ERROR\"}"), 0;
    return cgi_writeback_webserver(CGI_TEXT, "CGI ERROR"), 0;
}

FILE *cgi_attachment_head(const char *name)
{
    FILE *out = cgi_out();
    fputs("Content-Type:application/octet-stream\r\n", out);
    fprintf(out, "Content-Disposition: attachment; filename= %s\r\n\r\n", name ? name : "");
    cgi_answer_written();
    return out;
}

void cgi_attachment_file(const char *name, FILE *f)
{
    FILE *out = cgi_attachment_head(name);
    char buf[4095];
    size_t n;
    // The file is copied until fread returns 0, at end of file or on error alike. Closing it is
    // left to the caller.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        fwrite(buf, 1, n, out);
    fflush(out);
}
