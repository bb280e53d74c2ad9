// Quick switches module: single-setting pages. Private to webcgi/quick.
#pragma once

enum {
    REQ_CAMERA_ENABLED = 1201,        // 4 bytes: channel
    REQ_CAMERA_DISABLED = 1202,       // 4 bytes: channel
    REQ_RECORD_MODE_CHANGED = 1407,   // 4 bytes: channel
    REQ_SERVICES_CHANGED = 1702,      // 32-byte text "More"
    SERVICES_NOTICE_SIZE = 32,
};

void on_set_ssh_enable(const char *req);
void on_set_auto_login(const char *req);
void on_set_record_mode_all(const char *req);
void on_set_wizard_enable(const char *req);
void on_set_camera_quick(const char *req);
