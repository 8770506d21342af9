/*
 * Tests how the application is set up: locale, keys, fonts, palette and icon, then the channel
 * that sizes the window, the start-up sequence and the arithmetic for the window's size and place.
 * Some slots call MyApp::build() on a HostWindow of their own and look at what it leaves behind;
 * the start-up slots go through AppStartup::start() and let the event loop finish the work. The
 * slots run in one process and share its application-wide state, such as the default locale, the
 * registered fonts and the current keys.
 */
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRawFont>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "app_startup.h"
#include "data/locale/general_context.h"
#include "my_app.h"
#include "platform/host_window.h"
#include "platform/window_size_channel.h"
#include "routers/routes.h"
#include "ui/screens/home/widgets/home_page.h"
#include "ui/screens/home/widgets/icon_button.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

// One channel call as a row of test data: the two arguments of invokeMethod(), so that a list of
// them can be replayed in order.
struct Call {
    QString method;
    QVariant argument;
};

// The argument form the size methods accept: a list of exactly two numbers, width first. A shorter
// list or a text is refused, as channelRejectsMalformedCalls() shows.
QVariant pair(qreal width, qreal height)
{
    return QVariantList{width, height};
}

} // namespace

// Qt Test passes column values through the meta-type system. The macro has to stand at global
// scope, after Call is complete, and before the first addColumn or QFETCH of this type.
Q_DECLARE_METATYPE(QList<Call>)

class TestAppSetup : public QObject {
    Q_OBJECT

private slots:
    void englishAndLeftToRightWhateverTheSystemLocale();
    void supportedLocalesInOrder();
    void keysAndRoutesAreKeptAcrossBuilds();
    void bundledFontsAreRegistered();
    void iconGlyphsAreInTheBundledFont();
    void applicationFontIsQuicksandRegular();
    void windowIconIsDrawnFromItsPngFiles();
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, then the slot runs once for each row.
    void channelAppliesCallsInOrderLater_data();
    void channelAppliesCallsInOrderLater();
    void channelRejectsMalformedCalls();
    void startupShowsTheWindowOnlyWhenReady();
    void startupLetsEnterPressButtons();
    void windowPlacement_data();
    void windowPlacement();
    void windowSizeFitsTheWorkArea_data();
    void windowSizeFitsTheWorkArea();
};

void TestAppSetup::englishAndLeftToRightWhateverTheSystemLocale()
{
    // Run with an Arabic system locale (see the test's environment); a
    // French default set by someone else must not survive either.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Only a warning, so the test still runs elsewhere. Under another system locale it just proves
    // less, since Arabic is what would turn the layout right to left.
    if (QLocale::system().language() != QLocale::Arabic)
        qWarning("System locale is %s, not Arabic", qPrintable(QLocale::system().name()));

    HostWindow window;
    QStackedWidget *navigator = MyApp::instance().build(&window);
    QCOMPARE(QLocale().language(), QLocale::English);
    QCOMPARE(window.locale().language(), QLocale::English);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
    QVERIFY(!navigator->currentWidget()->isRightToLeft());
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Pellmire By Z-MORVAN"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Pellmire By Z-MORVAN"));
    QVERIFY(qobject_cast<HomePage *>(navigator->currentWidget()));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // build() leaves the window hidden; showing it belongs to start-up, which
    // startupShowsTheWindowOnlyWhenReady() covers.
    QVERIFY(!window.isVisible());
}

void TestAppSetup::supportedLocalesInOrder()
{
    QStringList names;
    for (const QLocale &locale : MyApp::supportedLocales()) names << locale.name();
    // Lists are compared element by element, so a changed order fails as much as a missing locale.
    QCOMPARE(names, (QStringList{"fr_FR", "en_US", "ar_TN"}));
    // QLocale() is the process-wide default, which build() has made English by the time the slots
    // before this one have run.
    QVERIFY(MyApp::supportedLocales().contains(QLocale()));
}

