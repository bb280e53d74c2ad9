// P2P state "/7060", switch "/7061", link test "/7062" against a P2P server
// inside the test, and unbinding "/7095".
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "netsvc_fixture.h"
#include "web_utils/file_utils.h"

using namespace nvrtest;
using namespace nettest;

namespace {

constexpr char kKeyFile[] = "/mnt/nand/p2p_client.pem";

// A P2P server for one connection: reads the 40-byte header and the sealed
// message it announces, then answers with the scripted bytes (or closes).
class P2pServer {
public:
    explicit P2pServer(Bytes answer) : answer_(std::move(answer))
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            abort();
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~P2pServer()
    {
        finish();
        close(fd_);
    }
    // After the request: waits until its connection, if one was accepted,
    // has ended.
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // What arrived, complete once the request has ended.
    Bytes header, sealed;

private:
    static bool read_exact(int fd, Bytes *out, size_t n)
    {
        out->assign(n, '\0');
        size_t got = 0;
        while (got < n) {
            ssize_t r = read(fd, &(*out)[got], n - got);
            if (r <= 0) {
                out->resize(got);
                return false;
            }
            got += static_cast<size_t>(r);
        }
        return true;
    }
    void serve()
    {
        struct pollfd pf = {fd_, POLLIN, 0};
        int waited = 0;
        while (!stop_ && waited < 30000) {
            if (poll(&pf, 1, 50) == 1)
                break;
            waited += 50;
        }
        if (!(pf.revents & POLLIN))
            return;
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        struct timeval tv = {10, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (read_exact(c, &header, 40)) {
            int32_t size = word_at(header, 8);
            if (size > 0 && size < 100000 && read_exact(c, &sealed, static_cast<size_t>(size)) &&
                !answer_.empty()) {
                ssize_t w = write(c, answer_.data(), answer_.size());
                (void)w;
            }
        }
        close(c);
    }

    Bytes answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The server's answer: a header with the status in its fourth word and the
// size of the block that follows in its third.
Bytes verdict(int32_t status, const Bytes &block = "", int32_t announced = -1)
{
    return Buf(40).i32(8, announced >= 0 ? announced : static_cast<int32_t>(block.size())).i32(12, status).b + block;
}

// The message as the server recovers it with the device's public key.
Bytes unseal(const std::string &key_file, const Bytes &sealed)
{
    FILE *f = fopen(key_file.c_str(), "rb");
    if (!f)
        return "<no key file>";
    EVP_PKEY *key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!key)
        return "<no key>";
    size_t k = static_cast<size_t>(EVP_PKEY_get_size(key));
    Bytes out;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    bool ok = ctx && EVP_PKEY_verify_recover_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 && sealed.size() % k == 0;
    for (size_t off = 0; ok && off < sealed.size(); off += k) {
        unsigned char piece[1024];
        size_t n = sizeof piece;
        ok = EVP_PKEY_verify_recover(ctx, piece, &n, reinterpret_cast<const unsigned char *>(&sealed[off]), k) == 1;
        if (ok)
            out.append(reinterpret_cast<char *>(piece), n);
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? out : "<not sealed with the key>";
}

class P2pTest : public NetsvcTest {
protected:
    P2pRecord p2p_;
    std::string mac_;

    void SetUp() override
    {
        NetsvcTest::SetUp();
        memset(&p2p_, 0, sizeof p2p_);
        p2p_.enable = 1;
        memset(p2p_.reserved, 0x5a, sizeof p2p_.reserved);
        memset(p2p_.link_info[0], 'u', sizeof p2p_.link_info[0]); // a whole field, no terminator
        copy_text(p2p_.link_info[1], "device-key");
        copy_text(p2p_.link_info[2], "secret");
        copy_text(p2p_.link_id, "id-0042");
        ASSERT_EQ(write_p2p_info(CONFIG_DB_PATH, &p2p_), 0);
        char m1[18], m2[18];
        get_mac_addr(m1, m2);
        mac_ = m1;
    }

    // What the link test must send for this request.
    Bytes message(const std::string &name, const std::string &sn) const
    {
        Bytes m = Buf(568).text(0, mac_).text(24, name).text(56, sn).b;
        memcpy(&m[120], p2p_.link_info, sizeof p2p_.link_info);
        memcpy(&m[504], p2p_.link_id, sizeof p2p_.link_id);
        return m;
    }
};

TEST_F(P2pTest, StateFromTheDaemon)
{
    Bytes reply = Buf(744)
                      .i32(0, 1)
                      .i32(4, 3)
                      .text(8, many('M', 32)) // fills the field
                      .text(40, "IPC-2")
                      .text(104, "user@cloud")
                      .text(168, "cloud.example")
                      .text(232, "REG123")
                      .text(360, "Acme")
                      .text(488, "help@acme.example")
                      .text(616, "Dealer One")
                      .b;
    struct Case {
        const char *name;
        bool answered;
        Bytes reply;
        std::string out;
    } cases[] = {
        {"state", true, reply,
         json_answer("{ \"enable\": 1, \"p2pstatus\": 3, \"model\": \"" + many('M', 32) +
                     "\", \"ipc\": \"IPC-2\", \"cloudAccount\": \"user@cloud\", \"cloudServer\": \"cloud.example\", "
                     "\"registerCode\": \"REG123\", \"company\": \"Acme\", \"email\": \"help@acme.example\", "
                     "\"dealer\": \"Dealer One\" }")},
        {"short reply", true, reply.substr(0, 743), kJsonError},
        {"no reply", false, "", kJsonError},
    };
    for (const Case &c : cases) {
        if (c.answered)
            daemon.reply(3702, c.reply);
        CgiResult r = get("/7060");
        EXPECT_EQ(r.out, c.out) << c.name;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3702})) << c.name;
        EXPECT_EQ(r.requests[0].payload, "");
    }
}

