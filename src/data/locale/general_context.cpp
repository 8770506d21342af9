#include "data/locale/general_context.h"

// Never destroyed: the keys outlive every widget they may point to.
GlobalKey &CurrentApp::navigatorKey()
{
    static GlobalKey *const key = new GlobalKey;
    return *key;
}

GlobalKey &CurrentApp::appKey()
{
    static GlobalKey *const key = new GlobalKey;
    return *key;
}
