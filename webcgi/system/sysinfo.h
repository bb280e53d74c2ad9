// System information and service pages: online and camera upgrades, the
// device information and general settings, language files, UPnP, bulk
// camera addresses, the access filter, diagnosis packages, alarm audio
// files and the customisation package. Records exchanged with the core
// daemon and the handlers and reply functions the module's tables name.
#pragma once

#include <cstdint>

#include "outside/qxdb_records.h"
#include "nvr_records.h"

// Daemon requests.
enum {
    SYS_REQ_CAM_UPGRADE = 3350,         // CamUpgradeRequest; reply 8350: CamUpgradeResult
    SYS_REQ_CAM_UPGRADE_STOP = 3351,    // no payload, no wait
    SYS_REQ_ONLINE_CHECK = 1715,        // no payload; reply 6715: OnlineVersionRecord
    SYS_REQ_ONLINE_DOWNLOAD = 1716,     // OnlineDownloadRequest; reply 6716: int32
    SYS_REQ_ONLINE_CAM_REMOVE = 1717,   // no payload; reply 6717: int32
    SYS_REQ_ONLINE_CAM_CHECK = 3365,    // uint64 channel mask; reply 8365: 64 OnlineVersionRecord
    SYS_REQ_DEVICE_INFO = 3400,         // no payload; reply 8400: DeviceInfoRecord
    SYS_REQ_DEVICE_ID = 1705,           // int32 device number, no wait
    SYS_REQ_SETTING_CHANGED = 1702,     // 32-byte setting name, no wait
    SYS_REQ_SUB_OUTPUT = 1023,          // int32 second-output switch, no wait
    SYS_REQ_RESOLUTION = 1001,          // OutputResolution, no wait
    SYS_REQ_RESOLUTION_DONE = 1015,     // no payload, no wait
    SYS_REQ_AUDIO_OUTPUT = 1002,        // AudioOutputNotice, no wait
    SYS_REQ_UPNP = 3720,                // UpnpRecord, no wait
    SYS_REQ_ACCESS_FILTER = 1722,       // no payload, no wait
    SYS_REQ_DIAGNOSIS = 3528,           // 64-byte target directory; reply 8528: DiagnosisResult
    SYS_REQ_AUDIO_LIST = 4012,          // no payload; reply 9012: AlarmAudioFile records
    SYS_REQ_AUDIO_ADD = 4013,           // 128-byte encoded name; reply 9013: int32
    SYS_REQ_AUDIO_DELETE = 4014,        // int32 id mask; reply 9014: int32
    SYS_REQ_AUDIO_RENAME = 4015,        // AlarmAudioFile; reply 9015: int32
    SYS_REQ_AUDIO_ACT = 4016,           // int32 id; reply 9016: int32
};

// Operation-log entries (main type 4).
enum {
    LOG_SUB_LOGOUT = 202,
    LOG_SUB_SETTINGS = 204,
    LOG_PARAM_GENERAL = 913,
    LOG_PARAM_AUDIO_FILES = 925,
};

// Request 3350: upgrade one camera from the uploaded camera image.
struct CamUpgradeRequest {
    int32_t chn;
    int32_t reset;
    char path[256];
};
RECORD_SIZE(CamUpgradeRequest, 264);
RECORD_OFFSET(CamUpgradeRequest, reset, 4);
RECORD_OFFSET(CamUpgradeRequest, path, 8);

// Reply 8350.
struct CamUpgradeResult {
    int32_t chn;
    int32_t status;
};
RECORD_SIZE(CamUpgradeResult, 8);

// A version offered by the online server (reply 6715; 64 of them, one per
// channel, in reply 8365).
struct OnlineVersionRecord {
    int32_t state;
    int32_t file_size;
    char soft_version[64];
    char url[128];
    char description[128];
};
RECORD_SIZE(OnlineVersionRecord, 328);
RECORD_OFFSET(OnlineVersionRecord, file_size, 4);
RECORD_OFFSET(OnlineVersionRecord, soft_version, 8);
RECORD_OFFSET(OnlineVersionRecord, url, 72);
RECORD_OFFSET(OnlineVersionRecord, description, 200);

// Request 1716: fetch an image from the online server into a file.
struct OnlineDownloadRequest {
    char url[128];
    char path[128];
};
RECORD_SIZE(OnlineDownloadRequest, 256);
RECORD_OFFSET(OnlineDownloadRequest, path, 128);

