#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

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
