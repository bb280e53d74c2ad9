// On-screen display: the requests and the camera OSD record exchanged with
// the core daemon. Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include "nvr_records.h"

enum {
    REQ_OSD_CHANGED = 1007,           // OsdChangeRecord: the recorder OSD of a channel changed
    REQ_CAM_OSD_SET = 3210,           // CamOsdRecord, status reply 8210
    REQ_CAM_OSD_GET = 3211,           // 4 bytes: channel id, reply 8211 (CamOsdRecord)
    REPLY_CAM_OSD_SET = 8210,
    REPLY_CAM_OSD_GET = 8211,

    CAM_OSD_TEXT = 256,
    OSD_RENAME_LEN = 31,              // the rename page keeps names this short
    CAM_OSD_NO_SUPPORT = -1,          // status of a camera without OSD settings
};

// Notice of a changed recorder OSD: channel id, 1, 0.
struct OsdChangeRecord {
    int32_t chnid;
    int32_t one;
    int32_t zero;
};
RECORD_SIZE(OsdChangeRecord, 12);

// The camera's OSD over its main and secondary stream (request 3210 and
// reply 8211). In a reply a negative channel means the camera is offline.
struct CamOsdRecord {
    int32_t ch;
    int32_t enable_text;
    char text_name[CAM_OSD_TEXT];
    int32_t textpos;
    int32_t enable_date;
    int32_t datepos;
    int32_t dateformat;
    int32_t font_size;
    int32_t enable_text_sub;
    char text_name_sub[CAM_OSD_TEXT];
    int32_t textpos_sub;
    int32_t enable_date_sub;
    int32_t datepos_sub;
    int32_t dateformat_sub;
    int32_t font_size_sub;
    uint8_t reserved[284];
};
RECORD_SIZE(CamOsdRecord, 848);
RECORD_OFFSET(CamOsdRecord, enable_text, 4);
RECORD_OFFSET(CamOsdRecord, text_name, 8);
RECORD_OFFSET(CamOsdRecord, textpos, 264);
RECORD_OFFSET(CamOsdRecord, enable_date, 268);
RECORD_OFFSET(CamOsdRecord, datepos, 272);
RECORD_OFFSET(CamOsdRecord, dateformat, 276);
RECORD_OFFSET(CamOsdRecord, font_size, 280);
RECORD_OFFSET(CamOsdRecord, enable_text_sub, 284);
RECORD_OFFSET(CamOsdRecord, text_name_sub, 288);
RECORD_OFFSET(CamOsdRecord, textpos_sub, 544);
RECORD_OFFSET(CamOsdRecord, enable_date_sub, 548);
RECORD_OFFSET(CamOsdRecord, datepos_sub, 552);
RECORD_OFFSET(CamOsdRecord, dateformat_sub, 556);
RECORD_OFFSET(CamOsdRecord, font_size_sub, 560);
RECORD_OFFSET(CamOsdRecord, reserved, 564);
