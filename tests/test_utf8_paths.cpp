/*
 * Runs names outside ASCII through path conversion, file writing, folder walking and a whole page
 * capture, then compares what reached the disk with the exact UTF-8 bytes given. The checks read
 * names through the standard library and contents through Qt, so a mistake in Utf8Path cannot hide
 * itself by being made in both directions. The tests that write each use their own QTemporaryDir,
 * removed when it goes out of scope, so they share no state and can run in any order.
 */
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QTemporaryDir>
#include <QTest>

#include "platform/files/file_operations.h"
#include "platform/files/folder_walk.h"
#include "platform/files/part_file.h"
#include "platform/files/utf8_path.h"
#include "platform/toolkit/given_folder_picker.h"
#include "support/await_task.h"
#include "support/test_files.h"
#include "support/test_http_server.h"
#include "ui/screens/home/home_page_state.h"

namespace {

// UTF-8 text as the program holds it, from a literal whose encoding the
// language fixes whatever the compiler's own.
std::string utf8(std::u8string_view text)
{
    // A u8 literal holds char8_t in C++20 and does not convert to std::string by itself; reading
    // it through a char pointer is allowed, since char may alias any type.
    return std::string(reinterpret_cast<const char *>(text.data()), text.size());
}

// The standard library's own UTF-8 forms, independent of Utf8Path.
std::filesystem::path pathOf(const std::string &utf8Path)
{
    // A path built from char8_t is read as UTF-8 on every system, while one built from plain char
    // on Windows goes through the active code page.
    return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

// The names of a folder's entries as stored on disk, in UTF-8.
std::set<std::string> namesIn(const std::string &folder)
{
    std::set<std::string> names;
    // Lists one level only, and throws if the folder is missing instead of giving an empty set.
    // The order of iteration is unspecified, which the sorted set makes harmless.
    for (const auto &entry : std::filesystem::directory_iterator(pathOf(folder))) {
        const std::u8string name = entry.path().filename().u8string();
        names.insert(std::string(name.begin(), name.end()));
    }
    return names;
}

// A file's bytes, read through Qt.
QByteArray contentAt(const std::string &path)
{
    return contentOf(QString::fromStdString(path));
}

} // namespace

// Paths are UTF-8 strings everywhere in the program; names outside ASCII
// reach the disk exactly as given, whatever the system's own encoding.
class TestUtf8Paths : public QObject {
    Q_OBJECT

private slots:
    void convertsBothWaysWithoutLoss()
    {
        // Mixes characters of two, three and four bytes (é, 图, 🙂) with a separator and a space.
        const std::string name = utf8(u8"Données/été 图片 🙂.png");
        const std::filesystem::path path = Utf8Path::from(name);
        QCOMPARE(Utf8Path::text(path), name);
        QCOMPARE(path.filename().u8string(), std::u8string(u8"été 图片 🙂.png"));
#ifdef _WIN32
        // Escapes keep the expected value independent of the source encoding. U+1F642 takes two
        // wchar_t units here, and the slash must stay as given, not become a backslash.
        QCOMPARE(path.native(), std::wstring(L"Donn\u00e9es/\u00e9t\u00e9 \u56fe\u7247 \U0001F642.png"));
#else
        // The system's own form is the very bytes: no locale is consulted.
        QCOMPARE(path.native(), name);
        // E9 would open a three-byte sequence and FF never occurs in UTF-8, so a conversion that
        // checked or replaced bytes would fail here.
        const std::string notUtf8("caf\xe9\xff");
        QCOMPARE(Utf8Path::text(Utf8Path::from(notUtf8)), notUtf8);
#endif
    }

    void fileOperationsKeepTheNamesOnDisk()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const std::string root = temporary.path().toStdString();
        const std::string folder = root + utf8(u8"/Données");
        const std::string deep = root + utf8(u8"/下载/图片");

        QCOMPARE(FileOperations::createFolder(folder), folder);
        // Neither 下载 nor 图片 exists yet, so the missing parent has to be made as well.
        QCOMPARE(FileOperations::createFolder(deep), deep);
        FileOperations::writeText(folder + utf8(u8"/été.png"), "\x89PNG");
        FileOperations::writeText(deep + utf8(u8"/標誌.svg"), "<svg/>");
        {
            // The block destroys the part file before the folder is listed; the exact set compared
            // below would fail if a working file stayed beside the finished one.
            PartFile part(folder + utf8(u8"/naïve 文件.txt"));
            part.write(std::string_view("part"));
            part.commit();
        }

