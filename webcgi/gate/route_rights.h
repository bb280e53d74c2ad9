// What each route asks of the request before it may run: nothing (the
// login page), any session, one of the ten remote rights of the account,
// or an administrator.
#pragma once

#include <cstdint>

enum GateNeed : int32_t {
    // The ten remote rights, in the order of the user record's
    // "remote feature rights" (and of the login answer).
    NEED_LIVE_VIEW = 0,     // "remoteLiveView"
    NEED_PLAYBACK,          // "remotePlayback"
    NEED_RETRIEVE,          // "remoteRetrieve"
    NEED_SMART,             // "remoteSmartAnalysis"
    NEED_EVENT,             // "remoteEvent"
    NEED_CAMERA,            // "remoteCamera"
    NEED_STORAGE,           // "remoteStorage"
    NEED_SETTINGS,          // "remoteSettings"
    NEED_STATUS,            // "remoteStatus"
    NEED_SHUTDOWN,          // "remoteShutdown"
    GATE_RIGHT_COUNT,
    NEED_PUBLIC = 100,      // what the login page reads before there is a session
    NEED_SESSION,           // any logged-in user
    NEED_ADMIN,             // accounts of type 0 only
    NEED_UNKNOWN = -1,      // no row covers the path
};

// One row: a numeric range of paths ("/6000" to "/6019", both included) or
// one named path (last empty). Rows are searched in order; the first that
// covers the path decides, so single exceptions stand before their range.
struct GateRightRow {
    const char *first;
    const char *last;
    GateNeed need;
};

// The table, and its length.
const GateRightRow *gate_right_rows(int *count);

// Index of the row that decides for a path, or -1.
int gate_route_row(const char *path);

// The need of one path (NEED_UNKNOWN when no row covers it).
GateNeed gate_route_need(const char *path);

// The JSON key of a right, or a word for the other needs ("public", ...).
const char *gate_need_name(GateNeed need);
