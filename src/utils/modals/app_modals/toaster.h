#pragma once

class QWidget;

// The two notification bars. Each call shows a new bar over the window that
// holds the given widget and returns at once.
class Toaster {
public:
    // Bottom bar: "Error" / "Please enter a valid URL".
    static void showStaticModal(QWidget *context);
    // Top bar: "Download Complete" with a pulsing check mark.
    static void showSuccessModal(QWidget *context);
};
