#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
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

    // The user types a path and answers while the dialog's completion list
    // is open: the keys still come back to the control that had them.
    void focusReturnsWithTheCompletionListOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("enter takes the completion") << int(Qt::Key_Return) << true;
        QTest::newRow("escape twice cancels") << int(Qt::Key_Escape) << false;
    }

    void focusReturnsWithTheCompletionListOpen()
    {
        QFETCH(int, key);
        QFETCH(bool, chosen);
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("pages");
        QDir(folder.path()).mkdir("photos");
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *field = new QLineEdit(&window);
        field->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);
        DialogFolderPicker picker(&window);
        bool listWasOpen = false;
        answerDialog([&](QFileDialog *dialog) {
            // A failed check leaves no dialog open for the picker to wait on.
            const auto closeOnFailure = qScopeGuard([dialog] {
                if (QTest::currentTestFailed() && dialog->isVisible()) dialog->reject();
            });
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
            dialog->setDirectory(folder.path());
            // The folder is read in the background: the list completes only
            // from what has been read.
            auto *listing = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
            QVERIFY(listing);
            QTRY_COMPARE(listing->model()->rowCount(listing->rootIndex()), 2);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QTRY_VERIFY(name->hasFocus());
            // The list stays open on the one name left that matches.
            QTest::keyClicks(name, QStringLiteral("pages"));
            QVERIFY(name->completer());
            QAbstractItemView *list = name->completer()->popup();
            QTRY_VERIFY(list->isVisible());
            listWasOpen = true;
            QTest::keyClick(list, Qt::Key(key));
            if (Qt::Key(key) == Qt::Key_Escape) {
                QTRY_VERIFY(!list->isVisible());
                QTest::keyClick(name, Qt::Key_Escape);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 3000);
        });
        const std::optional<std::string> answer = awaitTask(picker.pickFolder());
        QVERIFY(listWasOpen);
        QCOMPARE(answer.has_value(), chosen);
        if (answer) QCOMPARE(QString::fromStdString(*answer), folder.filePath("pages"));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &window, 2000);
        QVERIFY(window.windowHandle()->isActive());
        QVERIFY(!QApplication::activePopupWidget());
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // The keys work there: typing reaches the field, Tab leaves it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), before);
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
