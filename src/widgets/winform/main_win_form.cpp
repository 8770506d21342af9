#include "widgets/winform/main_win_form.h"

#include <QVBoxLayout>

MainWinForm::MainWinForm(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content, 1);
}
