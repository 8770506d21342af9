#include <memory>

#include <QApplication>

#include "app_startup.h"
#include "platform/host_window.h"
#include "platform/log/termination_signals.h"

int main(int argc, char *argv[])
{
    // No command line: not even Qt's own options are taken from it.
    Q_UNUSED(argc);
    int argumentCount = 1;
    QApplication application(argumentCount, argv);
    std::unique_ptr<HostWindow> root(AppStartup::start());

    // Asked to end (SIGTERM, SIGHUP, SIGINT): ends as a closed window ends.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &application, &QCoreApplication::quit);
    const int status = application.exec();

    // The window's state stops what its flows have in flight as it goes;
    // the flows then end from the event loop, discarding what they were
    // writing, before the process does.
    root.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return status;
}
