// The recorder's device record in the config store (one record, key 0).
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

// The recorder's capabilities as the store keeps them (584 bytes). Only the
// leading words are read by webcgi; the rest is kept as it is.
struct DeviceRecord {
    int32_t device_id;
    int32_t max_cameras;      // the recorder's channel count
    uint8_t other[576];
};
RECORD_SIZE(DeviceRecord, 584);
RECORD_OFFSET(DeviceRecord, max_cameras, 4);
RECORD_MEMBERS(DeviceRecord, MEMBER_I32(DeviceRecord, device_id, "device_id"),
    MEMBER_I32(DeviceRecord, max_cameras, "max_cameras"))

