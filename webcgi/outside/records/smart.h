// Config-store records of the smart analytics and licence-plate events
// (per channel and event type, or per channel and list mode) and of the
// plate lists, which live in their own store file (ANPR_DB_PATH).
#pragma once

#include <cstddef>
#include <cstdint>

#include "nvr_records.h"
#include "outside/records/event_actions.h"
#include "outside/records/files.h"

constexpr int QXDB_SMART_EVENT_TYPES = 9;   // event types 0-8
constexpr int QXDB_ANPR_MODE_MIN = -1;      // -1 the recognition as a whole
constexpr int QXDB_ANPR_MODE_MAX = 2;       // 0 black list, 1 white list, 2 visitor
constexpr int QXDB_ANPR_MODES = QXDB_ANPR_MODE_MAX - QXDB_ANPR_MODE_MIN + 1;
constexpr int QXDB_VCA_TABLE_NAME = 64;     // room for a table name

// Actions of one smart event of one channel; licence-plate events use the
// same record per channel and mode.
struct SmartEventRecord {
    int32_t chnid;
    int32_t enable;
    EVENT_ACTION_MEMBERS;
};
EVENT_ACTION_LAYOUT(SmartEventRecord);
RECORD_OFFSET(SmartEventRecord, enable, 4);

typedef SmartEventRecord AnprEventRecord;

// One entry of a plate list, as the calls exchange it.
struct AnprPlateEntry {
    char type[16];               // list type text, as the page sends it
    char plate[64];
};
RECORD_SIZE(AnprPlateEntry, 80);
RECORD_OFFSET(AnprPlateEntry, plate, 16);

// A stored plate: its row key is found from the plate text.
struct AnprListRow {
    int32_t slot;
    AnprPlateEntry entry;
};
RECORD_SIZE(AnprListRow, 84);
RECORD_OFFSET(AnprListRow, entry, 4);

// Row keys of the per-type and per-mode kinds.
constexpr int32_t QXDB_SMART_EVENT_KEYS = QXDB_SMART_EVENT_TYPES * QXDB_MAX_CHANNELS;
constexpr int32_t QXDB_ANPR_EVENT_KEYS = QXDB_ANPR_MODES * QXDB_MAX_CHANNELS;
constexpr int32_t QXDB_ANPR_LIST_KEYS = 0x7fffffff;
