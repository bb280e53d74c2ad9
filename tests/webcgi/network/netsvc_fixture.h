// Shared pieces of the network service route tests (ports, P2P,
// certificates, SNMP): webcgi runs with the root's /testbin first on PATH,
// where a fake netstat lists what the test says is in use and counts its
// calls, and our qxprofile stands ready.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "network_fixture.h"

namespace nettest {

using nvrtest::Buf;
using nvrtest::CgiRequest;
using nvrtest::CgiResult;

class NetsvcTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        use_testbin();
        stand_in("netstat", "echo \"$@\" >> \"$NVR_ROOT/netstat.calls\"\n"
                            "cat \"$NVR_ROOT/netstat.txt\" 2>/dev/null\n"
                            "exit 0\n");
        stand_in_link("qxprofile", QXPROFILE_BIN);
        // Made up front, so that a request that calls netstat leaves no new file.
        root.write_file("/netstat.calls", "");
        root.write_file("/netstat.txt", "");
    }

    // What netstat -an prints, one socket a line.
    void listening(const std::string &lines) { root.write_file("/netstat.txt", lines); }
    // The number of netstat runs so far.
    size_t netstat_calls() const
    {
        Bytes calls = root.read_file("/netstat.calls");
        size_t n = 0;
        for (char c : calls)
            n += c == '\n';
        return n;
    }
};

// A listening TCP socket on every address, as netstat -an shows it.
inline std::string tcp_listen(int port)
{
    return "tcp        0      0 0.0.0.0:" + std::to_string(port) + "           0.0.0.0:*               LISTEN\n";
}

} // namespace nettest
