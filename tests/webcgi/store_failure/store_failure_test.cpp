// Set routes against a config store that fails. Each set route of the table
// runs first against a working store, with a request that reaches its write
// (and must write), then against stores that cannot be used, one that reads
// but refuses every write (a write whose result is dropped shows, even after
// the reads before it went through), and one that refuses every read but
// takes writes (a read whose failure is dropped shows as a record written
// back from zeros). Each time it must give its own failure answer, byte for
// byte, leave the store as it was and send the core daemon nothing: no
// notice of a change that was never stored, no operation log. Every other
// route of the program is on the list of routes that write nothing, and is
// held to it.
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

// A set route: the request that reaches its write, its whole answer (header
// and body) when the store fails, and whether it reads a stored record
// before it writes. A route that writes a record made whole from the
// request alone (a schedule, a list, a deleted slot) has nothing to read:
// against a store that fails reads it must do exactly what it did against
// the working one.
struct SetRoute {
    RouteRequest request;
    std::string failed;
    bool reads_first = true;
};
constexpr bool kWritesBlind = false;

// The answers a set route gives when the store fails.

// Every route that writes the store: a request that reaches its write,
// given the records seed() puts in the store, and how it fails. A set
// route added to the program needs a line here.
const std::map<std::string, SetRoute> &set_routes()
{
    static const std::map<std::string, SetRoute> m = {
        // storage
        {"/6101", {post_body(R"({"portId": 3, "property": 1, "group": 2})"), kTextError}},
        {"/6207", {post_body(R"({"port": 6, "hddType": 1})"), kTextError, kWritesBlind}},
        {"/6109", {{"GET", "1"}, kTextError, kWritesBlind}},
        {"/6201", {post_body(R"({"num":1,"port":[9],"vendor":["NAS"],"address":["srv"],"directory":["/x"]})"),
           kTextError, kWritesBlind}},
        {"/6203", {post_body(R"({"port":9,"type":10,"address":"srv","directory":"/x"})"), kTextError}},
        {"/6210", {post_body(R"({"group_enable":1,"channel":["1100"]})"), kTextError}},
        {"/6221", {post_body(R"({"enable":1,"backupTime":"02:30","channel":"11","port":3})"),
           kJsonError, kWritesBlind}},
        // motion
        {"/6012", {post_body(R"({"camId":3,"enable":1,"sensitivity":4,"triChannels":"1010","triAlarms":6,)"
                            R"("interval":30,"motionTable":"ffff","enableQX":1})"), kTextError}},
        {"/6013", {post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})"), kTextError, kWritesBlind}},
        {"/6112", {post_body(R"({"chnid":2,"enableQX":0,"sensitivity":5,"motionTable":"g","copyChn":[0,1],)"
                            R"("copyCnt":2})"), kTextError}},
        {"/6113", {post_body(R"({"camId":2,"enable":1,"sensitivity":6,"enableQX":0})"), kTextError}},
        {"/6114", {post_body(R"({"camId":2,"sensitivity":6,"triChannels":"0110","triAlarms":3,"interval":1,)"
                            R"("enableQX":0})"), kTextError}},
        {"/6117", {post_body(R"({"chnid":9,"enable":1})"), kJsonError}},
        {"/6118", {post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})"), kTextError}},
        {"/6119", {post_body(R"({"camId":6,"type":1,"triChannels":"11","triAlarms":9})"), kTextError}},
        {"/6152", {post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})"), kTextError, kWritesBlind}},
        {"/6159", {post_body(R"({"camId":5,"enable":1,"interval":60,"schedule":[]})"), kTextError, kWritesBlind}},
        // on-screen display, video loss
        {"/6001", {post_body(R"({"camId":3,"camName":"Gate","showName":1,"showDate":1,"showWeek":0,"dateFormat":2,)"
                            R"("timeFormat":1,"datePosX":0.5,"datePosY":1,"namePosX":2,"namePosY":3,"alpha":9})"),
           kTextError}},
        {"/6002", {post_body(R"({"camId":3,"camName":"Hall"})"), kTextError}},
        {"/6016", {post_body(R"({"camId":4,"enable":1,"triAlarms":6,"interval":30})"), kTextError}},
        {"/6017", {post_body(R"({"camId":4,"enable":1,"schedule":[]})"), kTextError}},
        {"/6095", {post_body(R"({"chnid":2,"dialog":{"triAlarms":1},"copyChn":[0],"copyCnt":1})"), kJsonError}},
        {"/6121", {post_body(R"({"enable":1,"interval":30,"cnt":1,"chnid":[1],"schedule":[]})"), kTextError}},
        {"/6122", {post_body(R"({"enable":1,"interval":30,"cnt":1,"chnid":[1],"schedule":[]})"), kTextError}},
        {"/6123", {post_body(R"({"cnt":1,"chnid":[1],"triAlarms":1})"), kTextError}},
        {"/6165", {post_body(R"({"camId":3,"cnt":2,"chnid":[3,4],"schedule":[]})"), kTextError}},
        // smart analytics settings kept in the cameras: the dialog is stored first
        {"/6133", {post_body(R"({"chnid":1,"type":0,"copyChn":"11","dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        {"/6135", {post_body(R"({"chnid":1,"type":2,"dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        {"/6137", {post_body(R"({"chnid":1,"type":3,"dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        {"/6139", {post_body(R"({"chnid":1,"dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        {"/6141", {post_body(R"({"chnid":1,"type":5,"dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        {"/6143", {post_body(R"({"chnid":1,"type":6,"dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        {"/6145", {post_body(R"({"chnid":1,"lineEnable":[1]})"), kTextError}},
        {"/6171", {post_body(R"({"chnid":1,"dialog":{"chnid":1,"triAlarms":2}})"), kJsonError}},
        {"/6193", {post_body(R"({"chnid":1,"dialog":{"chnid":1,"triAlarms":2}})"), kTextError}},
        // smart analytics events, licence-plate recognition and plate lists
        {"/6149", {post_body(R"({"chnid":0,"event":0,"enable":1})"), kTextError}},
        {"/6150", {post_body(R"({"channel":1,"event":0,"type":0,"triAlarms":3})"), text_answer("ERROT")}},
        {"/6180", {post_body(R"({"chnid":1,"mode":0,"enable":1})"), kJsonError}},
        {"/6182", {post_body(R"({"chnid":1,"dialog":{"triAlarms":2}})"), kJsonError}},
        {"/6183", {post_body(R"({"cnt":1,"plate":["P9"]})"), kTextError}},
        {"/6184", {post_body(R"({"cnt":1,"plate":[["black","P1"]]})"), kJsonError}},
        {"/6185", {post_body(R"({"cnt":1,"plate":[["P9","white","P1"]]})"), kTextError}},
        // camera
        {"/2003", {post_body(R"({"id": 2, "name": "Hall", "enable": 1, "camProtocol": 2, "ipAddr": "10.0.0.22", )"
                            R"("managePort": 85, "transmitProtocol": 1, "syncTime": 1, "userName": "new", )"
                            R"("password": "newpw"})"), kTextError}},
        {"/2004", {post_body(R"({"id": 5, "name": "Lobby", "enable": 1, "camProtocol": 1, "ipAddr": "10.0.0.9", )"
                            R"("managePort": 8000, "userName": "admin", "password": "pw1", "transmitProtocol": 1})"),
           kTextError}},
        {"/2005", {post_body(R"({"chnid": 7})"), kJsonError}},
        {"/2017", {post_body(R"({"id": 4, "userName": "u2", "password": "p2"})"), kTextError}},
        {"/2031", {post_body(R"({"id": 1, "transmitProtocol": 1, "syncTime": 1})"), kTextError}},
        {"/2067", {post_body(R"({"groups":[{"enable":1,"name":"Hall"}]})"), kJsonError}},
        {"/2070", {post_body(R"({"groupid":1,"interval":30})"), kJsonError}},
        {"/2074", {post_body(R"({"id":1,"enable":1,"action":{"interval":9}})"), kJsonError}},
        {"/2076", {post_body(R"({"report":[{"reportType":1,"enable":1}]})"), kJsonError}},
        {"/2077", {post_body(R"({"chnId":2,"enable":1,"action":{"interval":9}})"), kJsonError}},
        {"/2036", {post_body(R"({"channel": 2, "start": 0, "end": 8, "schedule_motion": [[["00:00","23:59",1]]], )"
                            R"("schedule_loitering": [[["01:00","02:00",1]]]})"), kTextError, kWritesBlind}},
        {"/2048", {post_body(R"({"channel": 3, "exposure": [{"exposureTime": 10, "gainLevel": 20}]})"),
           kTextError, kWritesBlind}},
        // users
        // an account count that cannot be read is taken as a full list
        {"/6071", {post_body(R"({"name":"dave","type":1,"permission":0,"remotePermission":0})"),
                   text_answer("FAILED_FULL")}},
        {"/6072", {post_body(R"({"id":2,"name":"robert","password":"NEWPASS","type":1})"), kTextError}},
        {"/6073", {post_body(R"({"id":3,"type":2})"), kTextError, kWritesBlind}},
        {"/1024", {{"GET", ""}, kTextError, kWritesBlind}},
        // recording
        {"/6031", {post_body(R"({"id": 4, "enable": 1, "type": 0, "name": "Spring"})"), kTextError, kWritesBlind}},
        {"/6041", {post_body(R"({"schedule":[{"wholedayEnable":1,"wholedayActionType":1,"plans":[]}],"cnt":2,)"
                            R"("chnid":[0,1],"recordplanmode":1})"), kTextError}},
        {"/6043", {post_body(R"({"records":[{"id":0,"mode":1},{"id":1,"mode":2}]})"), text_answer("ERROR")}},
        {"/6045", {post_body(R"({"prevRecordOn":1,"prevRecordDuration":5,"postRecordOn":1,"postRecordDuration":30,)"
                            R"("audioEnable":1,"recordStreamType":1,"recordExpDate":30,"camAnr":1,"cnt":2,)"
                            R"("chnid":[0,1]})"), kJsonError}},
        // PTZ
        {"/6051", {post_body(R"({"cnt":2,"chnid":[0,3],"connectType":1,"baudRate":9600,"dataBits":8,"stopBits":1,)"
                            R"("parityType":0,"protocol":2,"address":1})"), kTextError, kWritesBlind}},
        {"/6054", {post_body(R"({"camId":2,"pan_speed":5,"tilt_speed":5,"zoom_speed":3,"foucs_speed":2})"), kTextError}},
        {"/6055", {post_body(R"({"chn":1,"tourid":2,"rowsize":1,"path":[{"preset":1,"speed":4,"time":10}]})"),
           kTextError}},
        {"/6057", {post_body(R"({"chn":1,"tourid":2})"), kTextError}},
        // factory options
        {"/vb.htm", {{"GET", "decode=1"}, kTextError, kWritesBlind}},
        // system maintenance (the state poll repairs channel 0's motion intervals)
        {"/1005", {{"GET", ""}, kTextError}},
        {"/1017", {post_body(R"({"logRetention": 4, "photoRetention": 2})"), kTextError, kWritesBlind}},
        {"/1033", {post_body(R"({"enable": 1, "wday": 3, "hour": 4, "minutes": 30, "seconds": 0})"), kTextError}},
        // system information and service pages
        {"/1012", {post_body(R"({"hostName": "Gate", "deviceId": 4})"), kTextError}},
        {"/6081", {post_body(R"({"mainResolution": 3, "audioOutputOn": 1, "audioVolume": 50, "hdmiAudioOn": 1, )"
                            R"("subResolution": 2, "wizardEnable": 0, "hostname": "Hall", "deviceId": 12, )"
                            R"("displayMode": 1, "subEnable": 1})"), kTextError}},
        {"/ipc", {post_body(R"({"startip": "10.0.0.10", "chnNum": 2, "chnFre": 2})"), kTextError}},
        {"/1023", {{"GET", ""}, kTextError, kWritesBlind}},
        {"/6301", {post_body(R"({"filterEnable": 1, "filterType": 0, "filterList": [{"address": "10.0.0.1"}]})"),
           kTextError}},
        // network services (ports as stored, so that no port check runs)
        {"/7051", {post_body(R"({"enableSsh":1,"sshPort":0,"httpPort":0,"rtspPort":0,"servicePort":0,"enableMsg":1})"),
           kTextError}},
        {"/7061", {post_body(R"({"enableP2P":0})"), kTextError}},
        {"/7085", {{"GET", ""}, kTextError}},
        {"/7086", {post_body(R"({"httpsenable":0})"), kTextError, kWritesBlind}},
        {"/7091", {post_body(R"({"v1_enable":1})"), kTextError}},
        {"/7034", {post_body(R"({"enable":1,"ip":"239.0.0.1"})"), kJsonError}},
        {"/7096", {post_body(R"({"defaultRoute":1})"), kJsonError}},
        // snapshots, exceptions, camera alarms, PTZ actions of events, alarm-input schedules
        {"/6125", {post_body(R"({"schedule":[],"cnt":1,"chnid":[1],"enable":1,"interval":5})"), kTextError}},
        {"/6126", {post_body(R"({"schedule":[],"cnt":1,"chnid":[1],"enable":1,"interval":5,"triSnapshot":"1"})"),
           kTextError}},
        {"/6127", {post_body(R"({"camId":1,"type":1,"cnt":1,"chnid":[1],"triAlarms":1})"), kTextError}},
        {"/6167", {post_body(R"({"camId":1,"schedule":[],"cnt":1,"chnid":[1]})"), kTextError}},
        {"/6170", {post_body(R"({"camId":1,"schedule":[]})"), kTextError, kWritesBlind}},
        {"/6097", {post_body(R"({"chnid":1,"copyChn":"011","action":[{"interval":3}]})"), kJsonError}},
        {"/6160", {post_body(R"({"type":1,"chn_id":1,"acto_ptz_channel":3,"acto_ptz_type":1})"), kTextError}},
        {"/6162", {post_body(R"({"type":1,"chn_id":1,"acto_ptz_channel":3})"), kTextError}},
        {"/6163", {post_body(R"({"type":1,"chn_id":1,"old_chn_id":2,"acto_ptz_channel":3})"), kTextError}},
        {"/6164", {post_body(R"({"type":1,"chn_id":1,"ptzChannel":[3]})"), kTextError}},
        {"/6175", {post_body(R"({"schedule":[[["01:00","02:00",1]]],"cnt":1,"chnid":[1]})"), kTextError, kWritesBlind}},
        {"/6177", {post_body(R"({"quality":1,"cnt":1,"chnid":[1]})"), kTextError, kWritesBlind}},
        {"/6998", {post_body(R"({"exception":[1,2,3,4,5,6,7],"httpParams":{}})"), kJsonError, kWritesBlind}},
        {"/6091", {post_body(R"({"camId":4,"enable":1,"type":2,"triActions":6,"triChannels":"0110"})"),
           kTextError, kWritesBlind}},
        {"/6093", {post_body(R"({"camId":4,"enable":1,"type":2,"volume":5,"duration":3,"onEvent":1,"offEvent":0,)"
                            R"("ongoingEvent":1,"triActions":6,"triChannels":"0110"})"), kTextError, kWritesBlind}},
        // quick switches
        {"/3300", {post_body(R"({"sshEnable":1})"), kTextError}},
        {"/3301", {post_body(R"({"autoLoginEnable":1})"), kTextError, kWritesBlind}},
        {"/3302", {post_body(R"({"recordMode":2})"), kTextError}},
        {"/3303", {post_body(R"({"wizardEnable":1})"), kTextError, kWritesBlind}},
        // network pages: the interfaces; the port and certificate pages make
        // their switches the first time they are read
        {"/7041", {post_body(R"({"mode": 2, "primaryNet": 0})"), kTextError}},
        {"/7050", {{"GET", ""}, kJsonError}},
        {"/7081", {{"GET", ""}, kJsonError, kWritesBlind}},
    };
    return m;
}

// Every route that writes nothing to the store, whatever it is asked. A new
// route goes here or, when it writes, into the table above.
const std::set<std::string> &writes_nothing()
{
    static const std::set<std::string> s = {
        // storage
        "/6100", "/6102", "/6103", "/6104", "/6105", "/6106", "/6107", "/6108", "/6200", "/6202", "/6204", "/6205",
        "/6206", "/6208", "/6209", "/6222", "/6220", "/6223", "/6224", "/6225", "/6226", "/6227",
        // status
        "/8000", "/8001", "/8002", "/8003", "/8004", "/8005", "/8006", "/8007", "/8008", "/8009", "/8010", "/8011",
        // video
        "/6000", "/6010", "/6011", "/6014", "/6015", "/6018", "/6019", "/6098", "/6997", "/6996", "/6115", "/6116",
        "/6120", "/6124", "/6148", "/6151", "/6153", "/6158", "/6166", "/6173", "/6179", "/6181", "/6186", "/6094",
        "/6189", "/6190", "/6191", "/6198", "/6132", "/6134", "/6136", "/6138", "/6140", "/6142", "/6144", "/6146",
        "/6147", "/6154", "/6157", "/6172", "/6192", "/6194", "/6195", "/6174", "/6176", "/6178", "/6999", "/6090",
        "/6092", "/6161", "/6128", "/6129", "/6168", "/6169", "/6130", "/6131", "/6196", "/6197", "/6096",
        // camera
        "/2000", "/2001", "/2006", "/2007", "/2008", "/2009", "/2010", "/2011", "/2012", "/2013", "/2014", "/2015",
        "/2016", "/2018", "/2019", "/2020", "/2021", "/2022", "/2023", "/2024", "/2025", "/2026", "/2027", "/2028",
        "/2029", "/2030", "/2032", "/2033", "/2034", "/2035", "/2037", "/2038", "/2039", "/2040", "/2041", "/2042",
        "/2043", "/2044", "/2045", "/2046", "/2047", "/2050", "/2049", "/2051", "/2052", "/2053", "/2054", "/2055",
        "/2056", "/2057", "/2058", "/2059", "/2060", "/2061", "/2062", "/2063", "/2064", "/2065", "/2066", "/2068",
        "/2069", "/2071", "/2072", "/2073", "/2075", "/2078", "/2079", "/2080", "/2081", "/2082",
        // record
        "/6030", "/6040", "/6042", "/6044", "/6046", "/6047",
        // playback
        "/4000", "/4001", "/4002", "/4003", "/4004", "/4005", "/4006", "/4007", "/4008", "/4009", "/4010", "/4011",
        "/3000", "/3001", "/3002", "/4012", "/4013", "/4014", "/4015", "/4016", "/4017", "/4018", "/4019", "/4020",
        "/3003", "/4022", "/4023", "/4021", "/4024", "/4027", "/4025", "/4026", "/3004",
        // ptz
        "/5000", "/5001", "/6050", "/6052", "/6053", "/6056", "/5002", "/5003", "/5004", "/5005", "/5006", "/5007",
        "/5008", "/5009", "/5010", "/5011", "/5012",
        // system
        "/1000", "/1001", "/1002", "/1003", "/1004", "/1006", "/1007", "/1008", "/1009", "/1010", "/1011", "/1013",
        "/6070", "/6080", "/1014", "/1015", "/1016", "/1018", "/json", "/1019", "/oem", "/dw.cgi", "/6074", "/1030",
        "/1031", "/1021", "/1020", "/1022", "/6075", "/6076", "/6077", "/1032", "/6082", "/6084", "/6083", "/6085",
        "/6086", "/6087", "/6088", "/6089", "/1034", "/6300", "/6310", "/6311", "/6320", "/6321", "/6322", "/6323",
        "/6324", "/6325",
        // quick
        "/3304",
        // network
        "/7000", "/7001", "/7010", "/7011", "/7020", "/7021", "/7030", "/7031", "/7040", "/7043", "/7042",
        "/7093", "/7060", "/7062", "/7070", "/7032", "/7071", "/7044", "/7080", "/7082", "/7083",
        "/7084", "/7087", "/7089", "/7090", "/7092", "/7094", "/7095", "/7033",
        // alarm
        "/6020", "/6021", "/6022", "/6060", "/6061", "/6062", "/6063", "/6064", "/6023", "/6032", "/6024", "/6025",
        "/6026", "/6027", "/6028", "/6029", "/6033", "/6034",
    };
    return s;
}

// The request a route of the list above is held to: one that names
// channel, camera and record 0, as most routes read them.
RouteRequest generic_request()
{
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
// write fails), a store whose every table refuses inserts, updates and
// deletes (reads work, writes fail), and one whose every record table
// fails every read but takes inserts (each table moved aside behind a view
// that fails when read, with a trigger passing inserts through). All hold
// for a process running as root.
enum class Broken { kDirectory, kGarbage, kWritesRefused, kReadsRefused };
const Broken kBrokenForms[] = {Broken::kDirectory, Broken::kGarbage, Broken::kWritesRefused, Broken::kReadsRefused};

const char *name_of(Broken b)
{
    switch (b) {
    case Broken::kDirectory:
        return "store is a directory";
    case Broken::kGarbage:
        return "store is no database";
    case Broken::kWritesRefused:
        return "store refuses writes";
    default:
        return "store refuses reads";
    }
}

std::vector<std::string> tables_of(sqlite3 *db)
{
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                           -1, &st, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return tables;
}

std::vector<std::string> columns_of(sqlite3 *db, const std::string &table)
{
    std::vector<std::string> cols;
    sqlite3_stmt *st = nullptr;
    std::string sql = "PRAGMA table_info(\"" + table + "\")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW)
        cols.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return cols;
}

void exec_sql(sqlite3 *db, const std::string &sql)
{
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": "
                                                                                     << sqlite3_errmsg(db);
}

// Every table of the store file refuses every change.
void refuse_writes(sqlite3 *db)
{
    for (const std::string &t : tables_of(db))
        for (const char *op : {"INSERT", "UPDATE", "DELETE"})
            exec_sql(db, "CREATE TRIGGER \"refuse_" + t + "_" + op + "\" BEFORE " + op + " ON \"" + t +
                             "\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

// Every table of records fails when read and takes inserts (with the
// caller's conflict rule). The table of kinds stays, so that the store
// still opens as it is; so do the named parameters, whose reads give the
// caller's default and cannot tell a failure. Updates and deletes need a
// read of their rows first, so they fail too.
void refuse_reads(sqlite3 *db)
{
    for (const std::string &t : tables_of(db)) {
        if (t == "qxdb_kinds" || t == "params")
            continue;
        std::string kept = t + "_kept";
        exec_sql(db, "ALTER TABLE \"" + t + "\" RENAME TO \"" + kept + "\"");
        // json() of a malformed text is an error whenever the view is read,
        // even with no rows.
        exec_sql(db, "CREATE VIEW \"" + t + "\" AS SELECT * FROM \"" + kept +
                         "\" WHERE json('reads refused') IS NOT NULL");
        std::string cols, values;
        for (const std::string &c : columns_of(db, kept)) {
            cols += (cols.empty() ? "\"" : ", \"") + c + "\"";
            values += (values.empty() ? "NEW.\"" : ", NEW.\"") + c + "\"";
        }
        exec_sql(db, "CREATE TRIGGER \"pass_" + t + "\" INSTEAD OF INSERT ON \"" + t + "\" BEGIN INSERT INTO \"" +
                         kept + "\" (" + cols + ") VALUES (" + values + "); END");
    }
}

void change_store(const std::string &file, void (*how)(sqlite3 *))
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
    how(db);
    sqlite3_close(db);
}

// The store files seed() makes, made once and copied into each run's root.
const std::map<std::string, Bytes> &seeded_stores()
{
    static const std::map<std::string, Bytes> files = [] {
        std::map<std::string, Bytes> f;
        TestRoot root;
        seed();
        qxdb::close_all();
        for (const char *device_path : {CONFIG_DB_PATH, ANPR_DB_PATH, OEM_DB_PATH})
            if (root.exists(device_path))
                f[device_path] = root.read_file(device_path);
        return f;
    }();
    return files;
}

void break_stores(const TestRoot &root, Broken how)
{
    qxdb::close_all();
    for (const char *device_path : {CONFIG_DB_PATH, ANPR_DB_PATH, OEM_DB_PATH}) {
        std::string file = root.path(device_path);
        if (how == Broken::kWritesRefused || how == Broken::kReadsRefused) {
            if (access(file.c_str(), F_OK) == 0)
                change_store(file, how == Broken::kWritesRefused ? refuse_writes : refuse_reads);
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
    for (const auto &f : seeded_stores())
        root.write_file(f.first, f.second);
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

TEST_P(StoreFailure, SetRouteGivesItsFailureAnswerAndChangesNothing)
{
    const std::string path = GetParam();
    auto row = set_routes().find(path);
    const bool listed_quiet = writes_nothing().count(path) != 0;
    if (row == set_routes().end()) {
        ASSERT_TRUE(listed_quiet) << path << " is neither a set route of the table nor on the list of routes "
                                  << "that write nothing";
        // Held to it: a route that writes needs its line in the table.
        Outcome ok = run_route(path, generic_request(), nullptr);
        EXPECT_FALSE(ok.store_changed) << path << " wrote the store; answer " << ok.result.out.substr(0, 200);
        return;
    }
    ASSERT_FALSE(listed_quiet) << path << " is both a set route and on the list of routes that write nothing";
    const SetRoute &route = row->second;
    const RouteRequest &rq = route.request;

    // The request must reach the write, or the runs below would show nothing;
    // and success must look different from failure.
    Outcome ok = run_route(path, rq, nullptr);
    EXPECT_TRUE(ok.store_changed) << path << " " << rq.text << " did not write the store; answer "
                                  << ok.result.out;
    EXPECT_NE(ok.result.out, route.failed) << path << ": its failure answer is its working answer";

    std::string faults;
    for (Broken how : kBrokenForms) {
        Outcome bad = run_route(path, rq, &how);
        const CgiResult &r = bad.result;
        std::string what = std::string(name_of(how)) + ": ";
        if (kStateAnswers.count(path)) {
            if (r.out != ok.result.out)
                faults += what + "state answer changed: " + ::testing::PrintToString(r.out.substr(0, 200)) + "\n";
            if (bad.store_changed)
                faults += what + "changed the store\n";
            if (!r.requests.empty())
                faults += what + "daemon requests " + ::testing::PrintToString(codes_of(r.requests)) + "\n";
        } else if (how == Broken::kReadsRefused && !route.reads_first) {
            if (r.out != ok.result.out)
                faults += what + "answered " + ::testing::PrintToString(r.out.substr(0, 200)) +
                          ", want its working answer\n";
            if (!bad.store_changed)
                faults += what + "wrote nothing\n";
            if (codes_of(r.requests) != codes_of(ok.result.requests))
                faults += what + "daemon requests " + ::testing::PrintToString(codes_of(r.requests)) + ", want " +
                          ::testing::PrintToString(codes_of(ok.result.requests)) + "\n";
        } else {
            if (r.out != route.failed)
                faults += what + "answered " + ::testing::PrintToString(r.out.substr(0, 200)) + ", want " +
                          ::testing::PrintToString(route.failed) + "\n";
            if (bad.store_changed)
                faults += what + "changed the store\n";
            if (!r.requests.empty())
                faults += what + "daemon requests " + ::testing::PrintToString(codes_of(r.requests)) + "\n";
        }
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
