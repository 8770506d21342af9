#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/dialog_folder_picker.h"
#include "support/await_task.h"

// The folder picker over Qt's own folder dialog: what the user chooses there
// is what the capture gets, and a cancel is nothing.
class TestDialogFolderPicker : public QObject {
    Q_OBJECT

private:
    // Answers the dialog as soon as it is open.
    static void answerDialog(std::function<void(QFileDialog *)> answer)
    {
        QTimer::singleShot(0, [answer = std::move(answer)] {
            QFileDialog *dialog = nullptr;
            QTRY_VERIFY([&] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if ((dialog = qobject_cast<QFileDialog *>(widget)) && dialog->isVisible()) return true;
                return false;
            }());
            QVERIFY(dialog->isModal());
            answer(dialog);
        });
    }

private slots:
    void chosenFolderIsReturned()
    {
        QTemporaryDir folder;
        QWidget window;
        window.show();
        DialogFolderPicker picker(&window);
        answerDialog([&](QFileDialog *dialog) {
            dialog->setDirectory(folder.path());
            dialog->selectFile(folder.path());
            static_cast<QDialog *>(dialog)->accept();
        });
        const std::optional<std::string> chosen = awaitTask(picker.pickFolder());
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(*chosen), folder.path());
    }

    // What is typed into the dialog's name field counts only when it names
    // exactly one existing folder; the dialog splits quoted names apart and
    // can hand back "/" among them.
    void typedEntryMustNameOneFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // relative to the dialog's folder; empty: nothing
        QTest::newRow("one folder") << "pages" << "pages";
        QTest::newRow("names split by quotes") << "\"/\" \"pages\"/x" << "";
        QTest::newRow("two quoted folders") << "\"pages\" \"other\"" << "";
    }

    void typedEntryMustNameOneFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("pages");
        QDir(folder.path()).mkdir("other");
        QWidget window;
        window.show();
        DialogFolderPicker picker(&window);
        answerDialog([&](QFileDialog *dialog) {
            dialog->setDirectory(folder.path());
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            static_cast<QDialog *>(dialog)->accept();
        });
        const std::optional<std::string> chosen = awaitTask(picker.pickFolder());
        QCOMPARE(chosen.has_value(), !expected.isEmpty());
        if (chosen) QCOMPARE(QString::fromStdString(*chosen), folder.filePath(expected));
    }

    // Whatever the answer, the window the dialog was over has the keys
    // again: it is the active window, even where the window system leaves
    // none active once the dialog is gone.
    void windowIsActiveAgainAfterTheAnswer_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("folder") << true;
        QTest::newRow("cancel") << false;
    }

    void windowIsActiveAgainAfterTheAnswer()
    {
        QFETCH(bool, choose);
        QTemporaryDir folder;
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        DialogFolderPicker picker(field);
        answerDialog([&](QFileDialog *dialog) {
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
            if (choose) {
                dialog->setDirectory(folder.path());
                dialog->selectFile(folder.path());
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        QCOMPARE(awaitTask(picker.pickFolder()).has_value(), choose);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &window, 2000);
        QVERIFY(window.windowHandle()->isActive());
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // Over the window it asks for, centred, and whole on the screen.
    void dialogIsCentredOverTheWindow_data()
    {
        QTest::addColumn<QPoint>("position"); // of the window, from the work area's top-left
        QTest::newRow("window at the top-left") << QPoint(0, 0);
        QTest::newRow("window further in") << QPoint(120, 100);
        QTest::newRow("window partly off the work area") << QPoint(400, 350);
    }

    void dialogIsCentredOverTheWindow()
    {
        QFETCH(QPoint, position);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        const QRect available = window.screen()->availableGeometry();
        window.setFixedSize(QSize(639, 500).boundedTo(available.size()));
        window.move(available.topLeft() + position);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DialogFolderPicker picker(&window);
        QRect shown;
        answerDialog([&](QFileDialog *dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // With its frame, where the window system draws one.
            shown = dialog->frameGeometry();
            dialog->reject();
        });
        QVERIFY(!awaitTask(picker.pickFolder()).has_value());
        QVERIFY(!shown.isEmpty());
        const QString where = QStringLiteral("dialog %1,%2 %3x%4; window %5,%6 %7x%8; work area %9x%10")
                                  .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                  .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
                                  .arg(available.width()).arg(available.height());
        QVERIFY2(available.contains(shown), qPrintable(where));
        // Centred where the work area leaves room for it.
        const QRect over = window.frameGeometry();
        const QRect expected = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, shown.size(), over);
        if (available.contains(expected)) {
            QVERIFY2(qAbs(shown.center().x() - over.center().x()) <= 1 && qAbs(shown.center().y() - over.center().y()) <= 1,
                     qPrintable(where));
        }
    }

    void cancelIsNothing()
    {
        QWidget window;
        window.show();
        DialogFolderPicker picker(&window);
        answerDialog([](QFileDialog *dialog) { dialog->reject(); });
        QVERIFY(!awaitTask(picker.pickFolder()).has_value());
    }
};

QTEST_MAIN(TestDialogFolderPicker)
#include "test_dialog_folder_picker.moc"
