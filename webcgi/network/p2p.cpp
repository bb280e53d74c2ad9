// P2P remote access: state ("/7060"), switch ("/7061"), link test with the
// P2P server ("/7062") and unbinding from the cloud account ("/7095").
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "network/network.h"
#include "outside/p2p_client.h"
#include "outside/qxdb.h"
#include "web_utils/file_utils.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Link test results, as the page shows them.
enum { LINK_OK = 0, LINK_REFUSED = 2, LINK_NETWORK = 3, LINK_KEYFILE = 4 };

// The header is 10 int32 words, 40 bytes, and is sent before the message and read back as the
// reply. P2P_TEXT caps how much of the server's block is passed on.
enum {
    P2P_PORT = 9999,
    P2P_HEADER_WORDS = 10,
    P2P_TEXT = 128,
    // Larger answers than this are no answer of the link test.
    P2P_MAX_BLOCK = 4096,
    // Used as 5000 ms for the connect poll and as 5000 / 1000 = 5 whole seconds for the socket
    // send and receive timeouts.
    P2P_TIMEOUT_MS = 5000,
};

// The P2P server: named parameter "p2p_server", a host name or address,
// optionally followed by ":port" (default 9999).
constexpr char kServerParam[] = "p2p_server";
// The key file is created and selected anew by link_exchange on every link test.
constexpr char kKeyFile[] = "/mnt/nand/p2p_client.pem";

// What the link test tells the P2P server.
struct P2pLinkMessage {
    char mac[24];
    char device_name[32];
    char sn[64];
    char link_info[3][128];
    char link_id[64];
};
// 24 + 32 + 64 + 3 * 128 + 64 = 568 bytes, with no padding. The offsets below fix every field
// where the server reads it, so no field may be resized or reordered.
RECORD_SIZE(P2pLinkMessage, 568);
RECORD_OFFSET(P2pLinkMessage, device_name, 24);
RECORD_OFFSET(P2pLinkMessage, sn, 56);
RECORD_OFFSET(P2pLinkMessage, link_info, 120);
RECORD_OFFSET(P2pLinkMessage, link_info[1], 248);
RECORD_OFFSET(P2pLinkMessage, link_info[2], 376);
RECORD_OFFSET(P2pLinkMessage, link_id, 504);

// Maps the 8702 reply to the answer's members: the first two as integers of any value, the rest as
// texts.
const JsonField kStateFields[] = {
    JF_ANY_INT(P2pStateReply, enable, "enable"),
    JF_ANY_INT(P2pStateReply, status, "p2pstatus"),
    JF_TEXT(P2pStateReply, model, "model"),
    JF_TEXT(P2pStateReply, ipc, "ipc"),
    JF_TEXT(P2pStateReply, cloud_account, "cloudAccount"),
    JF_TEXT(P2pStateReply, cloud_server, "cloudServer"),
    JF_TEXT(P2pStateReply, register_code, "registerCode"),
    JF_TEXT(P2pStateReply, company, "company"),
    JF_TEXT(P2pStateReply, email, "email"),
    JF_TEXT(P2pStateReply, dealer, "dealer"),
};

