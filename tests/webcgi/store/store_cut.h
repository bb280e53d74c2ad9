// The settings store_cut copies, shared with the test that checks them.
#pragma once

#include <cstdio>
#include <cstring>

#include "outside/qxdb.h"

namespace store_cut {

constexpr uint64_t kMask = ~1ull;    // channels 1-63

// Clears both records first, so their padding compares equal under memcmp. Segment g of every day
// then runs from g:value to g+1:value; for example, value 2, segment 3 gives 03:02 to 04:02.
inline void settings(int value, ScheduleRecord *s, MotionRecord *m)
{
    memset(s, 0, sizeof *s);
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
            snprintf(s->day[d].seg[g].start_time, sizeof s->day[d].seg[g].start_time, "%02d:%02d", g, value);
            snprintf(s->day[d].seg[g].end_time, sizeof s->day[d].seg[g].end_time, "%02d:%02d", g + 1, value);
            s->day[d].seg[g].action_type = value;
        }
    memset(m, 0, sizeof *m);
    m->enable = 1;
    m->sensitivity = value;
    // The value is zero-padded to fill motion_table, all but its terminator.
    snprintf(m->motion_table, sizeof m->motion_table, "%0*d", static_cast<int>(sizeof m->motion_table) - 1, value);
}

} // namespace store_cut
