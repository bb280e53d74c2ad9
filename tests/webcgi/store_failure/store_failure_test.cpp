// Set routes against a config store that fails. Each route of the table runs
// first against a working store, with a request that reaches its write; a
// route that changed the store there is a set route, and it then runs
// against stores that cannot be used, and against one that reads but refuses
// every write (so that a write whose result is dropped shows, even after
// the reads before it went through). It must neither answer as it did when
// the write went through (nor "OK") nor send the core daemon anything: no
// notice of a change that was never stored, no operation log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "route_listing.h"

using namespace nvrtest;

namespace {

struct RouteRequest {
    std::string method; // "GET": text is the query; "POST": a JSON body
    std::string text;
};

RouteRequest post_body(const std::string &body)
{
    return {"POST", body};
}

// Requests that reach each set route's write, given the records seed() puts
// in the store. A set route added to the table needs a line here.
const std::map<std::string, RouteRequest> &set_requests()
{
    static const std::map<std::string, RouteRequest> m = {
        // storage
        {"/6101", post_body(R"({"portId": 3, "property": 1, "group": 2})")},
        {"/6207", post_body(R"({"port": 6, "hddType": 1})")},
        {"/6109", {"GET", "1"}},
        {"/6201", post_body(R"({"num":1,"port":[9],"vendor":["NAS"],"address":["srv"],"directory":["/x"]})")},
        {"/6203", post_body(R"({"port":9,"type":10,"address":"srv","directory":"/x"})")},
        {"/6210", post_body(R"({"group_enable":1,"channel":["1100"]})")},
        {"/6221", post_body(R"({"enable":1,"backupTime":"02:30","channel":"11","port":3})")},
        // motion
        {"/6012", post_body(R"({"camId":3,"enable":1,"sensitivity":4,"triChannels":"1010","triAlarms":6,)"
                            R"("interval":30,"motionTable":"ffff","enableQX":1})")},
        {"/6013", post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})")},
        {"/6112", post_body(R"({"chnid":2,"enableQX":0,"sensitivity":5,"motionTable":"g","copyChn":[0,1],)"
                            R"("copyCnt":2})")},
        {"/6113", post_body(R"({"camId":2,"enable":1,"sensitivity":6,"enableQX":0})")},
        {"/6114", post_body(R"({"camId":2,"sensitivity":6,"triChannels":"0110","triAlarms":3,"interval":1,)"
                            R"("enableQX":0})")},
        {"/6117", post_body(R"({"chnid":9,"enable":1})")},
        {"/6118", post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})")},
        {"/6119", post_body(R"({"camId":6,"type":1,"triChannels":"11","triAlarms":9})")},
        {"/6152", post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})")},
        {"/6159", post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})")},
        // on-screen display, video loss
        {"/6001", post_body(R"({"camId":3,"camName":"Gate","showName":1,"showDate":1,"showWeek":0,"dateFormat":2,)"
                            R"("timeFormat":1,"datePosX":0.5,"datePosY":1,"namePosX":2,"namePosY":3,"alpha":9})")},
        {"/6002", post_body(R"({"camId":3,"camName":"Hall"})")},
        {"/6016", post_body(R"({"camId":4,"enable":1,"triAlarms":6,"interval":30})")},
        {"/6017", post_body(R"({"camId":4,"enable":1,"schedule":[]})")},
        {"/6095", post_body(R"({"chnid":2,"dialog":{"triAlarms":1},"copyChn":[0],"copyCnt":1})")},
        {"/6121", post_body(R"({"enable":1,"interval":30,"cnt":1,"chnid":[1],"schedule":[]})")},
        {"/6122", post_body(R"({"enable":1,"interval":30,"cnt":1,"chnid":[1],"schedule":[]})")},
        {"/6123", post_body(R"({"cnt":1,"chnid":[1],"triAlarms":1})")},
        {"/6165", post_body(R"({"camId":3,"cnt":2,"chnid":[3,4],"schedule":[]})")},
        // smart analytics settings kept in the cameras: the dialog is stored first
        {"/6133", post_body(R"({"chnid":1,"type":0,"copyChn":"11","dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6135", post_body(R"({"chnid":1,"type":2,"dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6137", post_body(R"({"chnid":1,"type":3,"dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6139", post_body(R"({"chnid":1,"dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6141", post_body(R"({"chnid":1,"type":5,"dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6143", post_body(R"({"chnid":1,"type":6,"dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6145", post_body(R"({"chnid":1,"lineEnable":[1]})")},
        {"/6171", post_body(R"({"chnid":1,"dialog":{"chnid":1,"triAlarms":2}})")},
        {"/6193", post_body(R"({"chnid":1,"dialog":{"chnid":1,"triAlarms":2}})")},
        // smart analytics events, licence-plate recognition and plate lists
        {"/6149", post_body(R"({"chnid":0,"event":0,"enable":1})")},
        {"/6150", post_body(R"({"channel":1,"event":0,"type":0,"triAlarms":3})")},
        {"/6180", post_body(R"({"chnid":1,"mode":0,"enable":1})")},
        {"/6182", post_body(R"({"chnid":1,"dialog":{"triAlarms":2}})")},
        {"/6183", post_body(R"({"cnt":1,"plate":["P9"]})")},
        {"/6184", post_body(R"({"cnt":1,"plate":[["black","P1"]]})")},
        {"/6185", post_body(R"({"cnt":1,"plate":[["P9","white","P1"]]})")},
        // camera
        {"/2003", post_body(R"({"id": 2, "name": "Hall", "enable": 1, "camProtocol": 2, "ipAddr": "10.0.0.22", )"
                            R"("managePort": 85, "transmitProtocol": 1, "syncTime": 1, "userName": "new", )"
                            R"("password": "newpw"})")},
        {"/2004", post_body(R"({"id": 5, "name": "Lobby", "enable": 1, "camProtocol": 1, "ipAddr": "10.0.0.9", )"
                            R"("managePort": 8000, "userName": "admin", "password": "pw1", "transmitProtocol": 1})")},
        {"/2005", post_body(R"({"chnid": 7})")},
        {"/2017", post_body(R"({"id": 4, "userName": "u2", "password": "p2"})")},
        {"/2031", post_body(R"({"id": 1, "transmitProtocol": 1, "syncTime": 1})")},
        {"/2067", post_body(R"({"groups":[{"enable":1,"name":"Hall"}]})")},
        {"/2070", post_body(R"({"groupid":1,"interval":30})")},
        {"/2074", post_body(R"({"id":1,"enable":1,"action":{"interval":9}})")},
        {"/2076", post_body(R"({"report":[{"reportType":1,"enable":1}]})")},
        {"/2077", post_body(R"({"chnId":2,"enable":1,"action":{"interval":9}})")},
        {"/2036", post_body(R"({"channel": 2, "start": 0, "end": 8, "schedule_motion": [[["00:00","23:59",1]]], )"
                            R"("schedule_loitering": [[["01:00","02:00",1]]]})")},
        {"/2048", post_body(R"({"channel": 3, "exposure": [{"exposureTime": 10, "gainLevel": 20}]})")},
        // users
        {"/6071", post_body(R"({"name":"dave","type":1,"permission":0,"remotePermission":0})")},
        {"/6072", post_body(R"({"id":2,"name":"robert","password":"NEWPASS","type":1})")},
        {"/6073", post_body(R"({"id":3,"type":2})")},
        {"/1024", {"GET", ""}},
        // recording
        {"/6031", post_body(R"({"id": 4, "enable": 1, "type": 0, "name": "Spring"})")},
        {"/6041", post_body(R"({"schedule":[{"wholedayEnable":1,"wholedayActionType":1,"plans":[]}],"cnt":2,)"
                            R"("chnid":[0,1],"recordplanmode":1})")},
        {"/6043", post_body(R"({"records":[{"id":0,"mode":1},{"id":1,"mode":2}]})")},
        {"/6045", post_body(R"({"prevRecordOn":1,"prevRecordDuration":5,"postRecordOn":1,"postRecordDuration":30,)"
                            R"("audioEnable":1,"recordStreamType":1,"recordExpDate":30,"camAnr":1,"cnt":2,)"
                            R"("chnid":[0,1]})")},
        // PTZ
        {"/6051", post_body(R"({"cnt":2,"chnid":[0,3],"connectType":1,"baudRate":9600,"dataBits":8,"stopBits":1,)"
                            R"("parityType":0,"protocol":2,"address":1})")},
        {"/6054", post_body(R"({"camId":2,"pan_speed":5,"tilt_speed":5,"zoom_speed":3,"foucs_speed":2})")},
        {"/6055", post_body(R"({"chn":1,"tourid":2,"rowsize":1,"path":[{"preset":1,"speed":4,"time":10}]})")},
        {"/6057", post_body(R"({"chn":1,"tourid":2})")},
        // factory options
        {"/vb.htm", {"GET", "decode=1"}},
        // system maintenance (the state poll repairs channel 0's motion intervals)
        {"/1005", {"GET", ""}},
        {"/1017", post_body(R"({"logRetention": 4, "photoRetention": 2})")},
        {"/1033", post_body(R"({"enable": 1, "wday": 3, "hour": 4, "minutes": 30, "seconds": 0})")},
        // system information and service pages
        {"/1012", post_body(R"({"hostName": "Gate", "deviceId": 4})")},
        {"/6081", post_body(R"({"mainResolution": 3, "audioOutputOn": 1, "audioVolume": 50, "hdmiAudioOn": 1, )"
                            R"("subResolution": 2, "wizardEnable": 0, "hostname": "Hall", "deviceId": 12, )"
                            R"("displayMode": 1, "subEnable": 1})")},
        {"/ipc", post_body(R"({"startip": "10.0.0.10", "chnNum": 2, "chnFre": 2})")},
        {"/1023", {"GET", ""}},
        {"/6301", post_body(R"({"filterEnable": 1, "filterType": 0, "filterList": [{"address": "10.0.0.1"}]})")},
        // network services (ports as stored, so that no port check runs)
        {"/7051", post_body(R"({"enableSsh":1,"sshPort":0,"httpPort":0,"rtspPort":0,"servicePort":0,"enableMsg":1})")},
        {"/7061", post_body(R"({"enableP2P":0})")},
        {"/7085", {"GET", ""}},
        {"/7086", post_body(R"({"httpsenable":0})")},
        {"/7091", post_body(R"({"v1_enable":1})")},
        {"/7034", post_body(R"({"enable":1,"ip":"239.0.0.1"})")},
        {"/7096", post_body(R"({"defaultRoute":1})")},
        // snapshots, exceptions, camera alarms, PTZ actions of events, alarm-input schedules
        {"/6125", post_body(R"({"schedule":[],"cnt":1,"chnid":[1],"enable":1,"interval":5})")},
        {"/6126", post_body(R"({"schedule":[],"cnt":1,"chnid":[1],"enable":1,"interval":5,"triSnapshot":"1"})")},
        {"/6127", post_body(R"({"camId":1,"type":1,"cnt":1,"chnid":[1],"triAlarms":1})")},
        {"/6167", post_body(R"({"camId":1,"schedule":[],"cnt":1,"chnid":[1]})")},
        {"/6170", post_body(R"({"camId":1,"schedule":[]})")},
        {"/6097", post_body(R"({"chnid":1,"copyChn":"011","action":[{"interval":3}]})")},
        {"/6160", post_body(R"({"type":1,"chn_id":1,"acto_ptz_channel":3,"acto_ptz_type":1})")},
        {"/6162", post_body(R"({"type":1,"chn_id":1,"acto_ptz_channel":3})")},
        {"/6163", post_body(R"({"type":1,"chn_id":1,"old_chn_id":2,"acto_ptz_channel":3})")},
        {"/6164", post_body(R"({"type":1,"chn_id":1,"ptzChannel":[3]})")},
        {"/6175", post_body(R"({"schedule":[[["01:00","02:00",1]]],"cnt":1,"chnid":[1]})")},
        {"/6177", post_body(R"({"quality":1,"cnt":1,"chnid":[1]})")},
        {"/6998", post_body(R"({"exception":[1,2,3,4,5,6,7],"httpParams":{}})")},
        {"/6091", post_body(R"({"camId":4,"enable":1,"type":2,"triActions":6,"triChannels":"0110"})")},
        {"/6093", post_body(R"({"camId":4,"enable":1,"type":2,"volume":5,"duration":3,"onEvent":1,"offEvent":0,)"
                            R"("ongoingEvent":1,"triActions":6,"triChannels":"0110"})")},
    };
    return m;
}

// A route with no line above gets a request that names channel, camera
// and record 0, so that a new set route is still found by its store change.
RouteRequest request_for(const std::string &path)
{
    auto it = set_requests().find(path);
    if (it != set_requests().end())
        return it->second;
    return post_body(R"({"chnid":0,"camId":0,"id":0,"portId":0})");
}

// Records the set routes above change or look up first.
void seed()
{
    for (int32_t slot : {3, 6}) {
        DiskRecord d;
        memset(&d, 0, sizeof d);
        d.slot = slot;
        d.enable = 1;
        d.type = 1;
        snprintf(d.vendor, sizeof d.vendor, "WDC");
        ASSERT_EQ(write_disk(CONFIG_DB_PATH, &d), 0);
    }
    for (int32_t chn = 0; chn < 8; chn++) {
        CameraRecord c;
        memset(&c, 0, sizeof c);
        c.id = chn;
        c.enable = 1;
        snprintf(c.ip_addr, sizeof c.ip_addr, "10.0.0.%d", 100 + chn);
        c.manage_port = 80;
        ASSERT_EQ(write_camera(CONFIG_DB_PATH, &c), 0);
    }
    for (int32_t chn = 0; chn < 8; chn++) {
        MotionRecord m;
        memset(&m, 0, sizeof m);
        m.chnid = chn;
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    }
    const struct {
        int32_t id;
        const char *name;
        int32_t type;
    } users[] = {{0, "admin", 0}, {2, "bob", 1}, {3, "carol", 2}};
    for (const auto &u : users) {
        UserRecord r;
        memset(&r, 0, sizeof r);
        r.id = u.id;
        r.enable = 1;
        snprintf(r.name, sizeof r.name, "%s", u.name);
        snprintf(r.password, sizeof r.password, "pw");
        r.type = u.type;
        ASSERT_EQ(write_user(CONFIG_DB_PATH, &r), 0);
    }
    // The plate list has its own store file, there once a plate was listed.
    AnprPlateEntry plate;
    memset(&plate, 0, sizeof plate);
    snprintf(plate.type, sizeof plate.type, "black");
    snprintf(plate.plate, sizeof plate.plate, "P9");
    ASSERT_EQ(write_anpr_list(ANPR_DB_PATH, &plate), 0);
}

// The ways a store file is made unusable: something else where the file
// should be (opening fails), a file that is no database (every read and
// write fails), and a store whose every table refuses inserts, updates and
// deletes (reads work, writes fail). All hold for a process running as root.
enum class Broken { kDirectory, kGarbage, kWritesRefused };
const Broken kBrokenForms[] = {Broken::kDirectory, Broken::kGarbage, Broken::kWritesRefused};

const char *name_of(Broken b)
{
    switch (b) {
    case Broken::kDirectory:
        return "store is a directory";
    case Broken::kGarbage:
        return "store is no database";
    default:
        return "store refuses writes";
    }
}

// Every table of the store file refuses every change.
void refuse_writes(const std::string &file)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string &t : tables)
        for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
            std::string sql = "CREATE TRIGGER \"refuse_" + t + "_" + op + "\" BEFORE " + op + " ON \"" + t +
                              "\" BEGIN SELECT RAISE(ABORT, 'refused'); END";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
    sqlite3_close(db);
}

void break_stores(const TestRoot &root, Broken how)
{
    qxdb::close_all();
    for (const char *device_path : {CONFIG_DB_PATH, ANPR_DB_PATH, OEM_DB_PATH}) {
        std::string file = root.path(device_path);
        if (how == Broken::kWritesRefused) {
            if (access(file.c_str(), F_OK) == 0)
                refuse_writes(file);
            continue;
        }
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            unlink((file + suffix).c_str());
        if (how == Broken::kDirectory)
            root.mkdirs(device_path);
        else
            root.write_file(device_path, std::string(8192, 'g'));
    }
}

// One run of the route in a root of its own, with a daemon that answers
// every request with status 0.
struct Outcome {
    CgiResult result;
    bool store_changed = false;
};

Outcome run_route(const std::string &path, const RouteRequest &rq, const Broken *broken)
{
    TestRoot root;
    FakeDaemon daemon(root);
    daemon.reply_default([](int32_t code) {
        // "/6045" waits for a whole 520-byte result record (all results 0).
        Bytes payload = code == 2285 ? Bytes(520, '\0') : le32(0);
        return std::vector<DaemonReply>{{code == 3109 ? 8103 : code + 5000, payload}};
    });
    seed();
    if (broken)
        break_stores(root, *broken);
    Trace before = trace_of(root);
    CgiRequest req = rq.method == "GET" ? get(path, rq.text) : post_json(path, rq.text);
    req.cookie = "lang=en; userName=admin";
    Outcome o;
    o.result = run_cgi(req);
    o.result.requests = daemon.take();
    o.store_changed = trace_of(root).stores != before.stores;
    return o;
}

// Routes whose answer reports what the store does not decide: "/1005" tells
// the polling page whether the core daemon is up; its repair of channel 0's
// motion intervals is only skipped when the store fails. Their answer must
// stay the same as with a working store, and still nothing goes to the daemon.
const std::set<std::string> kStateAnswers = {"/1005"};

std::vector<std::string> route_paths()
{
    std::vector<std::string> paths;
    for (const RouteListing &r : list_routes())
        paths.push_back(r.path);
    return paths;
}

class StoreFailure : public ::testing::TestWithParam<std::string> {};

TEST_P(StoreFailure, SetRouteNeitherAnswersSuccessNorTellsTheDaemon)
{
    const std::string path = GetParam();
    const RouteRequest rq = request_for(path);
    const bool listed = set_requests().count(path) != 0;

    Outcome ok = run_route(path, rq, nullptr);
    if (listed) {
        // The listed request must reach the write, or the runs below would
        // show nothing.
        EXPECT_TRUE(ok.store_changed) << path << " " << rq.text << " did not write the store; answer "
                                      << ok.result.out;
    }
    if (!ok.store_changed)
        return;

    std::string faults;
    for (Broken how : kBrokenForms) {
        Outcome bad = run_route(path, rq, &how);
        const CgiResult &r = bad.result;
        std::string what = std::string(name_of(how)) + ": ";
        if (kStateAnswers.count(path)) {
            if (r.out != ok.result.out)
                faults += what + "state answer changed: " + r.out.substr(0, 200) + "\n";
        } else if (r.body == "OK" || (!ok.result.out.empty() && r.out == ok.result.out)) {
            faults += what + "answered success: " + r.out.substr(0, 200) + "\n";
        }
        if (!r.requests.empty())
            faults += what + "daemon requests " + ::testing::PrintToString(codes_of(r.requests)) + "\n";
        if (r.status != 0)
            faults += what + "exit status " + std::to_string(r.status) + "\n";
    }
    EXPECT_EQ(faults, "") << path << " " << rq.text;
}

std::string test_name(const ::testing::TestParamInfo<std::string> &info)
{
    std::string n;
    for (char c : info.param)
        n += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Routes, StoreFailure, ::testing::ValuesIn(route_paths()), test_name);

} // namespace