TEST_F(P2pTest, SwitchOnAnswersByStatus)
{
    struct Case {
        int32_t status;
        const char *text;
    } cases[] = {{0, "ERR_OK"},          {2, "ERR_NOTFOUND"},    {3, "ERR_NETWORK"}, {5, "ERR_MAC_FORMAT"},
                 {6, "ERR_AUTH_FAILED"}, {7, "ERR_NO_UUID"},     {1, "ERR_UNKNOWN"}, {4, "ERR_UNKNOWN"},
                 {-1, "ERR_UNKNOWN"}};
    for (const Case &c : cases) {
        daemon.reply_status(3700, c.status);
        CgiResult r = post("/7061", "{\"enableP2P\": 1}");
        EXPECT_EQ(r.out, text_answer(c.text)) << c.status;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3700}));
        EXPECT_EQ(r.requests[0].payload, Buf(484).i32(0, 1).b);
    }
    // Switching on leaves the stored record to the daemon.
    P2pRecord p;
    ASSERT_EQ(read_p2p_info(CONFIG_DB_PATH, &p), 0);
    EXPECT_EQ(bytes_of(p), bytes_of(p2p_));
}

TEST_F(P2pTest, SwitchOffStoresThenSendsTheRecord)
{
    P2pRecord off = p2p_;
    off.enable = 0;
    struct Case {
        Bytes reply;
        std::string out;
    } cases[] = {{le32(0), text_answer("OK")}, {le32(9), text_answer("ERR")}, {"\x01", kTextError}};
    for (const Case &c : cases) {
        daemon.reply(3701, c.reply);
        CgiResult r = post("/7061", "{\"enableP2P\": \"0\"}");
        EXPECT_EQ(r.out, c.out);
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3701}));
        EXPECT_EQ(r.requests[0].payload, bytes_of(off));
        P2pRecord p;
        ASSERT_EQ(read_p2p_info(CONFIG_DB_PATH, &p), 0);
        EXPECT_EQ(bytes_of(p), bytes_of(off));
    }
}

// The switch reads its member as json-c converts it, as the other pages'
// switches do: true is on, false and words are off.
TEST_F(P2pTest, SwitchTakesOtherMemberTypesAsJsonConvertsThem)
{
    daemon.reply_status(3700, 0);
    daemon.reply_status(3701, 0);
    struct Case {
        const char *body;
        int32_t code;
        int32_t enable; // first word of 3700
    } cases[] = {
        {"{\"enableP2P\": true}", 3700, 1},
        {"{\"enableP2P\": 1.5}", 3700, 1},
        {"{\"enableP2P\": \"1\"}", 3700, 1},
        {"{\"enableP2P\": false}", 3701, 0},
        {"{\"enableP2P\": \"on\"}", 3701, 0},
        {"{\"enableP2P\": null}", 3701, 0},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/7061", c.body);
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{c.code})) << c.body;
        if (c.code == 3700) {
            EXPECT_EQ(r.out, text_answer("ERR_OK")) << c.body;
            EXPECT_EQ(r.requests[0].payload, Buf(484).i32(0, c.enable).b) << c.body;
        } else {
            EXPECT_EQ(r.out, text_answer("OK")) << c.body;
        }
    }
}

