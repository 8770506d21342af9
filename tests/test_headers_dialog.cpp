#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QVBoxLayout>

#include "data/network/http/http_handler.h"
#include "platform/toolkit/given_folder_picker.h"
#include "ui/screens/headers/headers_text.h"
#include "ui/screens/headers/modal_overlay.h"
#include "ui/screens/home/widgets/download_button.h"
#include "ui/screens/home/widgets/home_page.h"
#include "ui/screens/home/widgets/icon_button.h"
#include "ui/screens/home/widgets/url_field.h"

class TestHeadersDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    std::shared_ptr<GivenFolderPicker> m_picker;
    // Owns the page through its layout; m_page is a plain pointer into it and is dead once this is
    // reset.
    std::unique_ptr<QWidget> m_window;
    HomePage *m_page = nullptr;

    static QString headersNow() { return QString::fromStdString(HttpHandler::headers.dump()); }

    HeadersText *dialog() const { return m_window->findChild<HeadersText *>(); }
    ModalOverlay *overlay() const { return m_window->findChild<ModalOverlay *>(); }

    // Shows the dialog and waits until its field has the focus, because the tests send keys to
    // whatever widget has it. Returns null when no dialog appears or the focus does not arrive in
    // time.
    HeadersText *open()
    {
        m_page->showSettingsDialog();
        HeadersText *body = dialog();
        if (body && !QTest::qWaitFor([&] { return QApplication::focusWidget() == body->field(); })) return nullptr;
        return body;
    }

    // Closed means that no HeadersText is left under the window, so a dialog that is merely hidden
    // does not count.
    bool closed() const
    {
        return QTest::qWaitFor([this] { return !dialog(); });
    }

    // Types the lines into the focused field as a user would.
    void typeLines(const QStringList &lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            // Return goes between the lines and not after the last, so two lines give a text with
            // one line break.
            if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), lines[i]);
        }
    }

