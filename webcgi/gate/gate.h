// The access gate: runs after the intake has read the request's
// environment and before the route table dispatches it. It alone reads
// sessions and rights; route handlers never learn of it.
#pragma once

// Judges the request. true: let the intake dispatch it. false: refused,
// and the refusal has been answered; nothing may be dispatched.
bool gate_admit();

// After the route has run (and the daemon channel is closed): records the
// session a login answered, ends the one a logout presented, checks the
// sessions of changed accounts, and passes the answer on.
void gate_finish();
