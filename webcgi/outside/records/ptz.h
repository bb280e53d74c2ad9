// PTZ records of the config store: stored speeds, the serial port and the
// tour table of each channel.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

constexpr int PTZ_TOURS = 8;          // tours per channel, numbered 1-8 in requests
constexpr int PTZ_TOUR_ENTRIES = 48;  // presets per tour

// Stored PTZ speeds of a channel.
struct PtzSpeedRecord {
    int32_t chnid;
    int32_t pan_speed;
    int32_t tilt_speed;
    int32_t zoom_speed;
    int32_t focus_speed;
};
RECORD_SIZE(PtzSpeedRecord, 20);
RECORD_OFFSET(PtzSpeedRecord, pan_speed, 4);
RECORD_OFFSET(PtzSpeedRecord, tilt_speed, 8);
RECORD_OFFSET(PtzSpeedRecord, zoom_speed, 12);
RECORD_OFFSET(PtzSpeedRecord, focus_speed, 16);
RECORD_MEMBERS(PtzSpeedRecord, MEMBER_I32(PtzSpeedRecord, chnid, "id"),
    MEMBER_I32(PtzSpeedRecord, pan_speed, "pan_speed"), MEMBER_I32(PtzSpeedRecord, tilt_speed, "tilt_speed"),
    MEMBER_I32(PtzSpeedRecord, zoom_speed, "zoom_speed"), MEMBER_I32(PtzSpeedRecord, focus_speed, "focus_speed"))

// Serial line of a PTZ dome on a channel.
struct PtzPortRecord {
    int32_t chnid;
    int32_t baud_rate;
    int32_t data_bits;
    int32_t stop_bits;
    int32_t parity_type;
    int32_t protocol;
    int32_t address;
    int32_t reserved;
    int32_t connect_type;
};
RECORD_SIZE(PtzPortRecord, 36);
RECORD_OFFSET(PtzPortRecord, baud_rate, 4);
RECORD_OFFSET(PtzPortRecord, data_bits, 8);
RECORD_OFFSET(PtzPortRecord, stop_bits, 12);
RECORD_OFFSET(PtzPortRecord, parity_type, 16);
RECORD_OFFSET(PtzPortRecord, protocol, 20);
RECORD_OFFSET(PtzPortRecord, address, 24);
RECORD_OFFSET(PtzPortRecord, connect_type, 32);
RECORD_MEMBERS(PtzPortRecord, MEMBER_I32(PtzPortRecord, chnid, "id"),
    MEMBER_I32(PtzPortRecord, baud_rate, "baud_rate"), MEMBER_I32(PtzPortRecord, data_bits, "data_bits"),
    MEMBER_I32(PtzPortRecord, stop_bits, "stop_bits"), MEMBER_I32(PtzPortRecord, parity_type, "parity_type"),
    MEMBER_I32(PtzPortRecord, protocol, "protocol"), MEMBER_I32(PtzPortRecord, address, "address"),
    MEMBER_I32(PtzPortRecord, connect_type, "connect_type"))

// One stop of a tour as the store and the tour set request keep it:
// preset, dwell time and speed side by side.
struct PtzTourEntry {
    int32_t preset;
    int32_t time;
    int32_t speed;
};
RECORD_SIZE(PtzTourEntry, 12);
RECORD_OFFSET(PtzTourEntry, time, 4);
RECORD_OFFSET(PtzTourEntry, speed, 8);

// The tour table of a channel: 8 tours of 48 entries, no key member.
struct PtzTourTable {
    PtzTourEntry tour[PTZ_TOURS][PTZ_TOUR_ENTRIES];
};
RECORD_SIZE(PtzTourTable, 4608);
RECORD_OFFSET(PtzTourTable, tour[1], 576);