        QCOMPARE(namesIn(root), (std::set<std::string>{utf8(u8"Données"), utf8(u8"下载")}));
        QCOMPARE(namesIn(folder), (std::set<std::string>{utf8(u8"été.png"), utf8(u8"naïve 文件.txt")}));
        QCOMPARE(namesIn(root + utf8(u8"/下载")), std::set<std::string>{utf8(u8"图片")});
        QCOMPARE(namesIn(deep), std::set<std::string>{utf8(u8"標誌.svg")});
        QCOMPARE(contentAt(folder + utf8(u8"/été.png")), QByteArray("\x89PNG"));
        QCOMPARE(contentAt(folder + utf8(u8"/naïve 文件.txt")), QByteArray("part"));
        QCOMPARE(contentAt(deep + utf8(u8"/標誌.svg")), QByteArray("<svg/>"));

        // Folders walked from an open folder, and a file made in the last one.
        FolderWalk walk(FolderHandle::open(root));
        // Données already exists and the two folders below it do not. The closing slash must add
        // no empty last step, as the expected path shows.
        const auto made = walk.enter(utf8(u8"Données/sous-dossier/日本/"));
        QCOMPARE(made->path(), folder + utf8(u8"/sous-dossier/日本"));
        {
            PartFile part(FileTarget{made, utf8(u8"clé.txt"), made->path() + utf8(u8"/clé.txt")});
            part.write(std::string_view("key"));
            part.commit();
        }
        QCOMPARE(namesIn(folder + utf8(u8"/sous-dossier")), std::set<std::string>{utf8(u8"日本")});
        QCOMPARE(contentAt(folder + utf8(u8"/sous-dossier/日本/clé.txt")), QByteArray("key"));
    }

    void captureStoresThePageAndAssetsUnderTheirNames()
    {
        TestHttpServer server;
        QVERIFY(server.isListening());
        // References as written in the page; requested percent-encoded.
        const QByteArray page =
            QByteArray::fromStdString(utf8(u8"<img src=\"images/été.png\"><img src=\"图片/标志.png\">"));
        server.route("/site/page.html", TestHttpServer::html(page));
        // The percent form spells out UTF-8 bytes: é is C3 A9, so été becomes %c3%a9t%c3%a9 with
        // the t left plain.
        server.route("/site/images/%c3%a9t%c3%a9.png", TestHttpServer::withType("image/png", "summer"));
        server.route("/site/%e5%9b%be%e7%89%87/%e6%a0%87%e5%bf%97.png", TestHttpServer::withType("image/png", "logo"));

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // This folder does not exist beforehand, so the capture has to create it.
        const std::string chosen = temporary.path().toStdString() + utf8(u8"/Données été");
        HomePageState state(std::make_shared<GivenFolderPicker>(chosen));
        state.urlController.setText(server.url(QStringLiteral("/site/page.html")));
        awaitTask(state.getContent());
        awaitTask(state.downloadContent());

        std::vector<std::string> statuses;
        for (const auto &entry : state.contentMap.value()) statuses.emplace_back(contentStatusName(entry.status));
        // Two entries are expected for the two images, although three files are saved.
        QCOMPARE(statuses, (std::vector<std::string>{"success", "success"}));
        QCOMPARE(namesIn(temporary.path().toStdString()), std::set<std::string>{utf8(u8"Données été")});
        QCOMPARE(namesIn(chosen), (std::set<std::string>{"index.html", "images", utf8(u8"图片")}));
        QCOMPARE(namesIn(chosen + "/images"), std::set<std::string>{utf8(u8"été.png")});
        QCOMPARE(namesIn(chosen + utf8(u8"/图片")), std::set<std::string>{utf8(u8"标志.png")});
        QCOMPARE(contentAt(chosen + utf8(u8"/images/été.png")), QByteArray("summer"));
        QCOMPARE(contentAt(chosen + utf8(u8"/图片/标志.png")), QByteArray("logo"));
        // The page must be stored byte for byte: its references keep their written form, which
        // already matches the names on disk.
        QCOMPARE(contentAt(chosen + "/index.html"), page);
    }
};

// Provides a QCoreApplication, whose event loop Qt networking relies on, without needing a
// display.
QTEST_GUILESS_MAIN(TestUtf8Paths)
#include "test_utf8_paths.moc"
