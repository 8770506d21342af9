#pragma once

#include <memory>

#include <QWidget>

#include "ui/screens/home/home_page_state.h"

class FolderPicker;

// The application's only screen, rebuilt from its state whenever the state
// asks for it.
class HomePage : public QWidget {
    Q_OBJECT

public:
    // Without a picker the platform's folder dialog is used.
    explicit HomePage(std::shared_ptr<FolderPicker> folderPicker = nullptr, QWidget *parent = nullptr);

    HomePageState &state() { return *m_state; }

private:
    HomePageState *m_state = nullptr;
};
