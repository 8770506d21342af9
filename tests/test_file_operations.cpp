#include <csignal>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/file_operations.h"
#include "support/await_task.h"
#include "support/test_files.h"

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray &data)
{
    return {data.begin(), data.end()};
}

} // namespace

class TestFileOperations : public QObject {
    Q_OBJECT

private slots:
    void createsFolderWithParentsAndAcceptsExisting()
    {
        QTemporaryDir root;
        const std::string path = root.filePath("a/b/c").toStdString();
        QCOMPARE(awaitTask(FileOperations::createFolder(path)), path);
        QVERIFY(QDir(QString::fromStdString(path)).exists());
        QCOMPARE(awaitTask(FileOperations::createFolder(path)), path);
    }

    void createFolderFailsOverAFile()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(failureOf<std::runtime_error>(FileOperations::createFolder(root.filePath("file").toStdString())));
        QVERIFY(failureOf<std::runtime_error>(FileOperations::createFolder(root.filePath("file/sub").toStdString())));
    }

    void textWriteReplacesTheWholeFile()
    {
        QTemporaryDir root;
        const QString path = root.filePath("index.html");
        awaitTask(FileOperations::writeText(path.toStdString(), "a much longer first text"));
        awaitTask(FileOperations::writeText(path.toStdString(), "caf\xc3\xa9"));
        QCOMPARE(contentOf(path), QByteArray("caf\xc3\xa9"));
    }

    void byteWriteCreatesAndReplaces()
    {
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        const auto longer = bytesOf(QByteArray("0123456789"));
        awaitTask(FileOperations::writeBytes(path.toStdString(), longer));
        QCOMPARE(contentOf(path), QByteArray("0123456789"));
        const auto shorter = bytesOf(QByteArray("\x00\xff", 2));
        awaitTask(FileOperations::writeBytes(path.toStdString(), shorter));
        QCOMPARE(contentOf(path), QByteArray("\x00\xff", 2));
        awaitTask(FileOperations::writeBytes(path.toStdString(), {}));
        QCOMPARE(contentOf(path), QByteArray());
    }

    // The file system refuses the rest of a write after its first bytes (here
    // the process's file size limit): the earlier file stays as it was and no
    // part file is left beside it.
    void aWriteThatFailsMidwayLeavesTheEarlierFile()
    {
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        writeFile(path, "earlier copy");
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto bytes = bytesOf(QByteArray(64 << 10, 'x'));
        const bool failed = failureOf<std::runtime_error>(FileOperations::writeBytes(path.toStdString(), bytes)).has_value();
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, ignored);
        QVERIFY(failed);
        QCOMPARE(contentOf(path), QByteArray("earlier copy"));
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"logo.png"});
    }

    void writesFailWhereNoFileCanBe()
    {
        QTemporaryDir root;
        const std::string missingFolder = root.filePath("missing/index.html").toStdString();
        QVERIFY(failureOf<std::runtime_error>(FileOperations::writeText(missingFolder, "x")));
        const std::string folder = root.path().toStdString();
        QVERIFY(failureOf<std::runtime_error>(FileOperations::writeBytes(folder, {})));
    }
};

QTEST_GUILESS_MAIN(TestFileOperations)
#include "test_file_operations.moc"
