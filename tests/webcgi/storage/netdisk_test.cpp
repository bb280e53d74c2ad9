// Network disks: "/6201" add, "/6203" edit, "/6200" delete, "/6202" the
// shares of a server.
#include <gtest/gtest.h>

#include "pages_fixture.h"

using namespace nvrtest;
using namespace storagetest;

namespace {

// Fixture helpers for network disks: slot lists sent to the daemon, records as the routes store
// them, and the layout of their log entries.
class NetDiskTest : public StoragePageTest {
protected:
    // A negative count means "as many as the vector holds"; at most 33 slots are copied, the size
    // of the list record.
    static SlotList slots(std::vector<int32_t> v, int32_t count = -1)
    {
        SlotList l = zeroed<SlotList>();
        l.count = count < 0 ? static_cast<int32_t>(v.size()) : count;
        for (size_t i = 0; i < v.size() && i < 33; i++)
            l.slots[i] = v[i];
        return l;
    }

    // A network disk as the add and edit routes store it.
    static DiskRecord share(int32_t slot, int32_t type, const char *vendor, const char *address,
                            const char *directory, const char *user, const char *password)
    {
        DiskRecord d = stored(slot, type, vendor, address, directory, user, password);
        // Records written by the add and edit routes carry property 1; the disk page sets it
        // otherwise.
        d.property = 1;
        return d;
    }

    static DiskRecord stored_disk(int32_t slot)
    {
        DiskRecord d;
        read_disk(CONFIG_DB_PATH, &d, slot);
        return d;
    }

