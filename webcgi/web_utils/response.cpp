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
