// Motion detection records of the config store.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"

// Motion record: one per channel.
struct MotionRecord {
    int32_t chnid;
    int32_t enable;
    int32_t sensitivity;
    uint32_t tri_channel_mask;   // channels 0-31 of tri_channels
    int32_t tri_alarms;
    // These 368 bytes at 20-387 are listed as one text member, and interval follows at 388.
    char motion_table[368];
    int32_t interval;
    int32_t enable_qx;
    // tri_channels fills 396-460 and pad0 fills 461-463, which puts email_enable at 464.
    char tri_channels[65];
    char pad0[3];
    int32_t email_enable;
    int32_t email_interval;
    char tri_chn_alarms[2][65];
    // Two pad bytes here, not the six of the shared event block. tri_chn_alarms ends at 601, pad1
    // fills 602-603, and reserved604 takes 604-607 before ptz_interval at 608.
    char pad1[2];
    // This word is left out of the member list, so it is reached only through the struct.
    int32_t reserved604;
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char pad2[3];
    int32_t audio_id;
    // This word ends the record at 700, with no reserved tail. From ptz_interval on, the members
    // run in the same order as in the shared event block, each 380 bytes further in; for example,
    // audio_id is at 312 there and 692 here.
    int32_t http_notification_interval;
};
RECORD_SIZE(MotionRecord, 700);
RECORD_OFFSET(MotionRecord, enable, 4);
RECORD_OFFSET(MotionRecord, sensitivity, 8);
RECORD_OFFSET(MotionRecord, tri_channel_mask, 12);
RECORD_OFFSET(MotionRecord, tri_alarms, 16);
RECORD_OFFSET(MotionRecord, motion_table, 20);
RECORD_OFFSET(MotionRecord, interval, 388);
RECORD_OFFSET(MotionRecord, enable_qx, 392);
RECORD_OFFSET(MotionRecord, tri_channels, 396);
RECORD_OFFSET(MotionRecord, email_enable, 464);
RECORD_OFFSET(MotionRecord, email_interval, 468);
RECORD_OFFSET(MotionRecord, tri_chn_alarms, 472);
RECORD_OFFSET(MotionRecord, tri_chn_alarms[1], 537);
RECORD_OFFSET(MotionRecord, reserved604, 604);
RECORD_OFFSET(MotionRecord, ptz_interval, 608);
RECORD_OFFSET(MotionRecord, alarmout_interval, 612);
RECORD_OFFSET(MotionRecord, white_interval, 616);
RECORD_OFFSET(MotionRecord, email_pic_enable, 620);
RECORD_OFFSET(MotionRecord, tri_channels_pic, 624);
RECORD_OFFSET(MotionRecord, audio_id, 692);
RECORD_OFFSET(MotionRecord, http_notification_interval, 696);
// chnid is listed as "id", and tri_chn_alarms appears as tri_chn_alarms0 and tri_chn_alarms1
// through MEMBER_TEXT_AT. reserved604 and the pads are not listed.
RECORD_MEMBERS(MotionRecord, MEMBER_I32(MotionRecord, chnid, "id"), MEMBER_I32(MotionRecord, enable, "enable"),
    MEMBER_I32(MotionRecord, sensitivity, "sensitivity"),
    MEMBER_U32(MotionRecord, tri_channel_mask, "tri_channel_mask"),
    MEMBER_I32(MotionRecord, tri_alarms, "tri_alarms"), MEMBER_TEXT(MotionRecord, motion_table, "motion_table"),
    MEMBER_I32(MotionRecord, interval, "interval"), MEMBER_I32(MotionRecord, enable_qx, "enable_qx"),
    MEMBER_TEXT(MotionRecord, tri_channels, "tri_channels"), MEMBER_I32(MotionRecord, email_enable, "email_enable"),
    MEMBER_I32(MotionRecord, email_interval, "email_interval"), MEMBER_TEXT_AT(MotionRecord, tri_chn_alarms, 0),
    MEMBER_TEXT_AT(MotionRecord, tri_chn_alarms, 1), MEMBER_I32(MotionRecord, ptz_interval, "ptz_interval"),
    MEMBER_I32(MotionRecord, alarmout_interval, "alarmout_interval"),
    MEMBER_I32(MotionRecord, white_interval, "white_interval"),
    MEMBER_I32(MotionRecord, email_pic_enable, "email_pic_enable"),
    MEMBER_TEXT(MotionRecord, tri_channels_pic, "tri_channels_pic"), MEMBER_I32(MotionRecord, audio_id, "audio_id"),
    MEMBER_I32(MotionRecord, http_notification_interval, "http_notification_interval"))

