// Random bytes and session ids from the kernel's secure source, for the
// access gate and the login page alike.
#pragma once

#include <cstddef>

// Fills buf with random bytes (getrandom, else the random device). 0, or -1
// when the source cannot be read.
int cgi_secure_random(unsigned char *buf, size_t size);

// A new session id: `digits` decimal digits from the secure source and a
// NUL (id holds digits + 1 characters), so that ids cannot be guessed and
// two logins in the same second differ. 0, or -1 when the source cannot
// be read.
int cgi_make_session_id(char *id, size_t digits);

template <size_t N>
inline int cgi_make_session_id(char (&id)[N])
{
    return cgi_make_session_id(id, N - 1);
}
