#pragma once

#include "data/locale/global_key.h"

// The application's global keys, each created on its first read and kept for
// the life of the process.
class CurrentApp {
public:
    // The navigator, the stack of pages.
    static GlobalKey &navigatorKey();
    // The root application window.
    static GlobalKey &appKey();
};
