// Shared pieces of the snapshot, exception, PTZ action, alarm-input and
// camera alarm route tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace events2test {

using nvrtest::Buf;
using nvrtest::Bytes;
using nvrtest::CgiResult;

class EventsTest : public nvrtest::RouteTest {};

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

// A page schedule: day 0 segment 0 from 01:00 to 02:00, action `action`.
inline std::string page_schedule(int action)
{
    return R"([[["01:00","02:00",)" + std::to_string(action) + "]]]";
}

// Channel list record of the snapshot requests.
inline Bytes channel_list(std::vector<int32_t> ids)
{
    Buf b(260);
    for (size_t i = 0; i < ids.size(); i++)
        b.i32(4 * i, ids[i]);
    b.i32(256, static_cast<int32_t>(ids.size()));
    return b.b;
}

} // namespace events2test
