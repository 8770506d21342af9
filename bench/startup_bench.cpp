// The application's own start-up, exactly as main runs it, quitting after
// the window's first frame.
#include <memory>

#include <QApplication>

#include "app_startup.h"
#include "platform/host_window.h"
#include "quit_on_first_frame.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QuitOnFirstFrame quit;
    const std::unique_ptr<HostWindow> root(AppStartup::start());
    return application.exec();
}