    // A log entry of a network disk: (4, sub, 0, slot), detail kind and
    // the kind text, server and share path.
    static void expect_net_log(const DaemonMsg &m, int64_t sub, int32_t slot, int32_t kind, const char *kind_text,
                               const char *address, const char *directory)
    {
        // The detail is a kind word followed by a NetDiskLogDetail of 208 bytes; everything after
        // those 212 bytes must be zero.
        expect_oplog(m, sub, 0, slot);
        OpLog log = oplog_of(m);
        NetDiskLogDetail want = zeroed<NetDiskLogDetail>();
        copy_text(want.kind, kind_text);
        copy_text(want.address, address);
        copy_text(want.directory, directory);
        EXPECT_EQ(log.detail_size, 4 + 208);
        EXPECT_EQ(hex(log.detail.substr(0, 212)), hex(le32(kind) + bytes_of(want)));
        EXPECT_EQ(log.detail.substr(212), Bytes(log.detail.size() - 212, '\0'));
    }
};

// One slot list goes out on 3507; "res" echoes the daemon's status while "status" stays 0; each
// disk then gets its own 3485 log entry, sub 219 with kind 101. With no type given, type 3 is
// stored and logged as "NFS".
TEST_F(NetDiskTest, AddStoresAnnouncesAndLogsEachDisk)
{
    daemon.reply_status(3507, 7);
    CgiResult r = post("/6201", R"({"num":2,"port":[9,10],"vendor":["NAS","Backup"],
        "address":["192.168.1.20","nas.local"],"directory":["/export/nvr","/share/b"],
        "userName":["nvr%40site","backup"],"password":["p%2Bw%20x","bk"]})");
    EXPECT_EQ(r.out, json(R"({ "status": 0, "res": 7 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3507, 3485, 3485}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(bytes_of(slots({9, 10}))));
    expect_net_log(r.requests[1], 219, 9, 101, "NFS", "192.168.1.20", "/export/nvr");
    expect_net_log(r.requests[2], 219, 10, 101, "NFS", "nas.local", "/share/b");

    // Names and passwords arrive percent-encoded and are stored decoded.
    EXPECT_EQ(hex(bytes_of(stored_disk(9))),
              hex(bytes_of(share(9, 3, "NAS", "192.168.1.20", "/export/nvr", "nvr@site", "p+w x"))));
    EXPECT_EQ(hex(bytes_of(stored_disk(10))),
              hex(bytes_of(share(10, 3, "Backup", "nas.local", "/share/b", "backup", "bk"))));

    // The disk list shows them (absent until the daemon mounts them), with
    // the names encoded again for the page.
    daemon.reply(3433, Bytes());
    r = get("/6100");
    EXPECT_NE(r.body.find(R"("portId": 9, "vendorName": "NAS", "address": "192.168.1.20", )"
                          R"("directory": "\/export\/nvr")"),
              std::string::npos)
        << r.body;
    EXPECT_NE(r.body.find(R"("userName": "nvr%40site", "password": "p%2Bw%20x")"), std::string::npos) << r.body;
}

TEST_F(NetDiskTest, AddTakesTheTypeAndBoundsTheItems)
{
    daemon.reply_status(3507, 0);
    // Type 10 is SMB/CIFS; missing text items are empty; "num" beyond the
    // port array adds only the ports given.
    CgiResult r = post("/6201", R"({"num":5,"type":10,"port":["4",6],"vendor":["V"],"address":"notalist"})");
    EXPECT_EQ(r.out, json(R"({ "status": 0, "res": 0 })"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3507, 3485, 3485}));
    EXPECT_EQ(r.requests[0].payload, bytes_of(slots({4, 6})));
    expect_net_log(r.requests[1], 219, 4, 101, "SMB/CIFS", "", "");
    EXPECT_EQ(bytes_of(stored_disk(4)), bytes_of(share(4, 10, "V", "", "", "", "")));
    EXPECT_EQ(bytes_of(stored_disk(6)), bytes_of(share(6, 10, "", "", "", "", "")));

    // At most 33 disks, whatever "num" says.
    std::string ports;
    for (int i = 1; i <= 36; i++)
        ports += (i > 1 ? "," : "") + std::to_string(i);
    r = post("/6201", "{\"num\":40,\"port\":[" + ports + "]}");
    std::vector<int32_t> first33;
    for (int i = 1; i <= 33; i++)
        first33.push_back(i);
    // One 3507 plus 33 log entries; slot 34 is never stored, so its record reads as disabled.
    ASSERT_EQ(r.requests.size(), 34u);
    EXPECT_EQ(r.requests[0].payload, bytes_of(slots(first33)));
    EXPECT_EQ(stored_disk(33).enable, 1);
    EXPECT_EQ(stored_disk(34).enable, 0);
}

// Each text is cut to its field: 63 characters for vendor and address, 127 for directory and 32
// for password. The user is decoded before the cut, so 90 encoded characters become 30.
TEST_F(NetDiskTest, AddCutsTextsToTheirFields)
{
    daemon.reply_status(3507, 0);
    std::string long_vendor(100, 'v'), long_dir = "/" + std::string(200, 'd');
    std::string encoded_user;  // 90 characters encoded, 30 decoded
    for (int i = 0; i < 30; i++)
        encoded_user += "%61";
    std::string body = "{\"num\":1,\"port\":[7],\"vendor\":[\"" + long_vendor + "\"],\"address\":[\"" +
                       std::string(80, 'a') + "\"],\"directory\":[\"" + long_dir + "\"],\"userName\":[\"" +
                       encoded_user + "\"],\"password\":[\"" + std::string(40, 'p') + "%4\"]}";
    EXPECT_EQ(post("/6201", body).out, json(R"({ "status": 0, "res": 0 })"));
    DiskRecord d = stored_disk(7);
    EXPECT_EQ(std::string(d.vendor), std::string(63, 'v'));
    EXPECT_EQ(std::string(d.address), std::string(63, 'a'));
    EXPECT_EQ(std::string(d.directory), long_dir.substr(0, 127));
    EXPECT_EQ(std::string(d.user), std::string(30, 'a'));
    // The password's trailing "%4" falls past the 32 kept characters and is dropped with them.
    EXPECT_EQ(std::string(d.password), std::string(32, 'p'));
    // A malformed escape stays as it is; a decoded NUL ends the text.
    post("/6201", R"({"num":1,"port":[8],"userName":["a%zz%4"],"password":["ab%00cd"]})");
    d = stored_disk(8);
    EXPECT_EQ(std::string(d.user), "a%zz%4");
    // The field holds "ab" followed only by zeros, since "%00" ends the text and "cd" is not
    // stored.
    EXPECT_EQ(Bytes(d.password, sizeof d.password), Bytes("ab") + Bytes(31, '\0'));
}

TEST_F(NetDiskTest, InvalidAddRequestsDoNothing)
{
    DiskRecord old = share(9, 3, "old", "srv", "/x", "u", "p");
    write_disk(CONFIG_DB_PATH, &old);
    const Bytes before = store_snapshot();
    daemon.reply_status(3507, 0);
    // Refused: port 0 or 37, a non-numeric or null port, a text num, a text type, a top-level
    // array, bad JSON and an empty body; the store must be left byte for byte as it was.
    expect_refused("/6201", {
             R"({"num":2,"port":[9,0]})",
             R"({"num":1,"port":[37]})",
             R"({"num":2,"port":[9,"x"]})",
             R"({"num":2,"port":[9,null]})",
             R"({"num":"two","port":[9]})",
             R"({"num":1,"type":"nfs","port":[9]})",
             "[1]",
             "not json",
             "",
         });
    EXPECT_EQ(store_snapshot(), before);
}

TEST_F(NetDiskTest, AddWithoutReplyAnswersCgiErrorAndLogsNothing)
{
    // The disk is stored before the daemon is asked, so it stays stored when no reply comes; no
    // log entry is written.
    CgiResult r = post("/6201", R"({"num":1,"port":[9],"address":["srv"]})");
    EXPECT_EQ(r.out, text("CGI ERROR"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3507}));
    EXPECT_EQ(std::string(stored_disk(9).address), "srv");
}

