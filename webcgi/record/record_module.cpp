// Recording routes: holidays, recording schedules, modes and settings.
#include "modules.h"
#include "record/record.h"

// Each route text maps to its handler; routes come in read and set pairs, except "/6046" and
// "/6047", which only read.
static const WebRes kRecordRoutes[] = {
    {"/6030", on_get_holiday_info},    {"/6031", on_set_holiday_info},
    {"/6040", on_get_record_info},     {"/6041", on_set_record_info},
    {"/6042", on_get_record_modes},    {"/6043", on_set_record_modes},
    {"/6044", on_get_record_settings}, {"/6045", on_set_record_settings},
    {"/6046", on_get_record_support},  {"/6047", on_get_record_stream_info},
};

// Registers the table under the name "record" with its row count.
const WebModule g_record_module = {"record", kRecordRoutes, ROUTE_COUNT(kRecordRoutes)};
