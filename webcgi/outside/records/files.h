// The config store's files and the key range every channel-keyed kind shares.
#pragma once

// Store files, as device paths; the store roots them itself.
#define CONFIG_DB_PATH "/mnt/nand/app/qxdb.db"
#define ANPR_DB_PATH "/mnt/nand/app/anpr.db"
#define OEM_DB_PATH "/mnt/nand2/oem.db"

constexpr int QXDB_MAX_CHANNELS = 64;
