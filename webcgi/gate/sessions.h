// The sessions and the failed-login counts, kept in one small file on RAM
// storage (a restart logs everyone out). Readers read the file whole
// without a lock: it is only ever replaced by a rename, so a reader sees
// the old file or the new one, never half of one. Writers take the lock
// file, read, change and replace.
#pragma once

#include <cstdint>

#include "gate/gate_parse.h"
#include "gate/route_rights.h"
#include "nvr_records.h"

enum {
    GATE_MAX_SESSIONS = 32,
    GATE_MAX_THROTTLED = 64,
    GATE_ADDR_SIZE = 48,
};

#define GATE_STATE_FILE "/tmp/websession.dat"
#define GATE_STATE_LOCK "/tmp/websession.lock"
#define GATE_STATE_TEMP "/tmp/websession.XXXXXX"

// One session; a free slot has an empty id.
struct GateSession {
    char id[GATE_SESSION_ID_DIGITS + 1];
    char name[64];
    char addr[GATE_ADDR_SIZE - 1];  // the client address at login
    int32_t type;                   // user type, 0 = administrator
    int32_t user_id;                // account slot; -1 for the e-mail-link login
    int32_t rights[GATE_RIGHT_COUNT]; // the remote rights of the login answer
    int32_t permission;
    int32_t remote_permission;
    uint32_t fingerprint;           // of the account record at login
    uint32_t pad;
    int64_t made;                   // seconds since the epoch
    int64_t used;
};
static_assert(sizeof(GateSession) == 224, "session slot size");

// Failed logins of one client address; a free slot has an empty address.
struct GateThrottle {
    char addr[GATE_ADDR_SIZE];
    int32_t fails;          // failures since window_start
    int32_t pad;
    int64_t window_start;
    int64_t locked_until;   // logins refused before this time
};
static_assert(sizeof(GateThrottle) == 72, "throttle slot size");

struct GateState {
    char magic[8];
    GateSession sessions[GATE_MAX_SESSIONS];
    GateThrottle throttle[GATE_MAX_THROTTLED];
};

// Reads the file into st; a missing or damaged file reads as no sessions.
void gate_state_read(GateState *st);

// The writer's lock: a descriptor to pass to gate_state_unlock, or -1.
int gate_state_lock();
void gate_state_unlock(int fd);
// Replaces the file with st (under the lock). false when it could not be
// written whole; the old file then stays.
bool gate_state_write(const GateState &st);

// Slot of the session with this id (compared in constant time), or -1.
int gate_find_session(const GateState &st, const char *id);
// The slot a new session takes: a free one, else the one idle longest.
int gate_session_slot(const GateState &st);
