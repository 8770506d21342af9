/*
 * Checks how a matched tag and its reference become a media entry: which kind an extension gives,
 * which references count as media, and how a path splits into folder and file name. Qt Test runs
 * each test that has a partner ending in _data once per row of that partner's table. The path and
 * text tests build their models through one helper that fills the match groups by hand, so no page
 * has to be scanned.
 */
#include <QTest>

#include "models/media_model.h"
#include "ui/screens/home/content_status.h"
#include "utils/media_identifier.h"

namespace {

// Group 1 becomes the model's name and group 3 its path. Group 2, the attribute, is fixed to src
// even for paths that a link tag would carry.
MediaModel modelFor(const char *tag, const char *reference)
{
    TagMatch match;
    match.groups[1] = tag;
    match.groups[2] = "src";
    match.groups[3] = reference;
    return MediaModel::fromRegex(match);
}

} // namespace

class TestMediaModel : public QObject {
    Q_OBJECT

private slots:
    void kindByExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("kind");
        // The enum values travel as int, so the column needs no metatype of its own.
        const int image = int(MediaType::image), audio = int(MediaType::audio), video = int(MediaType::video),
                  other = int(MediaType::other);
        QTest::newRow("png") << "png" << image;
        // An extension known under several kinds still gets one answer: audio wins over video and
        // image, and video over image. That makes mp4 and raw audio, and mng video. Changing the
        // order of the lookup would break these rows.
        QTest::newRow("mp4 in audio and video") << "mp4" << audio;
        QTest::newRow("ogg in audio and video") << "ogg" << audio;
        QTest::newRow("3gp in audio and video") << "3gp" << audio;
        QTest::newRow("m4p in audio and video") << "m4p" << audio;
        QTest::newRow("mp2 in audio and video") << "mp2" << audio;
        QTest::newRow("raw in audio and image") << "raw" << audio;
        QTest::newRow("mng in video and image") << "mng" << video;
        QTest::newRow("webm") << "webm" << video;
        // Case counts. Lower-casing the extension before the lookup would turn PNG into an image
        // and lose PI1, breaking both rows.
        QTest::newRow("upper case PNG") << "PNG" << other;
        QTest::newRow("PI1 upper case only") << "PI1" << image;
        QTest::newRow("pi1") << "pi1" << other;
        // The lookup expects the bare extension: a leading dot or a query left at the end gives
        // other.
        QTest::newRow("leading dot") << ".png" << other;
        QTest::newRow("query kept") << "png?v=2" << other;
        QTest::newRow("css") << "css" << other;
        QTest::newRow("js") << "js" << other;
        QTest::newRow("woff2") << "woff2" << other;
        QTest::newRow("empty") << "" << other;
        // The closing entries catch a search that stops one short of the end.
        QTest::newRow("heif last image entry") << "heif" << image;
        QTest::newRow("vox last audio entry") << "vox" << audio;
        QTest::newRow("yuv last video entry") << "yuv" << video;
    }

    void kindByExtension()
    {
        QFETCH(QString, extension);
        QFETCH(int, kind);
        QCOMPARE(int(findMediaByExtension(extension.toStdString())), kind);
    }

    void validMedia_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("valid");
        QTest::newRow("about") << "about" << false;
        QTest::newRow("fragment") << "#top" << false;
        QTest::newRow("empty") << "" << false;
        // In this table a dot anywhere makes a reference valid, so even a lone dot passes, while
        // #top does not.
        QTest::newRow("a.b") << "a.b" << true;
        QTest::newRow("lone dot") << "." << true;
        QTest::newRow("./index") << "./index" << true;
    }

    void validMedia()
    {
        QFETCH(QString, reference);
        QFETCH(bool, valid);
        QCOMPARE(isValidMedia(reference.toStdString()), valid);
    }

    void pathPieces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folderPath");
        QTest::addColumn<int>("kind");
        // A path without a folder reports "/" as its folder, so the bare and the rooted name give
        // the same pieces.
        QTest::newRow("bare") << "logo.png" << "logo.png" << "/" << int(MediaType::image);
        QTest::newRow("rooted") << "/logo.png" << "logo.png" << "/" << int(MediaType::image);
        QTest::newRow("one folder") << "img/logo.png" << "logo.png" << "img/" << int(MediaType::image);
        QTest::newRow("rooted folder") << "/css/site.css" << "site.css" << "/css/" << int(MediaType::other);
        QTest::newRow("two folders") << "a/b/c.js" << "c.js" << "a/b/" << int(MediaType::other);
        // The cut falls after the last slash, which leaves the file name empty here.
        QTest::newRow("folder only") << "a/b/" << "" << "a/b/" << int(MediaType::other);
        QTest::newRow("scheme-relative") << "//cdn.x/app.js" << "app.js" << "//cdn.x/" << int(MediaType::other);
        QTest::newRow("backslash is no separator") << "img\\logo.png" << "img\\logo.png" << "/"
                                                   << int(MediaType::image);
        QTest::newRow("dot in folder only") << "lib.old/run" << "run" << "lib.old/" << int(MediaType::other);
        QTest::newRow("ends with dot") << "a." << "a." << "/" << int(MediaType::other);
        QTest::newRow("mp4 is audio") << "video/clip.mp4" << "clip.mp4" << "video/" << int(MediaType::audio);
        QTest::newRow("query in name") << "img/a.png?v=2" << "a.png?v=2" << "img/" << int(MediaType::other);
    }

    void pathPieces()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, folderPath);
        QFETCH(int, kind);
        // The bytes of toUtf8() live until the end of this statement, long enough for the call
        // that reads them.
        const MediaModel model = modelFor("img", path.toUtf8().constData());
        QCOMPARE(QString::fromStdString(model.fileName()), fileName);
        QCOMPARE(QString::fromStdString(model.folderPath()), folderPath);
        QCOMPARE(int(*model.type()), kind);
        QCOMPARE(QString::fromUtf8(model.path()->data(), qsizetype(model.path()->size())), path);
    }

    void textForms()
    {
        QCOMPARE(modelFor("img", "img/logo.png").toString(), std::string("Name: img, Type: MediaType.image, Path: img/logo.png"));
        QCOMPARE(toString(MediaType::other), std::string("MediaType.other"));
        QCOMPARE(toString(ContentStatus::pending), std::string("ContentStatus.pending"));
        QCOMPARE(toString(ContentStatus::error), std::string("ContentStatus.error"));
    }

    void missingReferenceFails()
    {
        TagMatch match;
        // Groups 2 and 3 stay unset, so there is no reference to build a model from.
        match.groups[1] = "img";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MediaModel::fromRegex(match));
    }
};

// A core application is enough here, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMediaModel)
#include "test_media_model.moc"
