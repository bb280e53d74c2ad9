// Parsing of the request headers the access gate judges: the session cookie
// and the host named by Origin or Referer. Pure functions of their texts.
#pragma once

#include <cstddef>

enum { GATE_SESSION_ID_DIGITS = 32 };

enum GateCookieResult {
    GATE_COOKIE_NONE = 0,   // no "sessionId" item
    GATE_COOKIE_OK = 1,     // exactly one well-formed id, copied out
    GATE_COOKIE_BAD = 2,    // present but malformed, or more than one item
};

// Finds the "sessionId" item of a Cookie header. A well-formed id is
// exactly 32 decimal digits; it is copied into id (33 bytes).
GateCookieResult gate_cookie_session(const char *cookie, char (&id)[GATE_SESSION_ID_DIGITS + 1]);

// Host and port of an origin ("http://h:8080", "https://[::1]", a Referer
// URL) or of a Host header ("h:8080"). The host is lowered; the port is
// the one given or, when none is, default_port. false when the text names
// no host (empty, "null", no "//" in a URL, host or port malformed).
bool gate_origin_host(const char *origin, char *host, size_t host_size, int *port);
bool gate_host_header(const char *host_header, int default_port, char *host, size_t host_size, int *port);

// The request is from a page of another site: Origin (or, without one,
// Referer) is present and does not name the Host the request was sent to.
// https: whether the request came over HTTPS (the Host's default port).
bool gate_cross_site(const char *origin, const char *referer, const char *host_header, bool https);
