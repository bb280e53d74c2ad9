// Percent coding of the texts the pages send and the links the answers
// carry: everything but letters, digits and "-_.~" is written as %XX.
#pragma once

#include <cstddef>
#include <cstring>

// Both stop short of out_size (the result is cut, never overrun); the
// decoder stops at a decoded NUL and keeps a malformed escape as it is.
// The decoder may work in place (out == in).
void get_url_encode(const char *in, char *out, size_t out_size);
void get_url_decode(const char *in, char *out, size_t out_size);

// The decoded text in a record field, cut to the field less one, the rest
// of the field cleared. The whole text is decoded first: a name whose
// encoded form is longer than the field but whose own characters fit is
// kept whole.
template <size_t N>
void copy_url_decoded(char (&field)[N], const char *text)
{
    get_url_decode(text, field, N);
    size_t len = strnlen(field, N);
    memset(field + len, 0, N - len);
}
