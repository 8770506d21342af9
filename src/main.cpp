#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString title = QStringLiteral("Pellmire By Z-MORVAN");
    QApplication::setApplicationDisplayName(title);

    QWidget window;
    window.setWindowTitle(title);
    window.setFixedSize(639, 500);
    window.show();
    return application.exec();
}
