// Shared pieces of the video route tests (on-screen display, video loss,
// privacy masks): a fixture whose store calls follow the test's root, the
// common answers, and schedules as the pages send and get them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "harness.h"
#include "schedules.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace videotest {

using nvrtest::Buf;
using nvrtest::Bytes;

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

class VideoTest : public nvrtest::RouteTest {};

using nvrtest::full_schedule;
using nvrtest::page_schedule;
using nvrtest::schedule_answer;
using nvrtest::stored_page_schedule;

inline VideoLostRecord videoloss_record(int32_t chn)
{
    VideoLostRecord v;
    memset(&v, 0, sizeof v);
    v.chnid = chn;
    return v;
}

inline Bytes schedule_bytes(const ScheduleRecord &s)
{
    return nvrtest::bytes_of(s);
}

} // namespace videotest
