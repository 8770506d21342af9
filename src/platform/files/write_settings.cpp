#include "platform/files/write_settings.h"

namespace {

// Read and changed on the UI thread only, as every file operation runs there.
WriteSettings g_settings;

} // namespace

WriteSettings WriteSettings::current()
{
    return g_settings;
}

void WriteSettings::set(const WriteSettings &settings)
{
    g_settings = settings;
}
