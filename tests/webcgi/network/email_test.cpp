// E-mail settings "/7030", "/7031" and the test mail "/7032".
#include <gtest/gtest.h>

#include "network_fixture.h"

using namespace nvrtest;
using namespace nettest;

namespace {

class EmailTest : public NetworkTest {};

// Every field holds a distinct non-zero value and all three receivers are set, so each field's
// change or survival is visible.
EmailRecord sample_email()
{
    EmailRecord e;
    memset(&e, 0, sizeof e);
    e.enable = 1;
    copy_text(e.user_name, "alarm@example.com");
    copy_text(e.password, "mailpw");
    copy_text(e.smtp_server, "smtp.example.com");
    e.smtp_port = 465;
    copy_text(e.sender_addr, "nvr@example.com");
    copy_text(e.sender_name, "Lobby NVR");
    e.tls = 1;
    e.attach = 1;
    e.capture_interval = 5;
    copy_text(e.receivers[0].addr, "a@example.com");
    copy_text(e.receivers[0].name, "Ann");
    copy_text(e.receivers[1].addr, "b@example.com");
    copy_text(e.receivers[1].name, "Bob");
    copy_text(e.receivers[2].addr, "c@example.com");
    copy_text(e.receivers[2].name, "Cy");
    return e;
}

// The port record the e-mail routes read and write, for the host name only; its other fields must
// survive every set.
PortRecord sample_port()
{
    PortRecord p;
    memset(&p, 0, sizeof p);
    p.enable_ssh = 1;
    p.ssh_port = 22;
    p.http_port = 80;
    p.rtsp_port = 554;
    p.service_port = 6036;
    copy_text(p.host_name, "lobby");
    p.enable_host_name = 1;
    p.https_port = 443;
    p.pos_port = 9000;
    return p;
}

// A fatal ASSERT here returns only from this helper; the calling test continues.
void store(const EmailRecord &e, const PortRecord &p)
{
    ASSERT_EQ(write_email(CONFIG_DB_PATH, &e), 0);
    ASSERT_EQ(write_port(CONFIG_DB_PATH, &p), 0);
}

EmailRecord stored_email() { return nvrtest::read_stored(read_email); }

PortRecord stored_port() { return nvrtest::read_stored(read_port); }

// The four members every "/7031" body must carry; the refused test shows that dropping one or
// giving it a bad value refuses the request.
const char *const kChecked =
    "\"smtpPort\": 25, \"enableTls\": 2, \"enableAttach\": 0, \"captureInterval\": 0";

TEST_F(EmailTest, ReadShowsTheRecordTheHostNameAndThreeReceivers)
{
    EmailRecord e = sample_email();
    // Clearing receiver 1 shows that all three slots are answered, the empty one with empty
    // strings.
    memset(&e.receivers[1], 0, sizeof e.receivers[1]);
    store(e, sample_port());
    EXPECT_EQ(get("/7030").out,
              json_answer("{ \"enable\": 1, \"userName\": \"alarm@example.com\", \"password\": \"mailpw\", "
                          "\"smtpServer\": \"smtp.example.com\", \"smtpPort\": 465, "
                          "\"senderAddr\": \"nvr@example.com\", \"senderName\": \"Lobby NVR\", \"enableTls\": 1, "
                          "\"enableAttach\": 1, \"captureInterval\": 5, \"enableHostName\": 1, "
                          "\"hostName\": \"lobby\", \"receivers\": [ "
                          "{ \"receiverAddr\": \"a@example.com\", \"receiverName\": \"Ann\" }, "
                          "{ \"receiverAddr\": \"\", \"receiverName\": \"\" }, "
                          "{ \"receiverAddr\": \"c@example.com\", \"receiverName\": \"Cy\" } ] }"));
}

TEST_F(EmailTest, SetReplacesTheSenderAndTheHostName)
{
    store(sample_email(), sample_port());
    // An 80-character password and a 300-character host name test the cuts to 63 and 255
    // characters checked below.
    CgiResult r = post("/7031", std::string("{\"enable\": 0, \"userName\": \"u2\", \"password\": \"") +
                                    many('p', 80) +
                                    "\", \"smtpServer\": \"mail.example.org\", \"senderAddr\": \"x@example.org\", "
                                    "\"senderName\": \"X\", \"enableHostName\": 0, \"hostName\": \"" +
                                    many('h', 300) + "\", " + kChecked + "}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // A 1702 notice with text "mail", then the log entry (4, 204, 917, 0).
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1702, 3485}));
    EXPECT_EQ(r.requests[0].payload, text32("mail"));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[1], 4, 204, 917, 0));

    EmailRecord want = sample_email();
    want.enable = 0;
    copy_text(want.user_name, "u2");
    copy_text(want.password, many('p', 63).c_str());
    copy_text(want.smtp_server, "mail.example.org");
    want.smtp_port = 25;
    copy_text(want.sender_addr, "x@example.org");
    copy_text(want.sender_name, "X");
    want.tls = 2;
    want.attach = 0;
    want.capture_interval = 0;
    EXPECT_EQ(bytes_of(stored_email()), bytes_of(want));  // no "receivers": the stored ones stay
    PortRecord port = sample_port();
    port.enable_host_name = 0;
    // Only the host name and its flag change in the port record.
    copy_text(port.host_name, many('h', 255).c_str());
    EXPECT_EQ(bytes_of(stored_port()), bytes_of(port));   // the ports are not touched
}