void TestAppSetup::keysAndRoutesAreKeptAcrossBuilds()
{
    // Addresses are kept rather than values: the checks below ask for the very same objects after
    // each build, not for equal ones.
    GlobalKey *navigatorKey = &CurrentApp::navigatorKey();
    GlobalKey *appKey = &CurrentApp::appKey();
    const auto *routes = &Routes::routes();
    const MyApp *app = &MyApp::instance();

    HostWindow first;
    QStackedWidget *firstNavigator = MyApp::instance().build(&first);
    QCOMPARE(CurrentApp::appKey().currentWidget(), &first);
    QCOMPARE(CurrentApp::navigatorKey().currentWidget(), firstNavigator);

    // Built while the first window is still alive, so the keys have to move from one living window
    // to another. It is on the heap so that it can be destroyed before the first.
    auto second = std::make_unique<HostWindow>();
    QStackedWidget *secondNavigator = MyApp::instance().build(second.get());
    QCOMPARE(&CurrentApp::navigatorKey(), navigatorKey);
    QCOMPARE(&CurrentApp::appKey(), appKey);
    QCOMPARE(&Routes::routes(), routes);
    QVERIFY(Routes::routes().isEmpty());
    QCOMPARE(CurrentApp::appKey().currentWidget(), second.get());
    QCOMPARE(CurrentApp::navigatorKey().currentWidget(), secondNavigator);
    QCOMPARE(&MyApp::instance(), app);

    second.reset();
    // The key is cleared when its window dies; it does not fall back to the first window, which
    // still exists here.
    QCOMPARE(CurrentApp::appKey().currentWidget(), nullptr);
}

void TestAppSetup::bundledFontsAreRegistered()
{
    AppTheme::registerFonts();
    // The second call must change nothing: five ids, not ten, and the same ones on each reading.
    AppTheme::registerFonts();
    const QList<int> ids = AppTheme::fontIds();
    QCOMPARE(ids.size(), 5);
    QCOMPARE(AppTheme::fontIds(), ids);

    // Each file is in the binary, registered, and of the expected weight.
    const QList<QPair<QString, int>> expected{
        {"Quicksand", 300}, {"Quicksand", 400}, {"Quicksand", 500}, {"Quicksand", 700}, {"Material Icons", 400}};
    // The index ties three lists together: fontIds(), fontFiles() and expected must have the same
    // order. A font added to the theme needs its entry at the same place here.
    for (int i = 0; i < ids.size(); ++i) {
        // QFontDatabase gives -1 for a font it could not register, so a negative id points at the
        // file named in the message.
        QVERIFY2(ids.at(i) >= 0, qPrintable(AppTheme::fontFiles().at(i)));
        // The light and medium files name their own family ("Quicksand Light").
        const QStringList families = QFontDatabase::applicationFontFamilies(ids.at(i));
        QCOMPARE(families.size(), 1);
        QVERIFY2(families.first().startsWith(expected.at(i).first), qPrintable(families.first()));
        QFile file(AppTheme::fontFiles().at(i));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the file by itself, apart from the font database, so a damaged file is told from a
        // failed registration.
        const QRawFont raw(file.readAll(), 16);
        QVERIFY(raw.isValid());
        QVERIFY(raw.familyName().startsWith(expected.at(i).first));
        // One family may hold several weights when files share its name, so the expected weight
        // has to be among those found rather than the only one.
        QList<int> weights;
        for (const QString &style : QFontDatabase::styles(families.first()))
            weights << QFontDatabase::weight(families.first(), style);
        QVERIFY2(weights.contains(expected.at(i).second), qPrintable(families.first()));
    }
    // Asked for by weight, the family gives each of the four.
    for (const int weight : {300, 400, 500, 700}) {
        QFont font(QStringLiteral("Quicksand"));
        font.setWeight(QFont::Weight(weight));
        // QFontInfo tells of the font that was matched, not the one asked for: if no 500 were
        // registered, the nearest weight would show up here.
        QCOMPARE(QFontInfo(font).weight(), weight);
    }
}

void TestAppSetup::iconGlyphsAreInTheBundledFont()
{
    QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Loaded straight from the resource, so the glyph checks cannot be met by a fallback font of
    // the system. The same object is compared with the resolved icon font at the end.
    const QRawFont raw(file.readAll(), 24);
    namespace icons = MaterialIcons;
    for (const char32_t glyph : {icons::link, icons::settings, icons::download, icons::photo, icons::musicNote,
                                 icons::videocam, icons::code, icons::check, icons::close})
        QVERIFY2(raw.supportsCharacter(glyph), qPrintable(QString::number(glyph, 16)));
    QVERIFY(!raw.supportsCharacter(char32_t('A')));

    // The icon font resolves to the bundled family and has the glyph.
    AppTheme::registerFonts();
    const QFont iconFont = AppTheme::iconFont(24);
    QCOMPARE(QFontInfo(iconFont).family(), QStringLiteral("Material Icons"));
    QVERIFY(QFontMetrics(iconFont).inFontUcs4(icons::settings));
    // Drawn from the bundled file, not from a system copy of the family
    // (whose glyph count differs from the trimmed bundled one).
    QCOMPARE(QRawFont::fromFont(iconFont).fontTable("maxp"), raw.fontTable("maxp"));
}

