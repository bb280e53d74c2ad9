// Records kept in the config store, one header per area. Each record is
// exchanged with the store whole, byte for byte, so its layout is fixed
// (little-endian, see nvr_records.h). Texts are NUL-terminated inside their
// field; write them with copy_text() and read them with strnlen()/field_len():
// a stored field may be full.
#pragma once

#include "outside/records/alarm.h"
#include "outside/records/camera.h"
#include "outside/records/device.h"
#include "outside/records/disk.h"
#include "outside/records/event.h"
#include "outside/records/files.h"
#include "outside/records/maintain.h"
#include "outside/records/motion.h"
#include "outside/records/network.h"
#include "outside/records/netsvc.h"
#include "outside/records/ptz.h"
#include "outside/records/record.h"
#include "outside/records/schedule.h"
#include "outside/records/smart.h"
#include "outside/records/storage.h"
#include "outside/records/sysinfo.h"
#include "outside/records/user.h"
#include "outside/records/video.h"
#include "outside/records/peoplecnt.h"
