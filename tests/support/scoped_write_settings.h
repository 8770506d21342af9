#pragma once

#include "platform/files/write_settings.h"

// The file layer's settings changed for the lifetime of the object, then put
// back as they were.
//     WriteSettings named = WriteSettings::current();
//     named.unnamedPartFiles = false;
//     ScopedWriteSettings scope(named);
class ScopedWriteSettings {
public:
    explicit ScopedWriteSettings(const WriteSettings &settings)
        : m_previous(WriteSettings::current())
    {
        WriteSettings::set(settings);
    }
    ~ScopedWriteSettings() { WriteSettings::set(m_previous); }
    ScopedWriteSettings(const ScopedWriteSettings &) = delete;
    ScopedWriteSettings &operator=(const ScopedWriteSettings &) = delete;

    const WriteSettings &previous() const { return m_previous; }

    // Settings under which every write finds the disk nearly full: the
    // reserve is the whole file system.
    static WriteSettings diskAlwaysFull()
    {
        WriteSettings settings = WriteSettings::current();
        settings.reserveLimit = UINT64_MAX;
        settings.reserveShare = 1.0;
        return settings;
    }

private:
    WriteSettings m_previous;
};