TEST_F(NetDiskTest, RemovalFromAStoreThatFailsTellsNobody)
{
    // With the store failing, deletion answers "CGI ERROR" before any message is sent, even though
    // replies are ready.
    break_store();
    daemon.reply_status(3507, 0);
    daemon.reply_status(3439, 0);
    CgiResult r = post("/6200", R"({"num":1,"port":[9]})");
    EXPECT_EQ(r.out, text("CGI ERROR"));
    EXPECT_TRUE(r.requests.empty());
}

// Edit sends the slot on 3439 and logs sub 221 with kind 110. Fields missing from the body become
// empty rather than keeping the old values; group and property come from the stored record.
TEST_F(NetDiskTest, EditReplacesTheShareKeepsGroupAndPropertyAndLogsIt)
{
    // Group and property as the disk page set them ("/6101").
    DiskRecord old = share(9, 3, "old", "srv", "/x", "u", "p");
    old.group = 2;
    old.property = 0;
    write_disk(CONFIG_DB_PATH, &old);
    struct Case {
        const char *body;
        DiskRecord want;
        const char *kind_text;
    } cases[] = {
        {R"({"port":9,"type":10,"vendor":"NAS2","address":"10.0.0.2","directory":"/s","userName":"a%40b","password":"pw"})",
         share(9, 10, "NAS2", "10.0.0.2", "/s", "a@b", "pw"), "SMB/CIFS"},
        {R"({"port":"9","address":"10.0.0.3"})", share(9, 3, "", "10.0.0.3", "", "", ""), "NFS"},
        // Another type gets an empty kind text in the log.
        {R"({"port":9,"type":5,"address":"h"})", share(9, 5, "", "h", "", "", ""), ""},
    };
    for (Case &c : cases) {
        c.want.group = 2;
        c.want.property = 0;
        // The record the previous case left must still be a network disk.
        DiskRecord again = old;
        // Each case rewrites the original record, because the previous case replaced the share it
        // would otherwise find.
        write_disk(CONFIG_DB_PATH, &again);
        daemon.reply_status(3439, 4);
        CgiResult r = post("/6203", c.body);
        EXPECT_EQ(r.out, json(R"({ "status": 0, "res": 4 })")) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3439, 3485})) << c.body;
        EXPECT_EQ(r.requests[0].payload, le32(9));
        expect_net_log(r.requests[1], 221, 9, 110, c.kind_text, c.want.address, c.want.directory);
        EXPECT_EQ(hex(bytes_of(stored_disk(9))), hex(bytes_of(c.want))) << c.body;
    }

    const Bytes before = store_snapshot();
    expect_refused("/6203", {R"({"address":"h"})", R"({"port":0,"address":"h"})", R"({"port":37})",
                             R"({"port":"nine"})", R"({"port":9,"type":"x"})", "not json"});
    EXPECT_EQ(store_snapshot(), before);
}

