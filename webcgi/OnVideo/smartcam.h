// Smart analytics settings kept in the cameras: the records exchanged with
// them through the core daemon, the canvas coordinate conversion and the
// handlers and reply functions of those pages. Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include "nvr_records.h"

// Canvas sizes come first, then camera request codes, then reply codes. Each reply code here is
// its request code plus 5000: 3237 gets 8237, 3259 gets 8259, 1209 gets 6209 and 1211 gets 6211.
enum {
    // The page's drawing area, as opposed to the camera's own width and height. Those arrive in
    // records such as VcaLineRecord and VcaAnalysis.
    VCA_CANVAS_W = 460,   // the page's drawing space
    VCA_CANVAS_H = 260,
    // These counts size the arrays inside the records below. A change here moves every later
    // member and breaks the RECORD_SIZE and RECORD_OFFSET lines that fix their layout.
    VCA_REGIONS = 4,
    VCA_POLYGONS = 5,
    VCA_LINES = 4,
    VCA_SUB_LINES = 5,
    VCA_BOXES = 8,
    VCA_COUNT_LINES = 4,

    // Get requests for entrance through human detection (3237-3243) carry only a channel.
    REQ_VCA_ENTRANCE_GET = 3237,
    REQ_VCA_EXIT_GET = 3238,
    REQ_VCA_MOTION_GET = 3239,
    REQ_VCA_TAMPER_GET = 3240,
    REQ_VCA_LINE_GET = 3241,
    REQ_VCA_LOITER_GET = 3242,
    REQ_VCA_HUMAN_GET = 3243,
    // Set requests 3244-3250 carry a VcaDetectRecord. Entrance and exit are chosen by the body's
    // "type" in the detection pages.
    REQ_VCA_ENTRANCE_SET = 3244,
    REQ_VCA_EXIT_SET = 3245,
    REQ_VCA_MOTION_SET = 3246,
    REQ_VCA_TAMPER_SET = 3247,
    REQ_VCA_LINE_SET = 3248,
    REQ_VCA_LOITER_SET = 3249,
    REQ_VCA_HUMAN_SET = 3250,
    REQ_VCA_PEOPLE_GET = 3253,
    REQ_VCA_PEOPLE_SET = 3254,
    REQ_VCA_SUPPORT = 3257,
    REQ_VCA_SETTINGS_GET = 3259,
    REQ_VCA_SETTINGS_SET = 3260,
    REQ_VCA_PEOPLE_CLEAR = 3261,
    REQ_VCA_LEFTREMOVE_GET = 3268,
    REQ_VCA_LEFTREMOVE_SET = 3269,
    // The second forms of line crossing and analysis settings use codes in the 1200 range and
    // replies in the 6200 range, not the 3200/8200 pairs.
    REQ_VCA_LINE2_GET = 1209,
    REQ_VCA_LINE2_SET = 1210,
    REQ_VCA_SETTINGS2_GET = 1211,
    REQ_VCA_SETTINGS2_SET = 1212,

    REPLY_VCA_ENTRANCE = 8237,
    REPLY_VCA_EXIT = 8238,
    REPLY_VCA_MOTION = 8239,
    REPLY_VCA_TAMPER = 8240,
    REPLY_VCA_LINE = 8241,
    REPLY_VCA_LOITER = 8242,
    REPLY_VCA_HUMAN = 8243,
    REPLY_VCA_PEOPLE = 8253,
    REPLY_VCA_SUPPORT = 8257,
    REPLY_VCA_SETTINGS = 8259,
    REPLY_VCA_LEFTREMOVE = 8268,
    REPLY_VCA_LINE2 = 6209,
    REPLY_VCA_SETTINGS2 = 6211,
};

// One polygon as two 64-byte texts, kept as text rather than numbers. The pages read and write
// them under "polygonX" and "polygonY".
struct VcaPolygon {
    char x[64];
    char y[64];
};
RECORD_SIZE(VcaPolygon, 128);

// One of the four extra regions of a detection record. The `unused` member keeps `time` at offset
// 8, so the entry is 16 bytes of integers plus five 128-byte polygons, 656 in all.
struct VcaRegion {
    int32_t enable;
    int32_t unused;
    int32_t time;
    int32_t obj_type;
    VcaPolygon polygon[VCA_POLYGONS];
};
RECORD_SIZE(VcaRegion, 656);

