#include <memory>

#include <QApplication>

#include "app_startup.h"
#include "platform/host_window.h"

int main(int argc, char *argv[])
{
    // No command line: not even Qt's own options are taken from it.
    Q_UNUSED(argc);
    int argumentCount = 1;
    QApplication application(argumentCount, argv);
    const std::unique_ptr<HostWindow> root(AppStartup::start());
    return application.exec();
}