void TestAppSetup::applicationFontIsQuicksandRegular()
{
    HostWindow window;
    MyApp::instance().build(&window);
    const QFont font = QApplication::font();
    // The first and the last family are both checked, so no other family may stand in front of the
    // bundled one or end the list.
    QCOMPARE(font.families().value(0), QStringLiteral("Quicksand"));
    QCOMPARE(font.families().last(), QStringLiteral("Quicksand"));
    const QFontInfo info(font);
    // The family above is only what was requested; this is the one the font system found for it.
    QCOMPARE(info.family(), QStringLiteral("Quicksand"));
    QCOMPARE(info.weight(), int(QFont::Normal));
    QCOMPARE(info.style(), QFont::StyleNormal);
    QCOMPARE(QFontInfo(AppTheme::largeTitleFont()).pixelSize(), 22);

    const QPalette palette = QApplication::palette();
    // QRgb is written as alpha, red, green, blue, so the leading FF also demands an opaque colour.
    QCOMPARE(palette.color(QPalette::Window).rgba(), QRgb(0xFFFFFFFF));
    QCOMPARE(palette.color(QPalette::Base).rgba(), QRgb(0xFFFFFFFF));
    QCOMPARE(palette.color(QPalette::Highlight).rgba(), QRgb(0xFF54B689));
}

void TestAppSetup::windowIconIsDrawnFromItsPngFiles()
{
    HostWindow window;
    MyApp::instance().build(&window);
    const QIcon icon = QGuiApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QList<QSize> sizes;
    for (const int size : MyApp::windowIconSizes()) sizes << QSize(size, size);
    // Compared with fixed sizes first, so that the list can serve below as the expected value for
    // both icons.
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    QCOMPARE(icon.availableSizes(), sizes);
    QCOMPARE(window.windowIcon().availableSizes(), sizes);

    // Each size its own picture, not another one scaled: the tile's corner
    // is clear and its face the primary green at every size.
    for (const QSize &size : sizes) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Scales a point 24 pixels from the left of the 128 picture to each size: x is 3, 6, 12
        // and 24 for 16, 32, 64 and 128, at half the height. It has to lie on the tile's face at
        // each size.
        const QColor face = image.pixelColor(size.width() * 24 / 128, size.height() / 2);
        QCOMPARE(face.alpha(), 255);
        // Each channel may be off by 6, so red passes from 0x53 to 0x5F.
        QVERIFY2(std::abs(face.red() - 0x59) <= 6 && std::abs(face.green() - 0xBB) <= 6
                     && std::abs(face.blue() - 0x8F) <= 6,
                 qPrintable(face.name()));
    }

#ifdef Q_OS_LINUX
    // Neither Qt's SVG module nor an image format or icon engine plugin
    // was loaded for it.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // This file lists what is mapped into the whole process, so a plugin loaded by an earlier
    // slot, or by a new test placed before this one, fails the check too.
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libQt6Svg", "/imageformats/", "/iconengines/"})
        QVERIFY2(!mapped.contains(library), library);
#endif
}