// Detection settings of one smart event (requests 3244-3250, replies 8237-8243).
struct VcaDetectRecord {
    int32_t chnid;
    int32_t enable;
    // Sixteen reserved bytes put `sensitivity` at offset 24, as the RECORD_OFFSET line requires.
    int32_t unused0[4];
    int32_t sensitivity;
    int32_t time;
    int32_t size;
    int32_t tracks;
    // 300 bytes of text. It starts at 40 and ends at 340, where `ignore_time` begins.
    char region[300];
    int32_t ignore_time;
    int32_t objtype;
    char polygon_x[64];
    char polygon_y[64];
    // copy_chn takes 65 bytes from 476 to 541, and pad0 fills up to 564. This aligns `region_type`
    // on a 4-byte boundary.
    char copy_chn[65];
    char pad0[23];
    // region_type controls how the regions are read. At 0 the detection pages ignore "regionInfo".
    // At 1 or less, each region keeps only its first polygon.
    int32_t region_type;
    int32_t region_scene;
    // Four regions of 656 bytes each run from 572 to 3196. pad1 then brings the record to 3200.
    VcaRegion regions[VCA_REGIONS];
    int32_t pad1;
};
RECORD_SIZE(VcaDetectRecord, 3200);
RECORD_OFFSET(VcaDetectRecord, sensitivity, 24);
RECORD_OFFSET(VcaDetectRecord, tracks, 36);
RECORD_OFFSET(VcaDetectRecord, region, 40);
RECORD_OFFSET(VcaDetectRecord, ignore_time, 340);
RECORD_OFFSET(VcaDetectRecord, objtype, 344);
RECORD_OFFSET(VcaDetectRecord, polygon_x, 348);
RECORD_OFFSET(VcaDetectRecord, polygon_y, 412);
RECORD_OFFSET(VcaDetectRecord, copy_chn, 476);
RECORD_OFFSET(VcaDetectRecord, region_type, 564);
RECORD_OFFSET(VcaDetectRecord, region_scene, 568);
RECORD_OFFSET(VcaDetectRecord, regions, 572);

// Same size as VcaRegion (656). Its two enables and 8 unused bytes take the place of VcaRegion's
// four integers.
struct VcaLeftRegion {
    int32_t left_enable;
    int32_t remove_enable;
    int32_t unused[2];
    VcaPolygon polygon[VCA_POLYGONS];
};
RECORD_SIZE(VcaLeftRegion, 656);

// Object left / removed detection (request 3269, reply 8268).
struct VcaLeftRemoveRecord {
    int32_t chnid;
    int32_t sensitivity;
    int32_t left_enable;
    int32_t remove_enable;
    int32_t min_time;
    int32_t unused0[4];
    char region[300];
    char polygon_x[64];
    char polygon_y[64];
    char copy_chn[65];
    char pad0[23];
    int32_t region_type;
    int32_t region_scene;
    VcaLeftRegion regions[VCA_REGIONS];
    int32_t pad1;
};
RECORD_SIZE(VcaLeftRemoveRecord, 3188);
RECORD_OFFSET(VcaLeftRemoveRecord, region, 36);
RECORD_OFFSET(VcaLeftRemoveRecord, polygon_x, 336);
RECORD_OFFSET(VcaLeftRemoveRecord, polygon_y, 400);
RECORD_OFFSET(VcaLeftRemoveRecord, copy_chn, 464);
RECORD_OFFSET(VcaLeftRemoveRecord, region_type, 552);
RECORD_OFFSET(VcaLeftRemoveRecord, region_scene, 556);
RECORD_OFFSET(VcaLeftRemoveRecord, regions, 560);

// A line in camera coordinates.
struct VcaSegment {
    // Five 4-byte integers, 20 bytes, with no padding.
    int32_t start_x;
    int32_t start_y;
    int32_t end_x;
    int32_t end_y;
    int32_t direction;
};
RECORD_SIZE(VcaSegment, 20);

// A segment followed by 104 unused bytes, giving 124 per line. Four lines fill bytes 16 to 512 of
// VcaLineRecord.
struct VcaLine {
    VcaSegment seg;
    char unused[104];
};
RECORD_SIZE(VcaLine, 124);

