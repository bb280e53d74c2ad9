// The rights table, beside the route table: every route of the catalogue
// falls under one row. The routes of a page share the page's right, read
// and write alike; the few that are harmless once logged in, and the few
// that only administrators may use, stand first as exceptions.
#include "gate/route_rights.h"

#include <cstdlib>
#include <cstring>

namespace {

const GateRightRow kRows[] = {
    // ---- the login page, before any session
    {"/1000", "", NEED_PUBLIC},  // log in
    {"/1018", "", NEED_PUBLIC},  // log in from an e-mail link
    {"/json", "", NEED_PUBLIC},  // language file of the pages
    {"/1015", "", NEED_PUBLIC},  // translated texts

    // ---- administrators only: accounts, factory options, customisation,
    // and the configuration files (an export holds every password digest)
    {"/6070", "/6074", NEED_ADMIN}, // list, add, edit, delete users; preset users
    {"/vb.htm", "", NEED_ADMIN},
    {"/oem", "", NEED_ADMIN},
    {"/1007", "/1008", NEED_ADMIN}, // configuration export and import
    {"/1013", "", NEED_ADMIN},      // download of the exported configuration

    // ---- any session: logging out, the pages' frame, harmless answers
    {"/1014", "", NEED_SESSION},   // log out
    {"/1009", "", NEED_SESSION},   // device information (every page's header)
    {"/1020", "", NEED_SESSION},
    {"/1019", "", NEED_SESSION},   // upload target that does nothing
    {"/dw.cgi", "", NEED_SESSION}, // refuses downloads
    {"/1024", "", NEED_SESSION},   // clears the permission-update flag
    {"/6077", "", NEED_SESSION},   // tells the daemon the accounts changed
    {"/8004", "", NEED_SESSION},   // no operation
    {"/2082", "", NEED_SESSION},   // fixed answer

    // ---- restart, shutdown, factory reset, upgrades and maintenance
    {"/1004", "/1006", NEED_SHUTDOWN}, // restart, restart state, restore defaults
    {"/1010", "/1011", NEED_SHUTDOWN}, // firmware upgrade, remove upgrade files
    {"/1016", "/1017", NEED_SHUTDOWN}, // automatic maintenance
    {"/1032", "/1034", NEED_SHUTDOWN}, // automatic reboot, upgrade preparation
    {"/6082", "/6089", NEED_SHUTDOWN}, // camera and online upgrades

    // ---- log search
    {"/1002", "/1003", NEED_RETRIEVE},
    {"/1021", "/1022", NEED_RETRIEVE},

    // ---- system settings
    {"/1001", "", NEED_SETTINGS},      // language list
    {"/1012", "", NEED_SETTINGS},      // host name and device number
    {"/1023", "", NEED_SETTINGS},      // file-system database flag
    {"/1030", "/1031", NEED_SETTINGS}, // UPnP
    {"/6080", "/6081", NEED_SETTINGS}, // general settings
    {"/6300", "/6311", NEED_SETTINGS}, // access filter, diagnosis package
    {"/ipc", "", NEED_CAMERA},         // camera addresses in bulk
    {"/6075", "/6076", NEED_CAMERA},   // PoE camera passwords
    {"/6320", "/6325", NEED_EVENT},    // alarm audio files

    // ---- storage
    {"/6100", "/6109", NEED_STORAGE},
    {"/6200", "/6227", NEED_STORAGE},

    // ---- status pages; packet capture reads the network's traffic
    {"/8005", "/8007", NEED_SETTINGS},
    {"/8000", "/8011", NEED_STATUS},

    // ---- camera pages; the schedules of /2035 and /2036 are event pages
    {"/2035", "/2036", NEED_EVENT},
    {"/2000", "/2081", NEED_CAMERA},

    // ---- video and event settings
    {"/6000", "/6002", NEED_CAMERA},   // on-screen display
    {"/6996", "/6997", NEED_CAMERA},   // on-screen display layout
    {"/6018", "/6019", NEED_CAMERA},   // privacy masks
    {"/6115", "/6116", NEED_CAMERA},
    {"/6173", "", NEED_CAMERA},
    {"/6198", "", NEED_CAMERA},
    {"/6130", "/6131", NEED_CAMERA},   // fisheye
    {"/6196", "/6197", NEED_CAMERA},
    {"/6152", "/6153", NEED_EVENT},    // effective schedule of a motion alarm
    {"/6132", "/6157", NEED_SMART},    // smart analytics settings and events
    {"/6171", "/6172", NEED_SMART},    // object left and removed
    {"/6179", "/6195", NEED_SMART},    // plate recognition, camera-side forms
    {"/6096", "/6097", NEED_SMART},    // regional people counting
    {"/6010", "/6017", NEED_EVENT},    // motion, video loss
    {"/6090", "/6095", NEED_EVENT},    // camera I/O and audio alarms, video loss
    {"/6098", "", NEED_EVENT},         // motion grid
    {"/6112", "/6129", NEED_EVENT},    // motion and alarm actions and schedules
    {"/6158", "/6170", NEED_EVENT},    // PTZ actions and effective schedules
    {"/6174", "/6178", NEED_EVENT},    // scheduled snapshots
    {"/6998", "/6999", NEED_EVENT},    // exceptions

    // ---- alarm inputs and outputs
    {"/6020", "/6029", NEED_EVENT},
    {"/6032", "/6034", NEED_EVENT},
    {"/6060", "/6064", NEED_EVENT},

    // ---- recording schedules, holidays and quick switches
    {"/6030", "/6031", NEED_SETTINGS},
    {"/6040", "/6047", NEED_SETTINGS},
    {"/3304", "", NEED_CAMERA},
    {"/3300", "/3303", NEED_SETTINGS},

    // ---- live view and playback
    {"/4010", "/4012", NEED_LIVE_VIEW},
    {"/4018", "", NEED_LIVE_VIEW},
    {"/4021", "", NEED_LIVE_VIEW},
    {"/3000", "/3002", NEED_LIVE_VIEW}, // picture adjustments of the live view
    {"/3003", "/3004", NEED_PLAYBACK},
    {"/4000", "/4027", NEED_PLAYBACK},

    // ---- PTZ: moving the camera goes with the live view, its set-up with
    // the camera pages
    {"/5008", "", NEED_CAMERA},
    {"/5011", "/5012", NEED_CAMERA},
    {"/5000", "/5010", NEED_LIVE_VIEW},
    {"/6050", "/6057", NEED_CAMERA},

    // ---- network services
    {"/7000", "/7096", NEED_SETTINGS},
};

// "/1234" as 1234; -1 for anything else (named paths, "/12a4", "/01234").
int path_number(const char *p)
{
    if (!p || p[0] != '/' || strlen(p) != 5)
        return -1;
    int v = 0;
    for (int i = 1; i < 5; i++) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

bool covers(const GateRightRow &row, const char *path)
{
    if (!row.last[0])
        return strcmp(row.first, path) == 0;
    int n = path_number(path);
    return n >= 0 && n >= path_number(row.first) && n <= path_number(row.last);
}

} // namespace

const GateRightRow *gate_right_rows(int *count)
{
    *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

int gate_route_row(const char *path)
{
    if (!path)
        return -1;
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; i++)
        if (covers(kRows[i], path))
            return static_cast<int>(i);
    return -1;
}

GateNeed gate_route_need(const char *path)
{
    int i = gate_route_row(path);
    return i < 0 ? NEED_UNKNOWN : kRows[i].need;
}

const char *gate_need_name(GateNeed need)
{
    static const char *const kRights[GATE_RIGHT_COUNT] = {
        "remoteLiveView", "remotePlayback", "remoteRetrieve", "remoteSmartAnalysis", "remoteEvent",
        "remoteCamera",   "remoteStorage",  "remoteSettings", "remoteStatus",        "remoteShutdown"};
    if (need >= 0 && need < GATE_RIGHT_COUNT)
        return kRights[need];
    switch (need) {
    case NEED_PUBLIC:
        return "public";
    case NEED_SESSION:
        return "session";
    case NEED_ADMIN:
        return "administrator";
    default:
        return "unknown";
    }
}