TEST_F(EmailTest, ReceiversFromTheItemsThatAreThere)
{
    // Receivers are updated by position in the list. Non-object items, missing keys, a list that
    // is not an array and items past the third leave stored values in place; a present key
    // overwrites, even with "".
    struct Case {
        const char *name;
        const char *receivers;
        const char *addr[3];
        const char *rname[3];
    } cases[] = {
        {"three items", "[{\"receiverAddr\": \"1@x\", \"receiverName\": \"One\"}, {\"receiverAddr\": \"2@x\", "
                        "\"receiverName\": \"Two\"}, {\"receiverAddr\": \"3@x\", \"receiverName\": \"Three\"}]",
         {"1@x", "2@x", "3@x"}, {"One", "Two", "Three"}},
        {"one item", "[{\"receiverAddr\": \"1@x\", \"receiverName\": \"\"}]", {"1@x", "b@example.com", "c@example.com"},
         {"", "Bob", "Cy"}},
        {"a fourth item is ignored", "[{}, {}, {}, {\"receiverAddr\": \"4@x\"}]",
         {"a@example.com", "b@example.com", "c@example.com"}, {"Ann", "Bob", "Cy"}},
        {"items that are no object", "[1, \"x\", {\"receiverName\": \"Bea\"}]",
         {"a@example.com", "b@example.com", "c@example.com"}, {"Ann", "Bob", "Bea"}},
        {"a list that is no array", "{\"receiverAddr\": \"1@x\"}", {"a@example.com", "b@example.com", "c@example.com"},
         {"Ann", "Bob", "Cy"}},
        {"empty list", "[]", {"a@example.com", "b@example.com", "c@example.com"}, {"Ann", "Bob", "Cy"}},
    };
    for (const Case &c : cases) {
        // Each case starts from the full sample, so untouched slots read Ann, Bob and Cy.
        store(sample_email(), sample_port());
        CgiResult r = post("/7031", std::string("{") + kChecked + ", \"receivers\": " + c.receivers + "}");
        EXPECT_EQ(r.out, text_answer("OK")) << c.name;
        EmailRecord e = stored_email();
        for (int i = 0; i < 3; i++) {
            EXPECT_STREQ(e.receivers[i].addr, c.addr[i]) << c.name << " " << i;
            EXPECT_STREQ(e.receivers[i].name, c.rname[i]) << c.name << " " << i;
        }
    }
}

TEST_F(EmailTest, RefusedSetsAnswerNothingAndStoreNothing)
{
    store(sample_email(), sample_port());
    // TLS 3, port -1, attach 2, negative interval, a missing captureInterval or smtpPort, non-JSON
    // and an empty body are all refused.
    expect_refused("/7031", {
             "{\"smtpPort\": 25, \"enableTls\": 3, \"enableAttach\": 0, \"captureInterval\": 0}",
             "{\"smtpPort\": -1, \"enableTls\": 0, \"enableAttach\": 0, \"captureInterval\": 0}",
             "{\"smtpPort\": 25, \"enableTls\": 0, \"enableAttach\": 2, \"captureInterval\": 0}",
             "{\"smtpPort\": 25, \"enableTls\": 0, \"enableAttach\": 0, \"captureInterval\": -5}",
             "{\"smtpPort\": 25, \"enableTls\": 0, \"enableAttach\": 0}",
             "{\"enableTls\": 0, \"enableAttach\": 0, \"captureInterval\": 0}",
             "not json",
             "",
         });
    EXPECT_EQ(bytes_of(stored_email()), bytes_of(sample_email()));
    EXPECT_EQ(bytes_of(stored_port()), bytes_of(sample_port()));
}

TEST_F(EmailTest, TestMail)
{
    // Reply 0 answers "OK" and any other number answers "ERROR". An empty reply or no reply gives
    // the error text.
    struct Case {
        bool answered;
        Bytes reply;
        std::string out;
    } cases[] = {
        {true, le32(0), text_answer("OK")},
        {true, le32(1), text_answer("ERROR")},
        {true, le32(-1), text_answer("ERROR")},
        {true, "", kTextError},
        {false, "", kTextError},
    };
    for (const Case &c : cases) {
        if (c.answered)
            daemon.reply(3409, c.reply);
        else
            daemon.on(3409, {});
        // A reply that never comes (or is too short) is waited for in
        // short ticks.
        CgiRequest req = nvrtest::get("/7032");
        req.env["NVR_IPC_TICK_US"] = "100";
        CgiResult r = run(req);
        EXPECT_EQ(r.out, c.out) << hex(c.reply);
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3409}));
        // The request is a single 3409 carrying the text "testmail", whatever the reply.
        EXPECT_EQ(r.requests[0].payload, text32("testmail"));
    }
}

TEST_F(EmailTest, StoreThatFails)
{
    // With a broken store, a set answers the text error before any daemon request, and a read
    // answers the JSON error.
    break_store();
    CgiResult r = post("/7031", std::string("{") + kChecked + "}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/7030").out, kJsonError);
}

} // namespace
