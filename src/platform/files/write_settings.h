#pragma once

#include <cstdint>

// Process-wide settings of the file layer. Fixed in the program; tests change
// them for a while and put the earlier ones back.
struct WriteSettings {
    // A part file stops growing where its file system would keep less free
    // space than the smaller of these two: a fixed amount, and a share of the
    // file system's size (so that a small disk is not held to a large reserve).
    std::uint64_t reserveLimit = std::uint64_t{256} << 20;
    double reserveShare = 0.01;
    // Part files stay without a name until they are committed, where the
    // system and the file system allow it (Linux, O_TMPFILE); otherwise, or
    // when this is false, they are written under a hidden name.
    bool unnamedPartFiles = true;

    static WriteSettings current();
    static void set(const WriteSettings &settings);
};