void TestAppSetup::channelAppliesCallsInOrderLater_data()
{
    QTest::addColumn<QList<Call>>("calls");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QString>("title");

    // Qt's own value for a widget without a maximum, which is also what a fresh QWidget reports.
    const int unbounded = QWIDGETSIZE_MAX;
    const QString none;
    QTest::newRow("start-up's three calls")
        << QList<Call>{{"setWindowTitle", QStringLiteral("Pellmire By Z-MORVAN")},
                       {"setWindowMaximumSize", pair(639.0, 500.0)},
                       {"setWindowMinimumSize", pair(639.0, 500.0)}}
        << QSize(639, 500) << QSize(639, 500) << QStringLiteral("Pellmire By Z-MORVAN");
    // A real maximum is set first. With -1 alone the result would equal the default, and the row
    // would pass even if the call did nothing.
    QTest::newRow("-1 leaves both dimensions unbounded")
        << QList<Call>{{"setWindowMaximumSize", pair(300, 200)}, {"setWindowMaximumSize", pair(-1, -1)}}
        << QSize(0, 0) << QSize(unbounded, unbounded) << none;
    // Each dimension is read on its own: -1 lifts the width while the height is still held to 500.
    QTest::newRow("-1 width only") << QList<Call>{{"setWindowMaximumSize", pair(-1, 500.0)}} << QSize(0, 0)
                                   << QSize(unbounded, 500) << none;
    QTest::newRow("last maximum wins")
        << QList<Call>{{"setWindowMaximumSize", pair(-1, -1)}, {"setWindowMaximumSize", pair(300, 200)}}
        << QSize(0, 0) << QSize(300, 200) << none;
    QTest::newRow("last title wins")
        << QList<Call>{{"setWindowTitle", QStringLiteral("first")}, {"setWindowTitle", QStringLiteral("second")}}
        << QSize(0, 0) << QSize(unbounded, unbounded) << QStringLiteral("second");
}

void TestAppSetup::channelAppliesCallsInOrderLater()
{
    QFETCH(QList<Call>, calls);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(QString, title);

    QWidget window;
    WindowSizeChannel channel(&window);
    // The spy has to be in place before the calls, since its count is compared with the number of
    // calls made.
    QSignalSpy delivered(&channel, &WindowSizeChannel::delivered);
    for (const Call &call : calls) channel.invokeMethod(call.method, call.argument);

    // The caller does not wait: nothing has reached the window yet.
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(window.windowTitle(), QString());

    // Runs the event loop until each call has been delivered; the window is examined only after
    // that.
    QTRY_COMPARE(delivered.count(), calls.size());
    for (int i = 0; i < calls.size(); ++i) {
        // The signal carries the method's name and whether the call was applied. Comparing names
        // index by index proves the order.
        QCOMPARE(delivered.at(i).at(0).toString(), calls.at(i).method);
        QVERIFY(delivered.at(i).at(1).toBool());
    }
    QCOMPARE(window.minimumSize(), minimum);
    QCOMPARE(window.maximumSize(), maximum);
    QCOMPARE(window.windowTitle(), title);
}

void TestAppSetup::channelRejectsMalformedCalls()
{
    QWidget window;
    WindowSizeChannel channel(&window);
    QSignalSpy delivered(&channel, &WindowSizeChannel::delivered);
    // Four ways to be wrong: an unknown method, a list with one number, a text in place of a list,
    // and a list in place of a title. Each is still reported as delivered, but with false, and the
    // window stays as it was.
    channel.invokeMethod("setWindowOpacity", 0.5);
    channel.invokeMethod("setWindowMaximumSize", QVariantList{639.0});
    channel.invokeMethod("setWindowMaximumSize", QStringLiteral("639x500"));
    channel.invokeMethod("setWindowTitle", QVariantList{"title"});
    QTRY_COMPARE(delivered.count(), 4);
    for (const QList<QVariant> &call : delivered) QVERIFY(!call.at(1).toBool());
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(window.windowTitle(), QString());
}

void TestAppSetup::startupShowsTheWindowOnlyWhenReady()
{
    // Owned by the test, so the window is destroyed when the slot ends, even after a failed check.
    const std::unique_ptr<HostWindow> window(AppStartup::start());
    // Built, but neither shown nor yet told its limits: that comes later.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(CurrentApp::appKey().currentWidget(), window.get());

    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(639, 500));
    QCOMPARE(window->minimumSize(), QSize(639, 500));
    QCOMPARE(window->maximumSize(), QSize(639, 500));
    // Minimum and maximum are equal by now, so Qt clamps any resize back to 639 × 500.
    window->resize(800, 600);
    QCOMPARE(window->size(), QSize(639, 500));
}

void TestAppSetup::startupLetsEnterPressButtons()
{
    const std::unique_ptr<HostWindow> window(AppStartup::start());
    QTRY_VERIFY(window->isVisible());
    auto *page = window->findChild<HomePage *>();
    QVERIFY(page);
    // The key goes to the focused button as an event, not through click(), so the dialog appears
    // only if Return itself counts as a press.
    page->settingsButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->settingsButton(), Qt::Key_Return);
    QVERIFY(page->settingsDialog());
}