// When the slot holds no enabled network disk, its group and property are not carried over, so the
// result equals share(9, 3, ...) with its default group and property 1.
TEST_F(NetDiskTest, EditOfASlotWithoutAnEnabledNetworkDiskStartsFresh)
{
    struct Case {
        const char *what;
        DiskRecord held; // slot 0: nothing stored
    } cases[] = {
        {"empty slot", DiskRecord{}},
        {"local disk", [] {
             DiskRecord d = share(9, 1, "WDC", "", "", "", "");
             d.group = 3;
             d.property = 0;
             return d;
         }()},
        {"disabled network disk", [] {
             DiskRecord d = share(9, 10, "NAS", "srv", "/x", "", "");
             d.enable = 0;
             d.group = 3;
             d.property = 0;
             return d;
         }()},
    };
    for (const Case &c : cases) {
        DiskRecord blank;
        memset(&blank, 0, sizeof blank);
        blank.slot = 9;
        // A held slot of 0 marks the empty case, and a zeroed record for slot 9 is written in its
        // place.
        write_disk(CONFIG_DB_PATH, c.held.slot ? &c.held : &blank);
        daemon.reply_status(3439, 0);
        CgiResult r = post("/6203", R"({"port":9,"type":3,"address":"srv2","directory":"/y"})");
        EXPECT_EQ(r.out, json(R"({ "status": 0, "res": 0 })")) << c.what;
        EXPECT_EQ(hex(bytes_of(stored_disk(9))), hex(bytes_of(share(9, 3, "", "srv2", "/y", "", "")))) << c.what;
    }
}

TEST_F(NetDiskTest, DeleteAnnouncesTheSlotsAndLogsTheStoredOnes)
{
    DiskRecord nfs = share(9, 3, "NAS", "192.168.1.20", "/export/nvr", "u", "p");
    DiskRecord smb = share(10, 10, "NAS", "192.168.1.21", "/share", "u", "p");
    write_disk(CONFIG_DB_PATH, &nfs);
    write_disk(CONFIG_DB_PATH, &smb);
    const Bytes before = store_snapshot();

    daemon.reply_status(3508, 0);
    // Every listed slot goes out on 3508, but log entries are written only for the slots found in
    // the store: 11 is not stored and is not logged. Each kind text comes from the stored type.
    CgiResult r = post("/6200", R"({"num":3,"port":[9,"10",11]})");
    EXPECT_EQ(r.out, text("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3508, 3485, 3485}));
    EXPECT_EQ(r.requests[0].payload, bytes_of(slots({9, 10, 11})));
    expect_net_log(r.requests[1], 220, 9, 101, "NFS", "192.168.1.20", "/export/nvr");
    expect_net_log(r.requests[2], 220, 10, 101, "SMB/CIFS", "192.168.1.21", "/share");
    // The daemon removes the records, not this program.
    EXPECT_EQ(store_snapshot(), before);

    // With a failing status, nothing is logged.
    daemon.reply_status(3508, 1);
    r = post("/6200", R"({"num":1,"port":[11]})");
    EXPECT_EQ(r.out, text("Error"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3508}));
}

TEST_F(NetDiskTest, DeleteNeverAnnouncesMoreSlotsThanItCarries)
{
    daemon.reply_status(3508, 0);
    std::string ports;
    for (int i = 1; i <= 36; i++)
        ports += (i > 1 ? "," : "") + std::to_string(i);
    // num 40 with 36 ports sends only the first 33 slots; none of them is stored, so no log
    // follows.
    CgiResult r = post("/6200", "{\"num\":40,\"port\":[" + ports + "]}");
    std::vector<int32_t> first33;
    for (int i = 1; i <= 33; i++)
        first33.push_back(i);
    EXPECT_EQ(r.out, text("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3508}));
    EXPECT_EQ(r.requests[0].payload, bytes_of(slots(first33)));

    // "num" beyond the array: the count is what the list carries.
    r = post("/6200", R"({"num":5,"port":[3]})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3508}));
    EXPECT_EQ(r.requests[0].payload, bytes_of(slots({3})));

    // Refused: port 0, a non-numeric port item, a text num, bad JSON and an empty body.
    expect_refused("/6200", {R"({"num":1,"port":[0]})", R"({"num":2,"port":[3,"x"]})", R"({"num":"x","port":[3]})",
                             "not json", ""});
}

TEST_F(NetDiskTest, DeleteWithoutReplyLogsNothing)
{
    DiskRecord nfs = share(9, 3, "NAS", "srv", "/x", "u", "p");
    write_disk(CONFIG_DB_PATH, &nfs);
    // With no reply, nothing is logged, even though slot 9 is stored.
    CgiResult r = post("/6200", R"({"num":1,"port":[9]})");
    EXPECT_EQ(r.out, text("CGI ERROR"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3508}));
}

class ShareListTest : public NetDiskTest {
protected:
    // The reply layout is a count word followed by 256-byte zero-padded path fields; the count is
    // set separately, so it can claim more or fewer paths than the payload holds.
    static Bytes shares(int32_t count, std::vector<std::string> paths)
    {
        Bytes b = le32(count);
        for (const std::string &p : paths) {
            Bytes field(256, '\0');
            field.replace(0, p.size() < 256 ? p.size() : 256, p.substr(0, 256));
            b += field;
        }
        return b;
    }
};

TEST_F(ShareListTest, AnswersThePathsTheReplyCarries)
{
    // A path that fills all 256 bytes has no terminator, and the "tail" after it must not be read
    // into it.
    std::string full(256, 'f');  // fills its field: read no further
    struct Case {
        Bytes reply;
        std::string out;
    } cases[] = {
        {shares(2, {"/export/nvr", "/share"}),
         R"({ "resultString": "OK", "NAS": [ { "filePath": "\/export\/nvr" }, { "filePath": "\/share" } ] })"},
        {shares(0, {}), R"({ "resultString": "NO", "NAS": [ ] })"},
        {Bytes(), R"({ "resultString": "NO", "NAS": [ ] })"},
        {shares(-3, {"/a"}), R"({ "resultString": "NO", "NAS": [ ] })"},
        // The count is bounded by the paths the payload holds.
        {shares(100, {"/a"}), R"({ "resultString": "OK", "NAS": [ { "filePath": "\/a" } ] })"},
        {shares(1, {full}) + "tail", R"({ "resultString": "OK", "NAS": [ { "filePath": ")" + full + R"(" } ] })"},
    };
    for (const Case &c : cases) {
        daemon.reply(3440, c.reply);
        CgiResult r = post("/6202", R"({"port":9,"serverAddr":"192.168.1.20"})");
        EXPECT_EQ(r.out, json(c.out)) << hex(c.reply.substr(0, 8));
        // The query carries the slot and the server address, zero-padded.
        ShareQuery q = zeroed<ShareQuery>();
        q.slot = 9;
        copy_text(q.address, "192.168.1.20");
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3440}));
        EXPECT_EQ(r.requests[0].payload, bytes_of(q));
    }
}

