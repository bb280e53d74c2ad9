// The few request values the shared helpers read (the answer stream, the
// client address and the cookie), filled once by the intake at start.
// Kept apart from the intake's own header so that nothing below the intake
// has to include it.
#pragma once

#include <cstdio>

// Never null: an unset variable reads as "".
extern const char *cgiRemoteAddr;
extern const char *cgiCookie;
extern FILE *cgiOut;
// The device path of the file a multipart upload saved for this request
// ("" when there is none).
extern const char *cgiUploadFile;

// Where answers go: cgiOut, or standard output before the environment has
// been read (handlers called directly, as tools and tests do).
inline FILE *cgi_out()
{
    return cgiOut ? cgiOut : stdout;
}
