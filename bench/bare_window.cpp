// The baseline for start-up: a bare Qt window of the application's size,
// shown, quitting after its first frame.
#include <QApplication>
#include <QWidget>

#include "quit_on_first_frame.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QuitOnFirstFrame quit;
    QWidget window;
    window.resize(639, 500);
    window.show();
    return application.exec();
}