// Line crossing (request 3248, reply 8241).
struct VcaLineRecord {
    int32_t chnid;
    int32_t enable;
    // The camera's frame size, for converting between the canvas and camera coordinates.
    int32_t width;
    int32_t height;
    VcaLine lines[VCA_LINES];
    int32_t objtype;
    char copy_chn[65];
    // pad0 takes copy_chn's end at 581 up to the record's 612 bytes.
    char pad0[31];
};
RECORD_SIZE(VcaLineRecord, 612);
RECORD_OFFSET(VcaLineRecord, lines, 16);
RECORD_OFFSET(VcaLineRecord, objtype, 512);
RECORD_OFFSET(VcaLineRecord, copy_chn, 516);

// A main line with its own enable and object type, plus five sub-segments of 20 bytes. 28 + 100 =
// 128 bytes.
struct VcaLine2 {
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t end_x;
    int32_t end_y;
    int32_t direction;
    int32_t objtype;
    VcaSegment sub[VCA_SUB_LINES];
};
RECORD_SIZE(VcaLine2, 128);

// Line crossing, second form (request 1210, reply 6209).
struct VcaLine2Record {
    int32_t chnid;
    int32_t sensitivity;
    int32_t width;
    int32_t height;
    VcaLine2 lines[VCA_LINES];
    // Four 128-byte lines end at 528. pad0 puts copy_chn at 532, and pad1 brings `line_type` to
    // 600.
    int32_t pad0;
    char copy_chn[65];
    char pad1[3];
    int32_t line_type;
    int32_t line_scene;
    // 20 trailing bytes bring the record to 628.
    char pad2[20];
};
RECORD_SIZE(VcaLine2Record, 628);
RECORD_OFFSET(VcaLine2Record, lines, 16);
RECORD_OFFSET(VcaLine2Record, copy_chn, 532);
RECORD_OFFSET(VcaLine2Record, line_type, 600);
RECORD_OFFSET(VcaLine2Record, line_scene, 604);

