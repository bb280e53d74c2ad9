// Response writers: one complete answer (header, blank line, body).
#pragma once

#include <cstdio>

// Answer types; CGI_NO_ANSWER where a failure is answered with nothing.
enum { CGI_NO_ANSWER = -1, CGI_TEXT = 0, CGI_JSON = 1 };

// Writes the header of the content type (0 text, 1 JSON) and the text.
// -1 and nothing written when the text is missing.
int cgi_writeback_webserver(int type, const char *text);

// "CGI ERROR" as text, or {status:"CGI ERROR"} as JSON.
int cgi_error_to_webserver(int type);

// Number of answers this process has written so far (through the writers
// above, or marked with cgi_answer_written by a writer of its own), so that
// the reply side can tell whether a reply function answered.
int cgi_answers_written();
void cgi_answer_written();

// A file download: the header naming the file the browser saves (octet
// stream, attachment), marked as an answer. Returns the stream for the body.
FILE *cgi_attachment_head(const char *name);

// The header, then the open file whole, in pieces of at most 4095 bytes.
// The caller closes the file.
void cgi_attachment_file(const char *name, FILE *f);