// Reply 8400: what the recorder is and what it has.
struct DeviceInfoRecord {
    int32_t device_id;
    int32_t max_cameras;
    int32_t reserved0[2];
    int32_t max_sensor;          // alarm inputs
    int32_t max_alarm;           // alarm outputs
    int32_t reserved1;
    int32_t max_audio_out;
    int32_t display_num;
    int32_t reserved2[2];
    int32_t max_rs485;
    int32_t reserved3;
    int32_t max_network_lan;
    int32_t reserved4;
    int32_t oem_version;
    int32_t reserved5;
    int32_t qxddns;
    char sn[65];
    char prefix[16];
    char product[32];
    char software[32];
    char hwver[32];
    char reserved6[160];
    char mac[43];
    int32_t support_talk;
    uint8_t reserved7[128];
};
RECORD_SIZE(DeviceInfoRecord, 584);
RECORD_OFFSET(DeviceInfoRecord, max_cameras, 4);
RECORD_OFFSET(DeviceInfoRecord, max_sensor, 16);
RECORD_OFFSET(DeviceInfoRecord, max_alarm, 20);
RECORD_OFFSET(DeviceInfoRecord, max_audio_out, 28);
RECORD_OFFSET(DeviceInfoRecord, display_num, 32);
RECORD_OFFSET(DeviceInfoRecord, max_rs485, 44);
RECORD_OFFSET(DeviceInfoRecord, max_network_lan, 52);
RECORD_OFFSET(DeviceInfoRecord, oem_version, 60);
RECORD_OFFSET(DeviceInfoRecord, qxddns, 68);
RECORD_OFFSET(DeviceInfoRecord, sn, 72);
RECORD_OFFSET(DeviceInfoRecord, prefix, 137);
RECORD_OFFSET(DeviceInfoRecord, product, 153);
RECORD_OFFSET(DeviceInfoRecord, software, 185);
RECORD_OFFSET(DeviceInfoRecord, hwver, 217);
RECORD_OFFSET(DeviceInfoRecord, mac, 409);
RECORD_OFFSET(DeviceInfoRecord, support_talk, 452);

// Request 1702: the name of the changed setting.
struct SettingChangedNotice {
    char name[32];
};
RECORD_SIZE(SettingChangedNotice, 32);

// Request 1001: one output's resolution.
struct OutputResolution {
    int32_t output;   // 0 main, 1 second
    int32_t resolution;
};
RECORD_SIZE(OutputResolution, 8);

// Request 1002.
struct AudioOutputNotice {
    int32_t hdmi_audio;
    int32_t audio_output;
    int32_t volume;
};
RECORD_SIZE(AudioOutputNotice, 12);
RECORD_OFFSET(AudioOutputNotice, volume, 8);

// Request 3528: where the package goes.
struct DiagnosisRequest {
    char dir[64];
};
RECORD_SIZE(DiagnosisRequest, 64);

// Reply 8528: a word not read, the result (negative: failed) and the
// package path, which runs to the end of the reply.
enum { DIAGNOSIS_PATH_OFFSET = 8 };

// Request 4013: the encoded name of an uploaded audio file.
struct AudioFileName {
    char name[128];
};
RECORD_SIZE(AudioFileName, 128);

// Online and camera upgrade ("/6082" to "/6089").
void on_get_ipc_upgrade_file(const char *req);
void on_set_ipc_upgrade(const char *req);
void on_ipc_upgrade_cb(int count, const void *payload);
void on_del_ipc_upgrade_file(const char *req);
void on_get_online_version(const char *req);
void on_online_version_cb(int count, const void *payload);
void on_set_online_download(const char *req);
void on_del_online_download(const char *req);
void on_online_result_cb(int count, const void *payload);
void on_set_online_upgrade(const char *req);
void on_get_online_ipc_version(const char *req);
void on_online_ipc_version_cb(int count, const void *payload);
// Reply 6713 serves "/1010" and "/6088": this sends it to the right one.
void on_upgrade_reply_cb(int count, const void *payload);

// Device information and the small routes ("/1009", "/1020", "/1012",
// "/1023", "/1014", "/dw.cgi", "/ipc").
void on_get_sys_info(const char *req);
void on_sys_info_cb(int count, const void *payload);
void on_set_sys_info(const char *req);
void on_set_qxfs_dbup(const char *req);
void on_set_logout(const char *req);
void on_cgi_download_refused(const char *req);
void on_set_ipc_address(const char *req);
// Shared with the general settings: the host name (at most 127
// characters) into the network record, and the notices 1705 and 1702.
void sys_copy_host_name(NetworkRecord *net, const char *name);
void sys_tell_device_id(int32_t id);

// General settings ("/6080", "/6081").
void on_get_general_info(const char *req);
void on_set_general_info(const char *req);

// Language files ("/1001", "/json").
void on_set_language_list(const char *req);
void on_get_language_page(const char *req);

// UPnP ("/1030", "/1031").
void on_get_upnp_info(const char *req);
void on_set_upnp_info(const char *req);

// Access filter ("/6300", "/6301").
void on_get_access_filter(const char *req);
void on_set_access_filter(const char *req);

// Diagnosis package ("/6310", "/6311").
void on_set_diagnosis(const char *req);
void on_diagnosis_cb(int count, const void *payload);
void on_get_diagnosis_file(const char *req);

// Alarm audio files ("/6320" to "/6325").
void on_get_audio_files(const char *req);
void on_audio_files_cb(int count, const void *payload);
void on_set_audio_upload(const char *req);
void on_add_audio_file(const char *req);
void on_del_audio_files(const char *req);
void on_set_audio_name(const char *req);
void on_set_audio_file(const char *req);

// Customisation package ("/oem").
void on_set_oem_package(const char *req);