bool wait_connected(int fd)
{
    // The poll returns when the pending connect finishes, whether it succeeded or failed.
    struct pollfd pf = {fd, POLLOUT, 0};
    int rc;
    // An interrupted poll is retried with the full 5 s again. A timeout gives rc 0, and the
    // function returns false.
    while ((rc = poll(&pf, 1, P2P_TIMEOUT_MS)) < 0 && errno == EINTR) {
    }
    int err = 0;
    socklen_t len = sizeof err;
    // Writability alone does not mean the connect succeeded. SO_ERROR holds the connect's result,
    // and 0 means it did.
    return rc == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

// A connected socket with send and receive limits, or -1.
int connect_to(const struct addrinfo *ai)
{
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0)
        return -1;
    int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode lets the connect be bounded by wait_connected instead of the system's own
    // connect timeout.
    bool ok = flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    if (ok && connect(fd, ai->ai_addr, ai->ai_addrlen) != 0)
        ok = errno == EINPROGRESS && wait_connected(fd);
    struct timeval tv = {P2P_TIMEOUT_MS / 1000, 0};
    // The original flags are restored, making the socket blocking again. The 5 s limits then keep
    // p2p_send and p2p_recv from waiting forever. All of this runs only if the connect succeeded.
    ok = ok && fcntl(fd, F_SETFL, flags) == 0 && setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
         setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
    // Every failure after socket() closes the descriptor, so the caller only sees -1.
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

int connect_server()
{
    char host[256];
    // A missing parameter leaves the host empty, and the function returns -1 before any lookup.
    get_param_value(CONFIG_DB_PATH, kServerParam, host, sizeof host, "");
    char port[16];
    snprintf(port, sizeof port, "%d", P2P_PORT);
    // "host:port"; a text with more colons is an IPv6 address alone.
    char *colon = strchr(host, ':');
    if (colon && colon == strrchr(host, ':')) {
        *colon = '\0';
        snprintf(port, sizeof port, "%.15s", colon + 1);
    }
    if (!host[0])
        return -1;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV means a port that is not digits makes getaddrinfo fail, and the function
    // returns -1.
    hints.ai_flags = AI_NUMERICSERV;
    struct addrinfo *found = nullptr;
    if (getaddrinfo(host, port, &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Addresses are tried in the resolver's order, and the loop stops at the first one that
    // connects.
    for (const struct addrinfo *ai = found; ai && fd < 0; ai = ai->ai_next)
        fd = connect_to(ai);
    freeaddrinfo(found);
    return fd;
}

// Sends the message and reads the server's verdict; the server's text is
// passed on to the core daemon when it accepted the device.
int link_exchange(int fd, const P2pLinkMessage &msg)
{
    if (p2p_create_keyfile(kKeyFile) != 0 || p2p_cli_switch_keyfile(kKeyFile) != 0)
        return LINK_KEYFILE;
    int32_t head[P2P_HEADER_WORDS] = {};
    head[0] = 2;
    // head[2] carries the size that rsa_cal_ensize gives for the 568-byte message. A negative size
    // is reported as a key-file failure.
    head[2] = rsa_cal_ensize(static_cast<int>(sizeof msg));
    head[4] = 1;
    if (head[2] < 0)
        return LINK_KEYFILE;
    // Any send or receive failure, including the 5 s socket timeouts, is reported as LINK_NETWORK.
    // The server's header overwrites head.
    if (p2p_send(fd, head, sizeof head, 0) < 0 || p2p_send(fd, &msg, sizeof msg, 1) < 0 ||
        p2p_recv(fd, head, sizeof head) < 0)
        return LINK_NETWORK;
    // In the reply, head[3] is 2 for a refusal. Any other nonzero value is a network error, and
    // only 0 goes on to read the block.
    if (head[3] == 2)
        return LINK_REFUSED;
    if (head[3] != 0)
        return LINK_NETWORK;
    // The block's size comes from the server: only a sane one is read.
    int32_t size = head[2];
    // Keeping size between 1 and 4096 keeps the read inside the stack buffer.
    if (size <= 0 || size > P2P_MAX_BLOCK)
        return LINK_NETWORK;
    char block[P2P_MAX_BLOCK];
    if (p2p_recv(fd, block, size) < 0)
        return LINK_NETWORK;
    // The length runs up to the first NUL and is capped at the smaller of size and 128. For
    // example, a 300-byte block with no NUL in its first 128 bytes passes on 128 bytes without a
    // terminator.
    size_t len = strnlen(block, static_cast<size_t>(size < P2P_TEXT ? size : P2P_TEXT));
    cgi_notify(NET_REQ_P2P_ENABLE, block, static_cast<int32_t>(len));
    return LINK_OK;
}

} // namespace

// The 8702 reply reaches on_get_p2p_info_cb through the module's reply table.
void on_get_p2p_info(const char *)
{
    cgi_query(on_network_ipc_callback, NET_REQ_P2P_STATE, nullptr, 0, CGI_JSON);
}

void on_get_p2p_info_cb(int, const void *payload)
{
    P2pStateReply state;
    // The payload is copied into an aligned local record before its fields are read.
    memcpy(&state, payload, sizeof state);
    cgi_fields_writeback(kStateFields, &state);
}

void on_set_p2p_info(const char *req)
{
    CgiJsonRequest body(req);
    // An on/off member, read as json-c converts it (true is 1, as the other
    // pages send their switches).
    int enable = 0;
    // Without a parsed body or an "enableP2P" member, nothing is sent to the daemon.
    if (!body.obj || on_cgi_get_int_from_json(body.obj, "enableP2P", &enable) != 0)
        return;
    P2pRecord p2p;
    memset(&p2p, 0, sizeof p2p);
    // Enabling sends a zeroed record with only enable set, and reply 8700 answers the page.
    // Disabling reads the stored record, clears enable, stores it and then sends it, with reply
    // 8701. A failed read or write answers through cgi_store_ok and tells the daemon nothing.
    if (enable != 0) {
        p2p.enable = enable;
        cgi_query(on_network_ipc_callback, NET_REQ_P2P_ENABLE, &p2p, sizeof p2p, CGI_TEXT);
        return;
    }
    if (!cgi_store_ok(read_p2p_info(CONFIG_DB_PATH, &p2p), kSetAnswersText))
        return;
    p2p.enable = 0;
    if (!cgi_store_ok(write_p2p_info(CONFIG_DB_PATH, &p2p), kSetAnswersText))
        return;
    cgi_query(on_network_ipc_callback, NET_REQ_P2P_DISABLE, &p2p, sizeof p2p, CGI_TEXT);
}

void on_set_p2p_enable_cb(int count, const void *payload)
{
    int32_t status = 0;
    if (!cgi_reply_status(count, payload, &status))
        return;
    const char *text = "ERR_UNKNOWN";
    // Statuses 1 and 4, and any status not listed, answer "ERR_UNKNOWN".
    switch (status) {
    case 0: text = "ERR_OK"; break;
    case 2: text = "ERR_NOTFOUND"; break;
    case 3: text = "ERR_NETWORK"; break;
    case 5: text = "ERR_MAC_FORMAT"; break;
    case 6: text = "ERR_AUTH_FAILED"; break;
    case 7: text = "ERR_NO_UUID"; break;
    default: break;
    }
    cgi_writeback_webserver(CGI_TEXT, text);
}

void on_set_p2p_disable_cb(int count, const void *payload)
{
    cgi_answer_status_text(count, payload, "OK", "ERR");
}

void on_get_p2p_link_test(const char *req)
{
    CgiJsonRequest body(req);
    if (!body.obj)
        return;
    P2pRecord p2p;
    if (read_p2p_info(CONFIG_DB_PATH, &p2p) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    P2pLinkMessage msg;
    memset(&msg, 0, sizeof msg);
    char mac1[18], mac2[18];
    // Only the first of the two MAC addresses goes into the message.
    get_mac_addr(mac1, mac2);
    copy_text(msg.mac, mac1);
    on_cgi_get_string_from_json(body.obj, "deviceName", msg.device_name, sizeof msg.device_name);
    on_cgi_get_string_from_json(body.obj, "sn", msg.sn, sizeof msg.sn);
    // The stored texts go on as they are, whole fields.
    memcpy(msg.link_info, p2p.link_info, sizeof msg.link_info);
    memcpy(msg.link_id, p2p.link_id, sizeof msg.link_id);

    // If no connection is made, the answer is "3". Otherwise the answer is link_exchange's code as
    // decimal text, for example "0".
    int result = LINK_NETWORK;
    int fd = connect_server();
    if (fd >= 0) {
        result = link_exchange(fd, msg);
        close(fd);
    }
    char text[16];
    snprintf(text, sizeof text, "%d", result);
    cgi_writeback_webserver(CGI_TEXT, text);
}

void on_set_p2p_unbind(const char *)
{
    cgi_query(on_network_ipc_callback, NET_REQ_P2P_UNBIND, nullptr, 0, CGI_JSON);
}

// Reply 7302's status is answered as {"res": status}.
void on_set_p2p_unbind_cb(int count, const void *payload)
{
    net_answer_res(count, payload);
}