// 70 paths are cut to 64; the last one kept is "/p63".
TEST_F(ShareListTest, AtMost64Paths)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 70; i++)
        paths.push_back("/p" + std::to_string(i));
    daemon.reply(3440, shares(70, paths));
    CgiResult r = post("/6202", R"({"serverAddr":"srv"})");
    json_object *o = json_tokener_parse(r.body.c_str());
    ASSERT_TRUE(o);
    json_object *nas = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(o, "NAS", &nas));
    ASSERT_EQ(json_object_array_length(nas), 64u);
    json_object *last = nullptr;
    json_object_object_get_ex(json_object_array_get_idx(nas, 63), "filePath", &last);
    EXPECT_STREQ(json_object_get_string(last), "/p63");
    json_object_put(o);
    // The slot defaults to 0; the address is cut to 63 characters.
    ShareQuery q = zeroed<ShareQuery>();
    copy_text(q.address, "srv");
    EXPECT_EQ(r.requests[0].payload, bytes_of(q));

    // A 100-character address goes out cut to 63 characters.
    r = post("/6202", "{\"port\":1,\"serverAddr\":\"" + std::string(100, 's') + "\"}");
    q.slot = 1;
    copy_text(q.address, std::string(63, 's').c_str());
    EXPECT_EQ(r.requests[0].payload, bytes_of(q));
}

TEST_F(ShareListTest, RefusedOrUnansweredRequests)
{
    // Refused: port 37, a non-numeric port, bad JSON and an empty body.
    expect_refused("/6202", {R"({"port":37,"serverAddr":"srv"})", R"({"port":"x"})", "not json", ""});
    // Too short for the count: no reply.
    daemon.reply(3440, Bytes(2, '\0'));
    CgiResult r = post("/6202", R"({"port":9,"serverAddr":"srv"})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3440}));
}

} // namespace
