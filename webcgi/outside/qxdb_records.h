// Records kept in the config store, one header per area. Each record is
// exchanged with the store whole, byte for byte, so its layout is fixed
// (little-endian, see nvr_records.h). Texts are NUL-terminated inside their
// field; write them with copy_text() and read them with strnlen()/field_len():
// a stored field may be full.
#pragma once

#include "outside/records/camera.h"
#include "outside/records/disk.h"
#include "outside/records/event.h"
#include "outside/records/files.h"
#include "outside/records/motion.h"
#include "outside/records/schedule.h"
#include "outside/records/user.h"

// Records the route modules added, in their own headers for now.
#include "outside/qxdb_record.h"
#include "outside/qxdb_network.h"
#include "outside/qxdb_video.h"
#include "outside/qxdb_storage.h"
#include "outside/qxdb_ptz.h"
#include "outside/qxdb_device.h"
#include "outside/qxdb_alarm.h"
