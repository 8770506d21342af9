#pragma once

#include <QString>

class QWidget;

// The two notification bars. Each call shows a new bar over the window that
// holds the given widget and returns at once.
class Toaster {
public:
    // Bottom bar titled "Error": "Please enter a valid URL", or the message given.
    static void showStaticModal(QWidget *context);
    static void showStaticModal(QWidget *context, const QString &message);
    // Top bar: "Download Complete" with a pulsing check mark.
    static void showSuccessModal(QWidget *context);
};