void TestAppSetup::windowPlacement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");
    // The window's 639 × 500 against work areas around it. Centred, an odd
    // pixel left over goes to the left of the window.
    QTest::newRow("larger: centred") << QRect(0, 0, 1280, 1024) << QPoint(321, 262);
    QTest::newRow("equal: fills it") << QRect(0, 0, 639, 500) << QPoint(0, 0);
    // One side that does not fit is enough to give up centring on both: y is 0 although 1024 would
    // leave room for 262.
    QTest::newRow("narrower") << QRect(0, 0, 600, 1024) << QPoint(0, 0);
    QTest::newRow("shorter") << QRect(0, 0, 1280, 480) << QPoint(0, 0);
    QTest::newRow("smaller both ways") << QRect(0, 0, 320, 240) << QPoint(0, 0);
    QTest::newRow("one pixel narrower") << QRect(0, 0, 638, 1024) << QPoint(0, 0);
    // A second screen, or a panel along the top or left edge.
    QTest::newRow("larger, away from 0,0") << QRect(1280, 24, 1920, 1056) << QPoint(1921, 302);
    QTest::newRow("shorter, away from 0,0") << QRect(1280, 24, 1920, 400) << QPoint(1280, 24);
    // A negative origin works alike: 385 pixels are left over, 193 of them on the left, and -1024
    // + 193 = -831.
    QTest::newRow("larger, left of 0,0") << QRect(-1024, 0, 1024, 768) << QPoint(-831, 134);
}

void TestAppSetup::windowPlacement()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    // The full window size is used in each row, even where it does not fit. The reduced size is
    // tested by windowSizeFitsTheWorkArea().
    QCOMPARE(AppStartup::windowPosition(AppStartup::windowSize, available), expected);
}

void TestAppSetup::windowSizeFitsTheWorkArea_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QPoint>("position");
    // Wherever 639 × 500 fits it is the size; on a smaller work area each
    // side is bounded by the area's, and the window then fills that side.
    QTest::newRow("larger") << QRect(0, 0, 1280, 1024) << QSize(639, 500) << QPoint(321, 262);
    QTest::newRow("equal") << QRect(0, 0, 639, 500) << QSize(639, 500) << QPoint(0, 0);
    // The height is cut to 400, while the width keeps its 639 and the one pixel left over goes to
    // the left, hence x = 1.
    QTest::newRow("twice the scale on 1280 x 800") << QRect(0, 0, 640, 400) << QSize(639, 400) << QPoint(1, 0);
    // Unlike the row of this name in windowPlacement_data(), y is 262 here: the width has been cut
    // to 600 first, so the window fits and is centred.
    QTest::newRow("narrower") << QRect(0, 0, 600, 1024) << QSize(600, 500) << QPoint(0, 262);
    QTest::newRow("shorter") << QRect(0, 0, 1280, 480) << QSize(639, 480) << QPoint(321, 0);
    QTest::newRow("smaller both ways") << QRect(0, 0, 320, 240) << QSize(320, 240) << QPoint(0, 0);
    QTest::newRow("shorter, away from 0,0") << QRect(1280, 24, 1920, 400) << QSize(639, 400) << QPoint(1921, 24);
    // Without a work area there is nothing to bound the size, so it stays whole. The position
    // given here is not compared.
    QTest::newRow("no work area") << QRect() << QSize(639, 500) << QPoint(0, 0);
}

void TestAppSetup::windowSizeFitsTheWorkArea()
{
    QFETCH(QRect, available);
    QFETCH(QSize, expected);
    QFETCH(QPoint, position);
    const QSize size = AppStartup::windowSizeIn(available);
    QCOMPARE(size, expected);
    if (available.isEmpty()) return;
    // Takes the size just bounded, not the full one; that order is what lets the window always lie
    // within the area.
    const QPoint topLeft = AppStartup::windowPosition(size, available);
    QCOMPARE(topLeft, position);
    QVERIFY(available.contains(QRect(topLeft, size)));
}

QTEST_MAIN(TestAppSetup)
#include "test_app_setup.moc"
