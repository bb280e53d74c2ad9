// Definitions of the record kinds listed in qxdb_kinds.def, their named
// members (for column updates and the dump tool) and the kind list.
#include <cstring>

#include "outside/qxdb_store.h"

namespace qxdb {
namespace {

// Named members of a record type; types without a list are dumped as bytes.
template <typename R>
struct FieldsOf {
    static constexpr const Field *list = nullptr;
    static constexpr uint32_t count = 0;
};

#define I32(R, m, name) Field{name, static_cast<uint32_t>(offsetof(R, m)), 4, FIELD_I32}
#define U32(R, m, name) Field{name, static_cast<uint32_t>(offsetof(R, m)), 4, FIELD_U32}
#define TXT(R, m, name) Field{name, static_cast<uint32_t>(offsetof(R, m)), sizeof(R::m), FIELD_TEXT}
// Entry i of an array of texts, named "<member>i" ("tri_chn_alarms0").
#define TXT_AT(R, m, i)                                                                                 \
    Field{#m #i, static_cast<uint32_t>(offsetof(R, m) + (i) * sizeof(R::m[0])), sizeof(R::m[0]), FIELD_TEXT}
// The members of an IPv4 or IPv6 settings block inside a record, named "<block>.<member>".
#define V4(R, b)                                                                                        \
    I32(R, b.enable, #b ".enable"), I32(R, b.type, #b ".type"), TXT(R, b.ip, #b ".ip"),                  \
        TXT(R, b.netmask, #b ".netmask"), TXT(R, b.gateway, #b ".gateway"), TXT(R, b.dns1, #b ".dns1"), \
        TXT(R, b.dns2, #b ".dns2"), I32(R, b.mtu, #b ".mtu")
#define V6(R, b) TXT(R, b.addr, #b ".addr"), TXT(R, b.prefix, #b ".prefix"), TXT(R, b.gateway, #b ".gateway")
#define RECEIVER(R, i)                                                                                  \
    TXT(R, receivers[i].addr, "receivers" #i ".addr"), TXT(R, receivers[i].name, "receivers" #i ".name")
#define FLAGS(R, m, name) Field{name, static_cast<uint32_t>(offsetof(R, m)), sizeof(R::m), FIELD_FLAGS}
#define FIELDS(R, ...)                                                          \
    constexpr Field R##_fields[] = {__VA_ARGS__};                               \
    template <>                                                                 \
    struct FieldsOf<R> {                                                        \
        static constexpr const Field *list = R##_fields;                       \
        static constexpr uint32_t count = sizeof(R##_fields) / sizeof(Field);   \
    };

FIELDS(DiskRecord, I32(DiskRecord, slot, "slot"), I32(DiskRecord, enable, "enable"),
       TXT(DiskRecord, vendor, "vendor"), TXT(DiskRecord, address, "address"),
       TXT(DiskRecord, directory, "directory"), I32(DiskRecord, type, "type"),
       I32(DiskRecord, group, "disk_group"), I32(DiskRecord, property, "property"),
       TXT(DiskRecord, user, "user"), TXT(DiskRecord, password, "password"))

FIELDS(CameraRecord, I32(CameraRecord, id, "id"), I32(CameraRecord, cleared, "cleared"),
       I32(CameraRecord, enable, "enable"), TXT(CameraRecord, user_name, "username"),
       TXT(CameraRecord, password, "password"), TXT(CameraRecord, ip_addr, "ip"),
       I32(CameraRecord, main_rtsp_port, "main_rtsp_port"), TXT(CameraRecord, main_source_path, "main_source_path"),
       I32(CameraRecord, enable_sub_stream, "sub_enable"), I32(CameraRecord, sub_rtsp_port, "sub_rtsp_port"),
       TXT(CameraRecord, sub_source_path, "sub_source_path"), I32(CameraRecord, manage_port, "manage_port"),
       I32(CameraRecord, model, "model"), I32(CameraRecord, transmit_protocol, "transmit_protocol"),
       I32(CameraRecord, record_stream, "record_stream"), I32(CameraRecord, sync_time, "sync_time"),
       TXT(CameraRecord, main_rtsp_url, "main_rtsp_url"), TXT(CameraRecord, sub_rtsp_url, "sub_rtsp_url"),
       I32(CameraRecord, poechannel, "poechannel"), TXT(CameraRecord, mac_addr, "mac_addr"),
       I32(CameraRecord, physicalport, "physicalport"), I32(CameraRecord, anr, "anr"),
       I32(CameraRecord, minorid, "minorid"), TXT(CameraRecord, ddns, "ddns"))

FIELDS(OsdRecord, I32(OsdRecord, chnid, "id"), TXT(OsdRecord, name, "name"), I32(OsdRecord, show_name, "show_name"),
       I32(OsdRecord, show_date, "show_date"), I32(OsdRecord, show_week, "show_week"),
       I32(OsdRecord, date_format, "date_format"), I32(OsdRecord, time_format, "time_format"),
       I32(OsdRecord, alpha, "alpha"))

FIELDS(IpcProtocolRecord, I32(IpcProtocolRecord, id, "id"), TXT(IpcProtocolRecord, name, "name"),
       I32(IpcProtocolRecord, function, "function"), I32(IpcProtocolRecord, enable, "enable"),
       I32(IpcProtocolRecord, display_model, "display_model"))

FIELDS(IpcModelRecord, I32(IpcModelRecord, id, "id"), I32(IpcModelRecord, protocol, "protocol"),
       TXT(IpcModelRecord, name, "name"), I32(IpcModelRecord, alarm_type, "alarm_type"),
       I32(IpcModelRecord, default_model, "default_model"))

FIELDS(MotionRecord, I32(MotionRecord, chnid, "id"), I32(MotionRecord, enable, "enable"),
       I32(MotionRecord, sensitivity, "sensitivity"), U32(MotionRecord, tri_channel_mask, "tri_channel_mask"),
       I32(MotionRecord, tri_alarms, "tri_alarms"), TXT(MotionRecord, motion_table, "motion_table"),
       I32(MotionRecord, interval, "interval"), I32(MotionRecord, enable_qx, "enable_qx"),
       TXT(MotionRecord, tri_channels, "tri_channels"), I32(MotionRecord, email_enable, "email_enable"),
       I32(MotionRecord, email_interval, "email_interval"),
       TXT_AT(MotionRecord, tri_chn_alarms, 0), TXT_AT(MotionRecord, tri_chn_alarms, 1),
       I32(MotionRecord, ptz_interval, "ptz_interval"), I32(MotionRecord, alarmout_interval, "alarmout_interval"),
       I32(MotionRecord, white_interval, "white_interval"), I32(MotionRecord, email_pic_enable, "email_pic_enable"),
       TXT(MotionRecord, tri_channels_pic, "tri_channels_pic"), I32(MotionRecord, audio_id, "audio_id"),
       I32(MotionRecord, http_notification_interval, "http_notification_interval"))

FIELDS(UserRecord, I32(UserRecord, id, "id"), I32(UserRecord, enable, "enable"), TXT(UserRecord, name, "name"),
       TXT(UserRecord, password, "password"), I32(UserRecord, type, "type"),
       TXT(UserRecord, local_liveview, "local_liveview"), TXT(UserRecord, local_playback, "local_playback"),
       TXT(UserRecord, remote_liveview, "remote_liveview"), TXT(UserRecord, remote_playback, "remote_playback"),
       TXT(UserRecord, created, "created"), FLAGS(UserRecord, local_rights, "local_rights"),
       FLAGS(UserRecord, remote_rights, "remote_rights"), I32(UserRecord, permission, "permission"),
       I32(UserRecord, remote_permission, "remote_permission"),
       Field{"channel_mask0", offsetof(UserRecord, channel_mask), 4, FIELD_U32},
       Field{"channel_mask1", offsetof(UserRecord, channel_mask) + 4, 4, FIELD_U32},
       Field{"channel_mask2", offsetof(UserRecord, channel_mask) + 8, 4, FIELD_U32},
       Field{"channel_mask3", offsetof(UserRecord, channel_mask) + 12, 4, FIELD_U32})

FIELDS(PresetUserRecord, I32(PresetUserRecord, id, "id"), I32(PresetUserRecord, enable, "enable"),
       TXT(PresetUserRecord, name, "name"), TXT(PresetUserRecord, password, "password"),
       I32(PresetUserRecord, type, "type"), I32(PresetUserRecord, permission, "permission"),
       I32(PresetUserRecord, remote_permission, "remote_permission"))

FIELDS(AlarmAudioFile, I32(AlarmAudioFile, id, "id"), I32(AlarmAudioFile, enable, "enable"),
       TXT(AlarmAudioFile, name, "name"))

FIELDS(HttpNotificationParams, I32(HttpNotificationParams, channel, "channel"),
       TXT(HttpNotificationParams, url, "url"), TXT(HttpNotificationParams, username, "username"),
       TXT(HttpNotificationParams, password, "password"))

// Recording.
FIELDS(HolidayRecord, I32(HolidayRecord, id, "id"), TXT(HolidayRecord, name, "name"),
       I32(HolidayRecord, enable, "enable"), I32(HolidayRecord, type, "type"),
       I32(HolidayRecord, start_year, "start_year"), I32(HolidayRecord, start_mon, "start_mon"),
       I32(HolidayRecord, start_mday, "start_mday"), I32(HolidayRecord, start_mweek, "start_mweek"),
       I32(HolidayRecord, start_wday, "start_wday"), I32(HolidayRecord, end_year, "end_year"),
       I32(HolidayRecord, end_mon, "end_mon"), I32(HolidayRecord, end_mday, "end_mday"),
       I32(HolidayRecord, end_mweek, "end_mweek"), I32(HolidayRecord, end_wday, "end_wday"))

FIELDS(RecordRecord, I32(RecordRecord, chnid, "id"), I32(RecordRecord, mode, "mode"),
       I32(RecordRecord, audio_enable, "audio_enable"), I32(RecordRecord, prev_record_on, "prev_record_on"),
       I32(RecordRecord, prev_record_duration, "prev_record_duration"),
       I32(RecordRecord, post_record_on, "post_record_on"),
       I32(RecordRecord, post_record_duration, "post_record_duration"),
       I32(RecordRecord, record_exp_date, "record_exp_date"))

// Network pages.
FIELDS(NetworkRecord, I32(NetworkRecord, mode, "mode"), TXT(NetworkRecord, host_name, "host_name"),
       I32(NetworkRecord, primary_net, "primary_net"), V4(NetworkRecord, bond), V4(NetworkRecord, port1),
       V4(NetworkRecord, port2), V6(NetworkRecord, port1_v6), V6(NetworkRecord, port2_v6),
       I32(NetworkRecord, port1_v6_type, "port1_v6_type"), I32(NetworkRecord, port2_v6_type, "port2_v6_type"),
       V6(NetworkRecord, bond_v6), I32(NetworkRecord, bond_v6_type, "bond_v6_type"),
       I32(NetworkRecord, default_route, "default_route"))

FIELDS(TimeRecord, I32(TimeRecord, ntp_enable, "ntp_enable"), I32(TimeRecord, dst_enable, "dst_enable"),
       TXT(TimeRecord, time_zone, "time_zone"), TXT(TimeRecord, time_zone_name, "time_zone_name"),
       TXT(TimeRecord, ntp_server, "ntp_server"), I32(TimeRecord, sync_enable, "sync_enable"),
       I32(TimeRecord, sync_interval, "sync_interval"), I32(TimeRecord, sync_pc, "sync_pc"))

FIELDS(PppoeRecord, I32(PppoeRecord, enable, "enable"), I32(PppoeRecord, auto_connect, "auto_connect"),
       TXT(PppoeRecord, user_name, "user_name"), TXT(PppoeRecord, password, "password"))

FIELDS(DdnsRecord, I32(DdnsRecord, enable, "enable"), TXT(DdnsRecord, domain, "domain"),
       TXT(DdnsRecord, user_name, "user_name"), TXT(DdnsRecord, password, "password"),
       TXT(DdnsRecord, host_name, "host_name"), TXT(DdnsRecord, free_dns_hash, "free_dns_hash"),
       I32(DdnsRecord, update_freq, "update_freq"), I32(DdnsRecord, http_port, "http_port"),
       I32(DdnsRecord, rtsp_port, "rtsp_port"), TXT(DdnsRecord, url, "url"))

FIELDS(EmailRecord, I32(EmailRecord, enable, "enable"), TXT(EmailRecord, user_name, "user_name"),
       TXT(EmailRecord, password, "password"), TXT(EmailRecord, smtp_server, "smtp_server"),
       I32(EmailRecord, smtp_port, "smtp_port"), TXT(EmailRecord, sender_addr, "sender_addr"),
       TXT(EmailRecord, sender_name, "sender_name"), I32(EmailRecord, tls, "tls"),
       I32(EmailRecord, attach, "attach"), I32(EmailRecord, capture_interval, "capture_interval"),
       RECEIVER(EmailRecord, 0), RECEIVER(EmailRecord, 1), RECEIVER(EmailRecord, 2))

FIELDS(PortRecord, I32(PortRecord, enable_ssh, "enable_ssh"), I32(PortRecord, ssh_port, "ssh_port"),
       I32(PortRecord, http_port, "http_port"), I32(PortRecord, rtsp_port, "rtsp_port"),
       I32(PortRecord, service_port, "service_port"), TXT(PortRecord, host_name, "host_name"),
       I32(PortRecord, enable_host_name, "enable_host_name"), I32(PortRecord, https_port, "https_port"),
       I32(PortRecord, pos_port, "pos_port"))

// Network services.
FIELDS(PushMsgEvent, I32(PushMsgEvent, channel, "channel"), I32(PushMsgEvent, push_type, "push_type"))
FIELDS(PushNvrEvent, TXT(PushNvrEvent, text, "text"))
FIELDS(P2pRecord, I32(P2pRecord, enable, "enable"), TXT_AT(P2pRecord, link_info, 0), TXT_AT(P2pRecord, link_info, 1),
       TXT_AT(P2pRecord, link_info, 2), TXT(P2pRecord, link_id, "link_id"))
FIELDS(SslParamsRecord, I32(SslParamsRecord, install_type, "install_type"), TXT(SslParamsRecord, country, "country"),
       TXT(SslParamsRecord, common_name, "common_name"), I32(SslParamsRecord, validity, "validity"),
       TXT(SslParamsRecord, password, "password"), TXT(SslParamsRecord, province, "province"),
       TXT(SslParamsRecord, region, "region"), TXT(SslParamsRecord, organization, "organization"),
       TXT(SslParamsRecord, company, "company"), TXT(SslParamsRecord, email, "email"),
       TXT(SslParamsRecord, dates, "dates"))
FIELDS(SnmpRecord, I32(SnmpRecord, v1_enable, "v1_enable"), I32(SnmpRecord, v2c_enable, "v2c_enable"),
       TXT(SnmpRecord, write_community, "write_community"), TXT(SnmpRecord, read_community, "read_community"),
       I32(SnmpRecord, v3_enable, "v3_enable"), TXT(SnmpRecord, read_security_name, "read_security_name"),
       I32(SnmpRecord, read_level_security, "read_level_security"),
       I32(SnmpRecord, read_auth_algorithm, "read_auth_algorithm"),
       TXT(SnmpRecord, read_auth_password, "read_auth_password"),
       I32(SnmpRecord, read_pri_algorithm, "read_pri_algorithm"), TXT(SnmpRecord, read_pri_password, "read_pri_password"),
       TXT(SnmpRecord, write_security_name, "write_security_name"),
       I32(SnmpRecord, write_level_security, "write_level_security"),
       I32(SnmpRecord, write_auth_algorithm, "write_auth_algorithm"),
       TXT(SnmpRecord, write_auth_password, "write_auth_password"),
       I32(SnmpRecord, write_pri_algorithm, "write_pri_algorithm"),
       TXT(SnmpRecord, write_pri_password, "write_pri_password"), I32(SnmpRecord, port, "port"))
FIELDS(MulticastRecord, I32(MulticastRecord, enable, "enable"), TXT(MulticastRecord, ip, "ip"))

// Video loss.
FIELDS(VideoLostRecord, I32(VideoLostRecord, chnid, "id"), I32(VideoLostRecord, enable, "enable"),
       I32(VideoLostRecord, tri_alarms, "tri_alarms"), I32(VideoLostRecord, interval, "interval"),
       I32(VideoLostRecord, email_enable, "email_enable"), I32(VideoLostRecord, email_interval, "email_interval"),
       TXT_AT(VideoLostRecord, tri_chn_alarms, 0), TXT_AT(VideoLostRecord, tri_chn_alarms, 1),
       I32(VideoLostRecord, ptz_interval, "ptz_interval"), I32(VideoLostRecord, alarmout_interval, "alarmout_interval"),
       I32(VideoLostRecord, white_interval, "white_interval"), I32(VideoLostRecord, audio_id, "audio_id"),
       I32(VideoLostRecord, http_notification_interval, "http_notification_interval"))

// Storage pages.
FIELDS(EsataBackupRecord, I32(EsataBackupRecord, enable, "enable"), TXT(EsataBackupRecord, backup_time, "backup_time"),
       I32(EsataBackupRecord, stream_type, "stream_type"), I32(EsataBackupRecord, file_type, "file_type"),
       I32(EsataBackupRecord, recycle, "recycle"), TXT(EsataBackupRecord, channel, "channel"),
       I32(EsataBackupRecord, device, "device"), I32(EsataBackupRecord, port, "port"))

FIELDS(DiskGroupRecord, I32(DiskGroupRecord, group, "group"), TXT(DiskGroupRecord, channels, "channels"),
       TXT(DiskGroupRecord, channels2, "channels2"))

// PTZ.
FIELDS(PtzSpeedRecord, I32(PtzSpeedRecord, chnid, "id"), I32(PtzSpeedRecord, pan_speed, "pan_speed"),
       I32(PtzSpeedRecord, tilt_speed, "tilt_speed"), I32(PtzSpeedRecord, zoom_speed, "zoom_speed"),
       I32(PtzSpeedRecord, focus_speed, "focus_speed"))

FIELDS(PtzPortRecord, I32(PtzPortRecord, chnid, "id"), I32(PtzPortRecord, baud_rate, "baud_rate"),
       I32(PtzPortRecord, data_bits, "data_bits"), I32(PtzPortRecord, stop_bits, "stop_bits"),
       I32(PtzPortRecord, parity_type, "parity_type"), I32(PtzPortRecord, protocol, "protocol"),
       I32(PtzPortRecord, address, "address"), I32(PtzPortRecord, connect_type, "connect_type"))

// Playback.
FIELDS(DeviceRecord, I32(DeviceRecord, device_id, "device_id"), I32(DeviceRecord, max_cameras, "max_cameras"))

// System pages.
FIELDS(DisplayRecord, I32(DisplayRecord, main_resolution, "main_resolution"), I32(DisplayRecord, hdmi_audio, "hdmi_audio"),
       I32(DisplayRecord, audio_output, "audio_output"), I32(DisplayRecord, audio_volume, "audio_volume"),
       I32(DisplayRecord, audio_stereo, "audio_stereo"), I32(DisplayRecord, sub_enable, "sub_enable"),
       I32(DisplayRecord, sub_resolution, "sub_resolution"), I32(DisplayRecord, cur_control, "cur_control"))
FIELDS(UpnpRecord, I32(UpnpRecord, enable, "enable"), I32(UpnpRecord, type, "type"),
       I32(UpnpRecord, external_http_port, "external_http_port"), I32(UpnpRecord, http_status, "http_status"),
       I32(UpnpRecord, external_rtsp_port, "external_rtsp_port"), I32(UpnpRecord, rtsp_status, "rtsp_status"))
FIELDS(AccessFilterEntry, I32(AccessFilterEntry, address_type, "address_type"),
       TXT(AccessFilterEntry, address, "address"))

// System maintenance.
FIELDS(DiskMaintainRecord, I32(DiskMaintainRecord, log_retention, "log_retention"),
       I32(DiskMaintainRecord, photo_retention, "photo_retention"))
FIELDS(AutoRebootRecord, I32(AutoRebootRecord, enable, "enable"), I32(AutoRebootRecord, wday, "wday"),
       I32(AutoRebootRecord, hour, "hour"), I32(AutoRebootRecord, minutes, "minutes"),
       I32(AutoRebootRecord, seconds, "seconds"))

// Alarm inputs and outputs.
FIELDS(AlarmOutRecord, I32(AlarmOutRecord, id, "id"), TXT(AlarmOutRecord, name, "name"),
       I32(AlarmOutRecord, type, "type"), I32(AlarmOutRecord, enable, "enable"),
       I32(AlarmOutRecord, hold_time, "hold_time"))

FIELDS(AlarmInRecord, I32(AlarmInRecord, id, "id"), I32(AlarmInRecord, enable, "enable"),
       TXT(AlarmInRecord, name, "name"), I32(AlarmInRecord, type, "type"),
       U32(AlarmInRecord, tri_channel_mask, "tri_channel_mask"), I32(AlarmInRecord, tri_alarms, "tri_alarms"),
       I32(AlarmInRecord, interval, "interval"), TXT(AlarmInRecord, tri_channels, "tri_channels"),
       I32(AlarmInRecord, email_mode, "email_mode"), I32(AlarmInRecord, email_interval, "email_interval"),
       TXT(AlarmInRecord, tri_snapshot, "tri_snapshot"), TXT_AT(AlarmInRecord, tri_chn_alarms, 0),
       TXT_AT(AlarmInRecord, tri_chn_alarms, 1), I32(AlarmInRecord, ptz_interval, "ptz_interval"),
       I32(AlarmInRecord, alarmout_interval, "alarmout_interval"),
       I32(AlarmInRecord, white_interval, "white_interval"),
       I32(AlarmInRecord, http_notification_interval, "http_notification_interval"),
       I32(AlarmInRecord, email_pic_enable, "email_pic_enable"),
       TXT(AlarmInRecord, tri_channels_pic, "tri_channels_pic"), I32(AlarmInRecord, audio_id, "audio_id"))

// The members of the shared event action block (outside/records/event_actions.h).
#define EVENT_ACTION_FIELDS(R)                                                                                     \
    U32(R, tri_channel_mask, "tri_channel_mask"), TXT(R, tri_channels, "tri_channels"),                            \
        I32(R, tri_alarms, "tri_alarms"), I32(R, interval, "interval"), I32(R, email_interval, "email_interval"),  \
        TXT_AT(R, tri_chn_alarms, 0), TXT_AT(R, tri_chn_alarms, 1), I32(R, ptz_interval, "ptz_interval"),         \
        I32(R, alarmout_interval, "alarmout_interval"), I32(R, white_interval, "white_interval"),                 \
        I32(R, email_pic_enable, "email_pic_enable"), TXT(R, tri_channels_pic, "tri_channels_pic"),               \
        I32(R, audio_id, "audio_id"), I32(R, http_notification_interval, "http_notification_interval")

FIELDS(AlarmChnInEventRecord, I32(AlarmChnInEventRecord, chnid, "chnid"), I32(AlarmChnInEventRecord, mode, "mode"),
       EVENT_ACTION_FIELDS(AlarmChnInEventRecord))

FIELDS(AlarmChnInNameRecord, I32(AlarmChnInNameRecord, chnid, "chnid"), I32(AlarmChnInNameRecord, index, "index"),
       TXT(AlarmChnInNameRecord, name, "name"))

FIELDS(AlarmChnOutNameRecord, I32(AlarmChnOutNameRecord, chnid, "chnid"),
       I32(AlarmChnOutNameRecord, index, "index"), I32(AlarmChnOutNameRecord, delay_time, "delay_time"),
       TXT(AlarmChnOutNameRecord, name, "name"))

FIELDS(PeoplecntGroupRecord, I32(PeoplecntGroupRecord, groupid, "groupid"), I32(PeoplecntGroupRecord, enable, "enable"),
       I32(PeoplecntGroupRecord, stays, "stays"), I32(PeoplecntGroupRecord, liveview_auto_reset, "liveview_auto_reset"),
       I32(PeoplecntGroupRecord, auto_day, "auto_day"), I32(PeoplecntGroupRecord, liveview_font_size, "liveview_font_size"),
       TXT(PeoplecntGroupRecord, name, "name"), TXT(PeoplecntGroupRecord, auto_day_time, "auto_day_time"),
       TXT(PeoplecntGroupRecord, tri_channels, "tri_channels"),
       TXT(PeoplecntGroupRecord, liveview_green_tips, "liveview_green_tips"),
       TXT(PeoplecntGroupRecord, liveview_red_tips, "liveview_red_tips"))

FIELDS(PeoplecntEventRecord, I32(PeoplecntEventRecord, groupid, "groupid"),
       I32(PeoplecntEventRecord, tri_alarms, "tri_alarms"), TXT_AT(PeoplecntEventRecord, tri_chn_alarms, 0),
       TXT_AT(PeoplecntEventRecord, tri_chn_alarms, 1), I32(PeoplecntEventRecord, interval, "interval"),
       I32(PeoplecntEventRecord, email_interval, "email_interval"),
       I32(PeoplecntEventRecord, ptz_interval, "ptz_interval"),
       I32(PeoplecntEventRecord, alarmout_interval, "alarmout_interval"),
       I32(PeoplecntEventRecord, white_interval, "white_interval"),
       I32(PeoplecntEventRecord, email_pic_enable, "email_pic_enable"),
       TXT(PeoplecntEventRecord, tri_channels_pic, "tri_channels_pic"), I32(PeoplecntEventRecord, audio_id, "audio_id"),
       I32(PeoplecntEventRecord, http_notification_interval, "http_notification_interval"))

FIELDS(EventActionRecord, I32(EventActionRecord, id, "id"), EVENT_ACTION_FIELDS(EventActionRecord))

FIELDS(PosSettingRecord, I32(PosSettingRecord, id, "id"), I32(PosSettingRecord, enable, "enable"),
       TXT(PosSettingRecord, name, "name"), I32(PosSettingRecord, protocol, "protocol"),
       I32(PosSettingRecord, connection_mode, "connection_mode"), TXT(PosSettingRecord, ip, "ip"),
       I32(PosSettingRecord, liveview_display, "liveview_display"),
       I32(PosSettingRecord, display_channel, "display_channel"), I32(PosSettingRecord, start_x, "start_x"),
       I32(PosSettingRecord, start_y, "start_y"), I32(PosSettingRecord, area_width, "area_width"),
       I32(PosSettingRecord, area_height, "area_height"),
       I32(PosSettingRecord, character_encoding, "character_encoding"), I32(PosSettingRecord, font_size, "font_size"),
       I32(PosSettingRecord, font_color, "font_color"), I32(PosSettingRecord, overlay_mode, "overlay_mode"),
       I32(PosSettingRecord, display_time, "display_time"), I32(PosSettingRecord, timeout, "timeout"),
       TXT(PosSettingRecord, privacy1, "privacy1"), TXT(PosSettingRecord, privacy2, "privacy2"),
       TXT(PosSettingRecord, privacy3, "privacy3"), I32(PosSettingRecord, port, "port"))

FIELDS(ReportBackupRecord, I32(ReportBackupRecord, report_type, "report_type"), I32(ReportBackupRecord, enable, "enable"),
       TXT(ReportBackupRecord, tri_channels, "tri_channels"), TXT(ReportBackupRecord, tri_groups, "tri_groups"),
       I32(ReportBackupRecord, stay_length_type, "stay_length_type"),
       I32(ReportBackupRecord, stay_length_value, "stay_length_value"),
       I32(ReportBackupRecord, backup_day, "backup_day"), TXT(ReportBackupRecord, backup_time, "backup_time"),
       I32(ReportBackupRecord, file_format, "file_format"), I32(ReportBackupRecord, time_range, "time_range"),
       I32(ReportBackupRecord, backup_to, "backup_to"), I32(ReportBackupRecord, line_mask, "line_mask"))
// Camera image pages: the pair count and the first pair.
FIELDS(ExposureListRecord, I32(ExposureListRecord, count, "count"),
       I32(ExposureListRecord, pairs[0].exposure_time, "exposure_time0"),
       I32(ExposureListRecord, pairs[0].gain_level, "gain_level0"))

FIELDS(SnapshotRecord, I32(SnapshotRecord, quality, "quality"), I32(SnapshotRecord, interval, "interval"),
       I32(SnapshotRecord, interval_unit, "interval_unit"), I32(SnapshotRecord, expiration_date, "expiration_date"),
       I32(SnapshotRecord, resolution, "resolution"))
FIELDS(TriggerAlarmsRecord, I32(TriggerAlarmsRecord, value[0], "value0"), I32(TriggerAlarmsRecord, value[1], "value1"),
       I32(TriggerAlarmsRecord, value[2], "value2"), I32(TriggerAlarmsRecord, value[3], "value3"),
       I32(TriggerAlarmsRecord, value[4], "value4"), I32(TriggerAlarmsRecord, value[5], "value5"),
       I32(TriggerAlarmsRecord, value[6], "value6"))
FIELDS(CameraIoRecord, I32(CameraIoRecord, chnid, "chnid"), I32(CameraIoRecord, enable, "enable"),
       U32(CameraIoRecord, tri_channels_mask, "tri_channels_mask"), I32(CameraIoRecord, tri_actions, "tri_actions"),
       TXT(CameraIoRecord, tri_channels, "tri_channels"))

#undef I32
#undef U32
#undef TXT
#undef FLAGS
#undef TXT_AT
#undef V4
#undef V6
#undef RECEIVER
#undef FIELDS

} // namespace

#define QXDB_KIND(name, file, table, R, member, lo, hi)                                                  \
    const TypedKind<R> name{{file, table, #R, sizeof(R), static_cast<int32_t>(offsetof(R, member)), (lo), (hi), \
                             FieldsOf<R>::list, FieldsOf<R>::count}};
#define QXDB_KIND_NOKEY(name, file, table, R, lo, hi) \
    const TypedKind<R> name{{file, table, #R, sizeof(R), -1, (lo), (hi), FieldsOf<R>::list, FieldsOf<R>::count}};
#include "outside/qxdb_kinds.def"
#undef QXDB_KIND
#undef QXDB_KIND_NOKEY

namespace {
#define QXDB_KIND(name, file, table, R, member, lo, hi) &name.kind,
#define QXDB_KIND_NOKEY(name, file, table, R, lo, hi) &name.kind,
const Kind *const kinds[] = {
#include "outside/qxdb_kinds.def"
};
#undef QXDB_KIND
#undef QXDB_KIND_NOKEY
} // namespace

const Kind *const *all_kinds(size_t *count)
{
    if (count)
        *count = sizeof(kinds) / sizeof(kinds[0]);
    return kinds;
}

const Kind *find_kind(const char *table)
{
    if (!table)
        return nullptr;
    for (const Kind *k : kinds)
        if (k->table && strcmp(k->table, table) == 0)
            return k;
    return nullptr;
}

const Kind *find_family(const char *record)
{
    if (!record)
        return nullptr;
    for (const Kind *k : kinds)
        if (!k->table && strcmp(k->record, record) == 0)
            return k;
    return nullptr;
}

const Field *find_field(const Kind &k, const char *name)
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < k.field_count; i++)
        if (strcmp(k.fields[i].name, name) == 0)
            return &k.fields[i];
    return nullptr;
}

const char *key_column(const Kind &k)
{
    for (uint32_t i = 0; i < k.field_count; i++)
        if (k.key_offset >= 0 && k.fields[i].offset == static_cast<uint32_t>(k.key_offset))
            return k.fields[i].name;
    return "key";
}

bool key_in_range(const Kind &k, int32_t key)
{
    return key >= k.key_min && key <= k.key_max;
}

} // namespace qxdb