// An object size box: start point, width and height.
struct VcaBox {
    // Camera coordinates, with `w` and `h` as the box size. This struct has no RECORD_SIZE line of
    // its own.
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// Analysis settings (request 3260, reply 8259).
// The members both forms of the analysis settings begin with.
struct VcaAnalysis {
    int32_t chnid;
    int32_t vca_type;            // reported by the first form only
    int32_t fps;
    int32_t mode;
    int32_t installation;
    int32_t analysis;
    // The camera's frame size, at offset 24 in both analysis forms.
    int32_t width;
    int32_t height;
};
RECORD_SIZE(VcaAnalysis, 32);
RECORD_OFFSET(VcaAnalysis, width, 24);

struct VcaSettingsRecord {
    // The 32-byte common part, then one minimum and one maximum box at offsets 32 and 48.
    VcaAnalysis a;
    VcaBox min;
    VcaBox max;
};
RECORD_SIZE(VcaSettingsRecord, 64);
RECORD_OFFSET(VcaSettingsRecord, min, 32);

// Analysis settings, second form (request 1212, reply 6211).
struct VcaSettings2Record {
    VcaAnalysis a;
    // Eight boxes stored column by column: each coordinate gets its own 8-entry array. min_x
    // starts at 32, and max_h ends at 288 where copy_chn begins.
    int32_t min_x[VCA_BOXES];
    int32_t min_y[VCA_BOXES];
    int32_t min_w[VCA_BOXES];
    int32_t min_h[VCA_BOXES];
    int32_t max_x[VCA_BOXES];
    int32_t max_y[VCA_BOXES];
    int32_t max_w[VCA_BOXES];
    int32_t max_h[VCA_BOXES];
    char copy_chn[65];
    char pad0[3];
};
RECORD_SIZE(VcaSettings2Record, 356);
RECORD_OFFSET(VcaSettings2Record, min_x, 32);
RECORD_OFFSET(VcaSettings2Record, max_h, 256);
RECORD_OFFSET(VcaSettings2Record, copy_chn, 288);

struct VcaCountLine {
    // Four one-byte flags come first, so `start_x` lands at offset 4. The entry is 36 bytes.
    uint8_t line_enable;
    uint8_t auto_reset_enable;
    uint8_t direction;
    uint8_t show_cnt_enable;
    int32_t start_x;
    int32_t start_y;
    int32_t stop_x;
    int32_t stop_y;
    int32_t auto_reset_weekday;
    int32_t auto_reset_hour;
    int32_t auto_reset_min;
    int32_t auto_reset_sec;
};
RECORD_SIZE(VcaCountLine, 36);

// People counting (request 3254, reply 8253).
struct VcaPeopleRecord {
    int32_t chnid;
    int32_t width;
    int32_t height;
    int32_t osd_enable;
    int32_t osd_font_size;
    int32_t osd_text_pos;
    int32_t sensitivity;
    // One byte plus 3 padding bytes keep `line_num` at 32.
    uint8_t osd_type;
    uint8_t pad0[3];
    int32_t line_num;
    // Four 36-byte lines from 36 to 180, then copy_chn and 3 padding bytes to reach 248.
    VcaCountLine lines[VCA_COUNT_LINES];
    char copy_chn[65];
    char pad1[3];
};
RECORD_SIZE(VcaPeopleRecord, 248);
RECORD_OFFSET(VcaPeopleRecord, osd_type, 28);
RECORD_OFFSET(VcaPeopleRecord, line_num, 32);
RECORD_OFFSET(VcaPeopleRecord, lines, 36);
RECORD_OFFSET(VcaPeopleRecord, copy_chn, 180);

// Request 3261.
struct VcaClearCountRecord {
    // 20 bytes. Two zero integers sit between the channel and the line to reset.
    int32_t chnid;
    int32_t zero[2];
    int32_t line;
    int32_t resetdb;
};
RECORD_SIZE(VcaClearCountRecord, 20);

// Reply 8257.
struct VcaSupportRecord {
    // 44 bytes. Eight unused integers follow the support flag and type.
    int32_t chnid;
    int32_t support;
    int32_t type;
    int32_t unused[8];
};
RECORD_SIZE(VcaSupportRecord, 44);

// Canvas <-> camera conversion, computed wide and clamped to int32; a zero
// size converts to 0.
int32_t vca_canvas_to_camera(int32_t v, int32_t size, int32_t canvas);
int32_t vca_camera_to_canvas(int32_t v, int32_t size, int32_t canvas);
// Four integers of a "a;b;c;d" text; missing ones are 0.
void vca_parse_position(const char *text, int32_t out[4]);

// Handlers.
void on_get_vca_region(const char *req);           // "/6132"
void on_set_vca_region(const char *req);           // "/6133"
void on_get_vca_motion(const char *req);           // "/6134"
void on_set_vca_motion(const char *req);           // "/6135"
void on_get_vca_tamper(const char *req);           // "/6136"
void on_set_vca_tamper(const char *req);           // "/6137"
void on_get_vca_line(const char *req);             // "/6138"
void on_set_vca_line(const char *req);             // "/6139"
void on_get_vca_loitering(const char *req);        // "/6140"
void on_set_vca_loitering(const char *req);        // "/6141"
void on_get_vca_human(const char *req);            // "/6142"
void on_set_vca_human(const char *req);            // "/6143"
void on_get_vca_people(const char *req);           // "/6144"
void on_set_vca_people(const char *req);           // "/6145"
void on_get_vca_settings(const char *req);         // "/6146"
void on_set_vca_settings(const char *req);         // "/6147"
void on_vca_clear_people_count(const char *req);   // "/6154"
void on_get_vca_support(const char *req);          // "/6157"
void on_set_vca_leftremove(const char *req);       // "/6171"
void on_get_vca_leftremove(const char *req);       // "/6172"
void on_get_ipc_vca_line2(const char *req);        // "/6192"
void on_set_ipc_vca_line2(const char *req);        // "/6193"
void on_get_ipc_vca_settings2(const char *req);    // "/6194"
void on_set_ipc_vca_settings2(const char *req);    // "/6195"

// Reply functions.
void on_vca_region_cb(int count, const void *payload);
void on_vca_motion_cb(int count, const void *payload);
void on_vca_tamper_cb(int count, const void *payload);
void on_vca_line_cb(int count, const void *payload);
void on_vca_loitering_cb(int count, const void *payload);
void on_vca_human_cb(int count, const void *payload);
void on_vca_people_cb(int count, const void *payload);
void on_vca_support_cb(int count, const void *payload);
void on_vca_settings_cb(int count, const void *payload);
void on_vca_leftremove_cb(int count, const void *payload);
void on_vca_line2_cb(int count, const void *payload);
void on_vca_settings2_cb(int count, const void *payload);
// Answers a plain "OK" or "FAILED" text instead of a record's fields.
void on_vca_status_cb(int count, const void *payload);

// Shared by the camera get pages: a waited request carrying the 4-byte
// channel of `key` (0-63); a body that is not JSON is not answered.
void vca_query_channel(const char *req, const char *key, int32_t code);