TEST_F(P2pTest, SwitchRefusals)
{
    expect_refused("/7061", {"", "nope", "{}", "[1]"});
}

TEST_F(P2pTest, LinkTestSendsTheSealedMessageAndPassesTheVerdictOn)
{
    const Bytes long_text = "REG-" + many('r', 200);
    struct Case {
        const char *name;
        Bytes answer;
        const char *result;
        Bytes notice; // payload of the 3700 notice, "-" for none
    } cases[] = {
        {"accepted", verdict(0, long_text), "0", long_text.substr(0, 128)},
        {"accepted, short text", verdict(0, Bytes("bound-ok\0trailing", 17)), "0", "bound-ok"},
        {"refused", verdict(2, "ignored"), "2", "-"},
        {"unknown verdict", verdict(1), "3", "-"},
        {"empty block", verdict(0, "", 0), "3", "-"},
        {"oversized block", verdict(0, "abc", 5000), "3", "-"},
        {"block cut short", verdict(0, "abc", 64), "3", "-"},
        {"no verdict", "", "3", "-"},
    };
    Bytes key;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        P2pServer server(c.answer);
        set_param_value(CONFIG_DB_PATH, "p2p_server", server.address().c_str());
        CgiResult r =
            post("/7062", "{\"sn\": \"" + many('s', 70) + "\", \"deviceName\": \"" + many('d', 40) + "\"}");
        EXPECT_EQ(r.out, text_answer(c.result));
        if (c.notice == "-") {
            EXPECT_TRUE(r.requests.empty());
        } else {
            ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3700}));
            EXPECT_EQ(r.requests[0].payload, c.notice);
        }
        server.finish();
        // Version 2, the sealed size of 568 bytes with a 2048-bit key, one block.
        EXPECT_EQ(hex(server.header), hex(Buf(40).i32(0, 2).i32(8, 768).i32(16, 1).b));
        EXPECT_EQ(hex(unseal(root.path(kKeyFile), server.sealed)), hex(message(many('d', 31), many('s', 63))));
        // The device keeps its key.
        if (key.empty())
            key = root.read_file(kKeyFile);
        EXPECT_EQ(root.read_file(kKeyFile), key);
    }
    EXPECT_EQ(key.substr(0, 27), "-----BEGIN PRIVATE KEY-----");
}

TEST_F(P2pTest, LinkTestFailures)
{
    struct Case {
        const char *name;
        const char *server; // "p2p_server" setting, nullptr for none
        bool key_unusable;
        const char *result;
    } cases[] = {
        {"no server set", nullptr, false, "3"},
        {"unknown host", "no-such-host.invalid", false, "3"},
        {"nobody listening", "closed", false, "3"},
        {"key file cannot be made", "listening", true, "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        P2pServer server(verdict(0, "x"));
        if (c.server == nullptr) {
            set_param_value(CONFIG_DB_PATH, "p2p_server", "");
        } else if (std::string(c.server) == "closed") {
            // A port that was free a moment ago.
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
            ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
            close(fd);
            set_param_value(CONFIG_DB_PATH, "p2p_server", ("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
        } else if (std::string(c.server) == "listening") {
            set_param_value(CONFIG_DB_PATH, "p2p_server", server.address().c_str());
        } else {
            set_param_value(CONFIG_DB_PATH, "p2p_server", c.server);
        }
        if (c.key_unusable)
            root.mkdirs(kKeyFile);
        CgiResult r = post("/7062", "{\"sn\": \"SN1\", \"deviceName\": \"nvr\"}");
        EXPECT_EQ(r.out, text_answer(c.result));
        EXPECT_TRUE(r.requests.empty());
        server.finish();
        EXPECT_EQ(server.header, "");
    }
}

TEST_F(P2pTest, LinkTestRefusalsAndBrokenStore)
{
    expect_refused("/7062", {"", "text", "[1]"});
    break_store();
    CgiResult r = post("/7062", "{\"sn\": \"SN1\"}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(P2pTest, Unbind)
{
    daemon.reply_status(2302, 5);
    CgiResult r = get("/7095");
    EXPECT_EQ(r.out, json_answer("{ \"res\": 5 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{2302}));
    EXPECT_EQ(r.requests[0].payload, "");
}

TEST_F(P2pTest, UnbindWithoutReply)
{
    daemon.reply(2302, "\x01\x02");
    EXPECT_EQ(get("/7095").out, kJsonError);
}

} // namespace
