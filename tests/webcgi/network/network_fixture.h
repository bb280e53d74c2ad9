// Shared pieces of the network route tests: a fixture whose store calls
// follow the test's root, the 32-byte text payloads and a store that
// cannot be written.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace nettest {

using nvrtest::Bytes;

class NetworkTest : public nvrtest::RouteTest {};

// A text in a zero-filled 32-byte payload.
inline Bytes text32(const std::string &s)
{
    Bytes b(32, '\0');
    memcpy(&b[0], s.data(), s.size() < 32 ? s.size() : 32);
    return b;
}

// A string of n copies of a character, for texts longer than their field.
inline std::string many(char c, size_t n)
{
    return std::string(n, c);
}

} // namespace nettest
