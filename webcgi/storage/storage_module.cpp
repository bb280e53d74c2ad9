// Storage routes: disks, formatting, RAID arrays, network disks.
#include "modules.h"
#include "storage/storage.h"

// Each path text maps to a handler declared in storage.h, which receives the request text; the
// 61xx paths cover disks and RAID, the 62xx paths network disks, recycle mode, backup, health,
// quotas and groups.
static const WebRes kStorageRoutes[] = {
    {"/6100", on_get_disk_info},
    {"/6101", on_set_disk_property},
    {"/6102", on_set_format_disk},
    {"/6103", on_check_disk_number},
    {"/6104", on_set_raid_create},
    {"/6105", on_set_raid_remove},
    {"/6106", on_set_raid_hotspare},
    {"/6107", on_set_raid_rebuild},
    {"/6108", on_get_raid_mode},
    {"/6109", on_set_raid_mode},
    {"/6200", on_del_net_disk},
    {"/6201", on_add_net_disk},
    {"/6202", on_get_net_shares},
    {"/6203", on_set_net_disk},
    {"/6204", on_set_recycle_mode},
    {"/6205", on_get_recycle_mode},
    {"/6206", on_get_smart_info},
    {"/6207", on_del_disk},
    {"/6208", on_get_quota_info},
    {"/6209", on_set_quota_info},
    {"/6210", on_set_disk_group},
    {"/6222", on_get_backup_state},
    {"/6220", on_get_backup_info},
    {"/6221", on_set_backup_info},
    {"/6223", on_get_export_disk},
    {"/6224", on_set_esata_format},
    {"/6225", on_get_backup_running},
    {"/6226", on_set_backup_stop},
    {"/6227", on_get_format_state},
};

// ROUTE_COUNT takes the count from the table itself, so adding or removing a row needs no other
// change here.
const WebModule g_storage_module = {"storage", kStorageRoutes, ROUTE_COUNT(kStorageRoutes)};
