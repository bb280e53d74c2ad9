// The session cookie and the Origin / Referer host, parsed alone.
#include <gtest/gtest.h>

#include <string>

#include "gate/gate_parse.h"

namespace {

// A 32-digit id; the cases show that 31 or 33 digits are refused.
const std::string kId = "12345678901234567890123456789012";

TEST(GateCookieTest, FindsOneWellFormedSessionId)
{
    // OK needs exactly one sessionId cookie whose value is all digits, with spaces or quotes
    // allowed around it. NONE means the name is absent, and BAD means it is present but malformed
    // or repeated. In the case with the embedded '\0', c_str() ends at the NUL, so only 10 digits
    // are seen.
    struct Case {
        std::string cookie;
        GateCookieResult result;
    } cases[] = {
        {"sessionId=" + kId, GATE_COOKIE_OK},
        {"userName=admin; sessionId=" + kId + "; language=en-US", GATE_COOKIE_OK},
        {"  sessionId = " + kId + " ;", GATE_COOKIE_OK},
        {"sessionId=\"" + kId + "\"", GATE_COOKIE_OK},
        {"xsessionId=" + kId, GATE_COOKIE_NONE},    // another cookie's name
        {"sessionid=" + kId, GATE_COOKIE_NONE},     // names are case-sensitive
        {"", GATE_COOKIE_NONE},
        {"userName=admin", GATE_COOKIE_NONE},
        {"sessionId", GATE_COOKIE_NONE},
        {"sessionId=", GATE_COOKIE_BAD},
        {"sessionId=0", GATE_COOKIE_BAD},            // what "/1018" used to set
        {"sessionId=" + kId + "3", GATE_COOKIE_BAD}, // 33 digits
        {"sessionId=" + kId.substr(0, 31), GATE_COOKIE_BAD},
        {"sessionId=" + kId.substr(0, 31) + "x", GATE_COOKIE_BAD},
        {"sessionId=-" + kId.substr(0, 31), GATE_COOKIE_BAD},
        {"sessionId=" + kId.substr(0, 16) + " " + kId.substr(16), GATE_COOKIE_BAD},
        {"sessionId=" + kId + "; sessionId=" + kId, GATE_COOKIE_BAD}, // even the same id twice
        {"sessionId=" + kId + "; sessionId=1", GATE_COOKIE_BAD},
        {"sessionId=1; sessionId=" + kId, GATE_COOKIE_BAD},
        {std::string(100000, 'a') + "; sessionId=" + kId, GATE_COOKIE_OK},
        {"sessionId=" + std::string(100000, '1'), GATE_COOKIE_BAD},
        {"sessionId=" + kId.substr(0, 10) + std::string(1, '\0') + kId.substr(10), GATE_COOKIE_BAD},
    };
    for (const Case &c : cases) {
        char id[GATE_SESSION_ID_DIGITS + 1];
        // substr(0, 80) keeps the failure message short for the 100000-character cookies.
        EXPECT_EQ(gate_cookie_session(c.cookie.c_str(), id), c.result) << c.cookie.substr(0, 80);
        EXPECT_EQ(std::string(id), c.result == GATE_COOKIE_OK ? kId : "") << c.cookie.substr(0, 80);
    }
    char id[GATE_SESSION_ID_DIGITS + 1];
    // A null Cookie header answers NONE.
    EXPECT_EQ(gate_cookie_session(nullptr, id), GATE_COOKIE_NONE);
}

TEST(GateCrossSiteTest, ComparesTheOriginsHostAndPortWithTheHostHeader)
{
    // Without Origin or Referer a request is not cross-site. Otherwise the host of Origin, or of
    // Referer if Origin is absent, must equal the Host header. Hosts compare without regard to
    // case, and an omitted port defaults by the https flag. "null", file URLs, empty hosts, port 0
    // or above 65535, and an empty Host header all count as cross-site.
    struct Case {
        const char *origin;
        const char *referer;
        const char *host;
        bool https;
        bool cross;
    } cases[] = {
        // Neither header: a script or a tool.
        {nullptr, nullptr, "192.168.1.10", false, false},
        {"", "", "192.168.1.10", false, false},
        // Same host, ports written or implied.
        {"http://192.168.1.10", nullptr, "192.168.1.10", false, false},
        {"http://192.168.1.10:80", nullptr, "192.168.1.10", false, false},
        {"http://192.168.1.10", nullptr, "192.168.1.10:80", false, false},
        {"https://nvr.example", nullptr, "nvr.example", true, false},
        {"http://NVR.Example:8080", nullptr, "nvr.example:8080", false, false},
        {"http://[fe80::1]:8080", nullptr, "[fe80::1]:8080", false, false},
        {nullptr, "http://192.168.1.10/html/index.html?x=1", "192.168.1.10", false, false},
        // Another host, another port, another scheme's port.
        {"http://evil.example", nullptr, "192.168.1.10", false, true},
        {"http://192.168.1.10:8080", nullptr, "192.168.1.10", false, true},
        {"https://192.168.1.10", nullptr, "192.168.1.10", false, true},
        {"http://192.168.1.10.evil.example", nullptr, "192.168.1.10", false, true},
        {"http://evil.example@192.168.1.10", nullptr, "192.168.1.10", false, true},
        {nullptr, "http://evil.example/page", "192.168.1.10", false, true},
        // Origin wins over Referer.
        {"http://evil.example", "http://192.168.1.10/", "192.168.1.10", false, true},
        {"http://192.168.1.10", "http://evil.example/", "192.168.1.10", false, false},
        // Names no host at all.
        {"null", nullptr, "192.168.1.10", false, true},
        {"file:///etc/passwd", nullptr, "192.168.1.10", false, true},
        {"http://", nullptr, "192.168.1.10", false, true},
        {"http://192.168.1.10:0", nullptr, "192.168.1.10:0", false, true},
        {"http://192.168.1.10:99999", nullptr, "192.168.1.10", false, true},
        {"http://192.168.1.10", nullptr, "", false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gate_cross_site(c.origin, c.referer, c.host, c.https), c.cross)
            << (c.origin ? c.origin : "-") << " " << (c.referer ? c.referer : "-") << " -> " << c.host;
}

} // namespace
