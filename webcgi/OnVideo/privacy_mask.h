// Privacy masks: the records exchanged with the core daemon and the
// cameras. Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/qxdb_records.h"

enum {
    REQ_CAM_MASK_GET = 2502,          // 4 bytes: channel id, reply 7502 (CamMaskRecord)
    REQ_CAM_MODEL_TYPE = 2503,        // 4 bytes: channel id, reply 7503 (int32 model type)
    REQ_CAM_MASK_DELETE = 2508,       // MaskDeleteRecord
    REQ_CAM_MASK_SET = 2509,          // MaskSetRecord
    REQ_CAM_MASK_EDIT = 3353,         // MaskEditRecord, reply 8353 (int32 result)
    REPLY_CAM_MASK_GET = 7502,
    REPLY_CAM_MODEL_TYPE = 7503,
    REPLY_CAM_MASK_EDIT = 8353,

    MASK_AREAS = 28,                  // area entries of the camera records
    MASK_DELETE_AREA_MAX = 24,        // highest area number the delete page sends
    MASK_CANVAS_WIDTH = 460,          // the pages' drawing canvas
    MASK_CANVAS_HEIGHT = 260,
};

// One mask area as the cameras take and give it.
struct MaskArea {
    int32_t area_id;
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t area_width;
    int32_t area_height;
    int32_t fill_color;
    int32_t ratio;
    char name[64];
};
RECORD_SIZE(MaskArea, 96);
RECORD_OFFSET(MaskArea, fill_color, 24);
RECORD_OFFSET(MaskArea, ratio, 28);
RECORD_OFFSET(MaskArea, name, 32);

// New masks for the channels marked in `channels` (request 2509).
struct MaskSetRecord {
    char channels[QXDB_MAX_CHANNELS];  // "1" per target channel, else "0"; no terminator
    uint8_t reserved64[12];
    int32_t enable;
    int32_t num;                       // colour-mask areas
    int32_t cgi_sdk_flag;
    uint8_t reserved88[36];
    int32_t area_mask_enable;
    uint8_t reserved128[64];
    MaskArea area[MASK_AREAS];
    int32_t mosaic_support;
    int32_t mosaic_num;                // mosaic areas
    int64_t del_mask;
    uint8_t reserved2896[8];
};
RECORD_SIZE(MaskSetRecord, 2904);
RECORD_OFFSET(MaskSetRecord, enable, 76);
RECORD_OFFSET(MaskSetRecord, num, 80);
RECORD_OFFSET(MaskSetRecord, cgi_sdk_flag, 84);
RECORD_OFFSET(MaskSetRecord, area_mask_enable, 124);
RECORD_OFFSET(MaskSetRecord, area, 192);
RECORD_OFFSET(MaskSetRecord, mosaic_support, 2880);
RECORD_OFFSET(MaskSetRecord, mosaic_num, 2884);
RECORD_OFFSET(MaskSetRecord, del_mask, 2888);

// A camera's live mask settings (each record of reply 7502).
struct CamMaskRecord {
    int32_t id;
    int32_t enable;
    int32_t num;
    int32_t cgi_sdk_flag;
    char sdkversion[32];
    int32_t max_ptz_zoom_ratio;
    int32_t area_enable;
    char color_list[64];
    MaskArea area[MASK_AREAS];
    int32_t mosaic_support;
    int32_t mosaic_num;
    uint8_t reserved2816[8];
    int32_t color_support;
    uint8_t reserved2828[4];
};
RECORD_SIZE(CamMaskRecord, 2832);
RECORD_OFFSET(CamMaskRecord, enable, 4);
RECORD_OFFSET(CamMaskRecord, num, 8);
RECORD_OFFSET(CamMaskRecord, cgi_sdk_flag, 12);
RECORD_OFFSET(CamMaskRecord, sdkversion, 16);
RECORD_OFFSET(CamMaskRecord, max_ptz_zoom_ratio, 48);
RECORD_OFFSET(CamMaskRecord, area_enable, 52);
RECORD_OFFSET(CamMaskRecord, color_list, 56);
RECORD_OFFSET(CamMaskRecord, area, 120);
RECORD_OFFSET(CamMaskRecord, mosaic_support, 2808);
RECORD_OFFSET(CamMaskRecord, mosaic_num, 2812);
RECORD_OFFSET(CamMaskRecord, color_support, 2824);

// Removal of one mask area (request 2508).
struct MaskDeleteRecord {
    int32_t chnid;
    int32_t area_id;
};
RECORD_SIZE(MaskDeleteRecord, 8);

// Start of the camera's mask editing (request 3353).
struct MaskEditRecord {
    int32_t chnid;
    int32_t maskid;
};
RECORD_SIZE(MaskEditRecord, 8);