private slots:
    void init()
    {
        // An entry that no test types: if it is still there afterwards, nothing was saved; if it
        // is gone, the map was replaced.
        HttpHandler::headers = Value::object({{"Before", "1"}});
        m_picker = std::make_shared<GivenFolderPicker>(m_root.filePath(QStringLiteral("site")).toStdString());
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new HomePage(m_picker);
        layout->addWidget(m_page);
        m_window->resize(639, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        // Without an active window QApplication has no focus widget, and the tests here work
        // through the focus.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_page = nullptr;
    }

    void opensOverTheWholeWindowWithTheFieldFocused()
    {
        HeadersText *body = open();
        QVERIFY(body);
        QCOMPARE(overlay()->parentWidget(), m_window.get());
        QCOMPARE(overlay()->geometry(), m_window->rect());
        QCOMPARE(m_window->children().last(), overlay()); // raised above the page
        QVERIFY(overlay()->geometry().contains(body->geometry()));
        QCOMPARE(body->controller.text(), m_page->state().headersController.text());
        // The same object, not a copy with equal text: this is what lets a text survive the dialog
        // it was typed in.
        QCOMPARE(&body->controller, &m_page->state().headersController);
        QCOMPARE(body->findChild<QLabel *>()->text(), QStringLiteral("Add Headers"));
        QCOMPARE(body->closeButton()->pos(), QPoint(0, 0));
        QCOMPARE(body->closeButton()->accessibleName(), QStringLiteral("Close"));
        QCOMPARE(body->closeButton()->toolTip(), QStringLiteral("Close"));
        QCOMPARE(body->saveButton()->width(), body->field()->width());
    }

    void hintIsExact()
    {
        HeadersText *body = open();
        QVERIFY(body);
        QCOMPARE(body->field()->placeholderText(),
                 QStringLiteral("Add Headers\nExample -> key:value \n\nAccept: */*\nAccept-Language: en-US,en"));
    }

    void saveReplacesTheHeadersAndCloses()
    {
        QVERIFY(open());
        typeLines({"Accept: */*", "X-Trace: a:b"});
        QCOMPARE(m_page->state().headersController.text(), QStringLiteral("Accept: */*\nX-Trace: a:b"));
        QTest::mouseClick(dialog()->saveButton(), Qt::LeftButton);
        QVERIFY(closed());
        // Before is gone, so the save replaces the map instead of adding to it. Only the first
        // colon of X-Trace splits, leaving " a:b" as the value.
        QCOMPARE(headersNow(), QString::fromStdString(Value::object({{"Accept", " */*"}, {"X-Trace", " a:b"}}).dump()));
        // The focus goes back to the screen.
        QVERIFY(m_page->isAncestorOf(QApplication::focusWidget()));
    }

    void savingAnEmptyFieldClearsTheHeaders()
    {
        QVERIFY(open());
        QTest::mouseClick(dialog()->saveButton(), Qt::LeftButton);
        QVERIFY(closed());
        QCOMPARE(headersNow(), QString::fromStdString(Value::object().dump()));
    }

    // Each way of closing without Save keeps the old headers and the text.
    void closingWithoutSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cross") << "cross";
        QTest::newRow("backdrop") << "backdrop";
        QTest::newRow("escape") << "escape";
    }

    void closingWithoutSave()
    {
        QFETCH(QString, how);
        QVERIFY(open());
        typeLines({"Cookie: kept", "Accept: x"});
        if (how == "cross") QTest::mouseClick(dialog()->closeButton(), Qt::LeftButton);
        // The point is given because a click without one goes to the middle of the widget, and
        // this one has to miss the panel.
        if (how == "backdrop") QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(8, 8));
        if (how == "escape") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(closed());
        QCOMPARE(headersNow(), QString::fromStdString(Value::object({{"Before", "1"}}).dump()));

        // A new dialog, filled from the page state's text object, which outlived the first one.
        HeadersText *again = open();
        QVERIFY(again);
        QCOMPARE(again->field()->toPlainText(), QStringLiteral("Cookie: kept\nAccept: x"));
    }

    void clicksOnThePanelKeepItOpen()
    {
        HeadersText *body = open();
        QVERIFY(body);
        QSignalSpy closings(overlay(), &ModalOverlay::closed);
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() / 2, body->height() - 6));
        QTest::mouseClick(body->findChild<QLabel *>(), Qt::LeftButton);
        QTest::mouseClick(body->field(), Qt::LeftButton);
        // Whatever the clicks set off has run, a deletion of the layer included.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(closings.count(), 0);
        QCOMPARE(dialog(), body);
        QVERIFY(body->isVisible());
    }

    void theScreenUnderneathGetsNoInput()
    {
        HeadersText *body = open();
        QVERIFY(body);
        // Tab stays inside the dialog.
        QList<QWidget *> seen;
        // Six presses are more than the three controls looked for below, so the focus has to come
        // round without leaving the dialog.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
            QVERIFY(body->isAncestorOf(QApplication::focusWidget()));
        }
        QVERIFY(seen.contains(body->saveButton()));
        QVERIFY(seen.contains(body->closeButton()));
        QVERIFY(seen.contains(body->field()));
        // Focus asked for by the screen comes back into the dialog.
        m_page->urlField()->setFocus();
        QVERIFY(body->isAncestorOf(QApplication::focusWidget()));
        // A press where the Download button lies reaches the backdrop, not the button.
        m_page->state().urlController.setText(QStringLiteral("not an address"));
        const QPoint onButton = m_page->downloadButton()->mapTo(m_window.get(), m_page->downloadButton()->rect().center());
        QWidget *hit = m_window->childAt(onButton);
        // childAt returns the topmost widget at the point. Any widget inside the overlay will do,
        // as long as the page's button is not the one hit.
        QVERIFY(hit == overlay() || overlay()->isAncestorOf(hit));
    }

    void theFieldIsTenLinesHigh()
    {
        HeadersText *body = open();
        QVERIFY(body);
        QPlainTextEdit *field = body->field();
        QStringList lines;
        for (int i = 1; i <= 11; ++i) lines << QStringLiteral("H%1: v").arg(i);
        field->setPlainText(lines.join('\n'));
        // Eleven lines scroll.
        QTRY_VERIFY(field->verticalScrollBar()->maximum() > 0);
        // Without the last one, the other ten fit: the range, not empty
        // before, goes back to nothing once the field has taken the change.
        QTextCursor last(field->document()->lastBlock());
        last.movePosition(QTextCursor::PreviousCharacter);
        last.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        last.removeSelectedText();
        QCOMPARE(field->toPlainText(), lines.mid(0, 10).join('\n'));
        QTRY_COMPARE(field->verticalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(TestHeadersDialog)
#include "test_headers_dialog.moc"
