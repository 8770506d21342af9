#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/files/file_operations.h"
#include "platform/files/folder_handle.h"
#include "platform/files/folder_walk.h"
#include "platform/files/part_file.h"
#include "support/scoped_write_settings.h"
#include "support/test_files.h"
#include "text/byte_size.h"

namespace {

// Every entry of a folder, hidden ones included, sorted.
QStringList entriesOf(const QString &folder)
{
    // The System filter matters: without it QDir leaves out links whose target does not exist,
    // such as "gone" in the link test below. Hidden is needed to see part files, whose names start
    // with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

WriteSettings withNamedPartFiles(bool named)
{
    // Starts from the settings in force, so that only the choice between named and unnamed
    // differs. The result does nothing until a ScopedWriteSettings takes it.
    WriteSettings settings = WriteSettings::current();
    settings.unnamedPartFiles = !named;
    return settings;
}

// The message of the failure a call ends with, or "" when it succeeds.
template<typename Call>
std::string failureText(Call call)
{
    try {
        call();
    } catch (const std::runtime_error &error) {
        // The message is copied into the returned string before the exception object goes away.
        // Only std::runtime_error and what derives from it, std::system_error included, is caught
        // here; another kind of exception goes on to the test's caller.
        return error.what();
    }
    // Callers read an empty string as success, so a failure has to carry a message to be seen.
    return {};
}

// Anchored at the end only, because the failure text begins with the path, which differs from run
// to run. The tenths are optional: both "3.8 GiB free" and "212 MiB free" match.
const QRegularExpression nearlyFull(
    QStringLiteral(R"(The disk is nearly full \(\d+(\.\d)? (bytes|KiB|MiB|GiB|TiB|PiB|EiB) free\)$)"));

} // namespace

class TestFileOperations : public QObject {
    Q_OBJECT

private slots:
    void createsFolderWithParentsAndAcceptsExisting()
    {
        QTemporaryDir root;
        const std::string path = root.filePath("a/b/c").toStdString();
        QCOMPARE(FileOperations::createFolder(path), path);
        QVERIFY(QDir(QString::fromStdString(path)).exists());
        // The second call finds the folder already made and must return the same path instead of
        // failing.
        QCOMPARE(FileOperations::createFolder(path), path);
    }

    void createFolderFailsOverAFile()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const std::string overFile = failureText([&] { FileOperations::createFolder(root.filePath("file").toStdString()); });
        QVERIFY2(overFile.starts_with("Cannot create the folder \"" + root.filePath("file").toStdString() + "\": "),
                 overFile.c_str());
        // Here the file stands where a parent folder would have to be, not at the last name of the
        // path.
        QVERIFY(!failureText([&] { FileOperations::createFolder(root.filePath("file/sub").toStdString()); }).empty());
    }

    void textWriteCreatesAndReplacesTheWholeFile()
    {
        QTemporaryDir root;
        const QString path = root.filePath("index.html");
        FileOperations::writeText(path.toStdString(), "a much longer first text");
        QCOMPARE(contentOf(path), QByteArray("a much longer first text"));
        // 5 bytes over the earlier 24: had the old content been overwritten in place without being
        // cut, its last 19 bytes would still follow.
        FileOperations::writeText(path.toStdString(), "caf\xc3\xa9");
        QCOMPARE(contentOf(path), QByteArray("caf\xc3\xa9"));
        // The length is given because a view built from the literal alone would end at the zero
        // byte and be empty.
        FileOperations::writeText(path.toStdString(), std::string_view("\x00\xff", 2)); // any bytes
        QCOMPARE(contentOf(path), QByteArray("\x00\xff", 2));
        FileOperations::writeText(path.toStdString(), "");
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
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the code under test can report. The variable holds the
        // handler that was set before.
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // Only the soft limit is lowered: the hard limit stays, so an ordinary process may raise
        // the soft one again afterwards.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // 65536 bytes against a limit of 4096, so the file can take the first sixteenth and no
        // more.
        const std::string bytes(64 << 10, 'x');
        // The outcome is kept rather than checked at once: a failing QVERIFY returns from the
        // function, which would leave the small limit and the ignored signal in force for the
        // tests that follow.
        const bool failed = !failureText([&] { FileOperations::writeText(path.toStdString(), bytes); }).empty();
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
        QVERIFY(!failureText([&] { FileOperations::writeText(missingFolder, "x"); }).empty());
        QDir(root.path()).mkdir("index.html");
        const std::string folder = root.filePath("index.html").toStdString();
        // Even an empty text must fail here, and with the reason for the folder itself, not some
        // later error.
        QCOMPARE(failureText([&] { FileOperations::writeText(folder, ""); }),
                 "Cannot write the file \"" + folder + "\": Is a directory");
    }

    // A part file is out of sight until it is committed: unnamed where the
    // file system allows it, else under a hidden fresh name; committed, it
    // replaces the target, and one never committed leaves nothing.
    void partFilesStayHiddenUntilCommitted_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed") << false;
        QTest::newRow("named, where no unnamed file can be made") << true;
    }

    void partFilesStayHiddenUntilCommitted()
    {
        QFETCH(bool, named);
        ScopedWriteSettings scope(withNamedPartFiles(named));
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        writeFile(path, "earlier copy");
        {
            // The inner block ends the part file's life without a commit, so its destructor has
            // run before the folder is listed.
            PartFile abandoned(path.toStdString());
            abandoned.write(std::string_view("never kept"));
        }
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});

        PartFile part(path.toStdString());
        QCOMPARE(part.isNamed(), named);
        part.write(std::string_view("new "));
        part.write(std::string_view("copy"));
        const QStringList whileWriting = entriesOf(root.path());
        if (named) {
            // The size is checked before the first entry is used. The listing is sorted by name
            // and a dot comes before "l", so the part file is at index 0 and logo.png after it.
            QCOMPARE(whileWriting.size(), 2);
            QVERIFY(QRegularExpression(QStringLiteral(R"(^\.pellmire-[0-9a-f]{8}\.part$)")).match(whileWriting[0]).hasMatch());
        } else {
            QCOMPARE(whileWriting, QStringList{"logo.png"});
        }
        // Both pieces are written by now, yet a reader of the target still gets the earlier bytes;
        // only the commit below changes that.
        QCOMPARE(contentOf(path), QByteArray("earlier copy"));
        part.commit();
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});
        QCOMPARE(contentOf(path), QByteArray("new copy"));
    }

    // A process ended by a signal in the middle of a write (as by a crash or
    // a power loss) leaves no part file: the target stays as it was.
    void aProcessEndedMidwayLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << SIGKILL;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void aProcessEndedMidwayLeavesNothing()
    {
        QFETCH(int, signal);
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        writeFile(path, "earlier copy");
        QProcess writer;
        writer.start(QStringLiteral(PART_FILE_WRITER), {path});
        QByteArray said;
        // The output is gathered because it may arrive in pieces and because the condition can be
        // evaluated several times, while bytes once read are not returned again. Waiting for the
        // word makes sure the signal arrives during the write and not before it.
        QTRY_VERIFY((said += writer.readAllStandardOutput()).contains("writing"));
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});

        QCOMPARE(::kill(static_cast<pid_t>(writer.processId()), signal), 0);
        QVERIFY(writer.waitForFinished());
        // QProcess reports an end by an uncaught signal as CrashExit, so this shows that the
        // writer did not get to exit by itself and clean up on the way.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});
        QCOMPARE(contentOf(path), QByteArray("earlier copy"));
    }

    // However the bytes are cut (a body may come a byte at a time), the
    // file holds every one of them, in order, named or not.
    void piecesOfAnySizeMakeTheWholeFile_data()
    {
        QTest::addColumn<QList<int>>("pieces"); // sizes, used over and over
        QTest::addColumn<bool>("named");
        QTest::newRow("single bytes") << QList<int>{1} << false;
        QTest::newRow("single bytes, named") << QList<int>{1} << true;
        QTest::newRow("odd sizes") << QList<int>{7, 1000, 4093} << false;
        QTest::newRow("just under, at and over 64 KiB") << QList<int>{65535, 65536, 65537} << false;
        QTest::newRow("small and large in turn") << QList<int>{3, 200000, 1, 65534, 2} << true;
    }

    void piecesOfAnySizeMakeTheWholeFile()
    {
        QFETCH(QList<int>, pieces);
        QFETCH(bool, named);
        ScopedWriteSettings scope(withNamedPartFiles(named));
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        QByteArray expected(700 * 1024 + 13, Qt::Uninitialized);
        for (qsizetype i = 0; i < expected.size(); ++i) expected[i] = char((i * 31 + i / 251) & 0xFF);
        {
            PartFile part(path.toStdString());
            qsizetype at = 0;
            for (int turn = 0; at < expected.size(); ++turn) {
                const qsizetype size = std::min<qsizetype>(pieces[turn % pieces.size()], expected.size() - at);
                part.write(std::string_view(expected.constData() + at, size_t(size)));
                at += size;
            }
            QCOMPARE(part.size(), quint64(expected.size()));
            part.commit();
        }
        QCOMPARE(contentOf(path), expected);
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});
    }

    // Bytes held back reach the file when flushed, before any commit.
    void aFlushPutsTheBytesSoFarInTheFile()
    {
        ScopedWriteSettings scope(withNamedPartFiles(true));
        QTemporaryDir root;
        PartFile part(root.filePath("logo.png").toStdString());
        part.write(std::string_view("first "));
        part.write(std::string_view("bytes"));
        const QStringList parts = partFilesIn(root.path());
        QCOMPARE(parts.size(), 1);
        part.flush();
        QCOMPARE(contentOf(root.filePath(parts[0])), QByteArray("first bytes"));
        part.flush(); // nothing more to write
        part.write(std::string_view(", then more"));
        part.commit();
        QCOMPARE(contentOf(root.filePath("logo.png")), QByteArray("first bytes, then more"));
    }

    // The file system refuses bytes that were held back (here past the
    // process's file size limit): whether they go out at a flush or at the
    // commit, the commit fails with the file's own error, and the earlier
    // file stays with nothing beside it.
    void heldBackBytesThatCannotBeWrittenFailTheCommit_data()
    {
        QTest::addColumn<bool>("flushed");
        QTest::addColumn<bool>("named");
        QTest::newRow("at the commit") << false << false;
        QTest::newRow("at the commit, named") << false << true;
        QTest::newRow("at a flush") << true << false;
        QTest::newRow("at a flush, named") << true << true;
    }

    void heldBackBytesThatCannotBeWrittenFailTheCommit()
    {
        QFETCH(bool, flushed);
        QFETCH(bool, named);
        ScopedWriteSettings scope(withNamedPartFiles(named));
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        writeFile(path, "earlier copy");
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = 4096;
        std::string writeFailure;
        std::string commitFailure;
        {
            PartFile part(path.toStdString());
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            const std::string piece(100, 'x');
            for (int i = 0; i < 100; ++i) part.write(piece); // 10,000 bytes, all held back
            if (flushed) {
                part.flush();
                writeFailure = failureText([&] { part.write(piece); });
            }
            commitFailure = failureText([&] { part.commit(); });
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, ignored);
        const std::string expected = "Cannot write the file \"" + path.toStdString() + "\": File too large";
        QCOMPARE(commitFailure, expected);
        if (flushed) QCOMPARE(writeFailure, expected);
        QCOMPARE(contentOf(path), QByteArray("earlier copy"));
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});
    }

    // Hidden part files that no process holds locked are removed; nothing
    // else is: not one being written here or by another live process, not a
    // name that only looks alike, a link (nor what it leads to), a folder,
    // or anything in a folder below.
    void onlyAbandonedPartFilesAreRemoved()
    {
        ScopedWriteSettings scope(withNamedPartFiles(true));
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        const QString folder = root.filePath("img");
        const QString outside = elsewhere.filePath("precious.png");
        writeFile(outside, "precious");
        QVERIFY(QDir().mkpath(folder));

        // One left by a writer killed midway.
        QProcess killed;
        killed.start(QStringLiteral(PART_FILE_WRITER), {folder + "/killed.png", "named"});
        QByteArray said;
        QTRY_VERIFY((said += killed.readAllStandardOutput()).contains("writing"));
        const QStringList leftByKilled = partFilesIn(folder);
        QCOMPARE(leftByKilled.size(), 1);
        QCOMPARE(::kill(static_cast<pid_t>(killed.processId()), SIGKILL), 0);
        QVERIFY(killed.waitForFinished());
        QCOMPARE(partFilesIn(folder), leftByKilled);

        // One a live process writes.
        QProcess live;
        live.start(QStringLiteral(PART_FILE_WRITER), {folder + "/live.png", "named"});
        said.clear();
        QTRY_VERIFY((said += live.readAllStandardOutput()).contains("writing"));
        QStringList liveParts = partFilesIn(folder);
        liveParts.removeOne(leftByKilled[0]);
        QCOMPARE(liveParts.size(), 1);

        // One this process writes.
        PartFile own(QString(folder + "/own.png").toStdString());
        own.write(std::string_view("own"));
        QStringList ownParts = partFilesIn(folder);
        for (const QString &name : leftByKilled + liveParts) ownParts.removeOne(name);
        QCOMPARE(ownParts.size(), 1);

        writeFile(folder + "/.pellmire-00c0ffee.part", "unlocked, plain: abandoned");
        writeFile(folder + "/.pellmire-notours.part", "a name that only looks alike");
        writeFile(folder + "/.pellmire-0A1B2C3D.part", "upper case: not a name of ours");
        writeFile(folder + "/pellmire-0a1b2c3d.part", "not hidden");
        writeFile(folder + "/keep.part", "another program's");
        writeFile(folder + "/sub/.pellmire-0a1b2c3d.part", "in a folder below");
        QVERIFY(QDir(folder).mkdir(".pellmire-0badf00d.part"));
        QVERIFY(QFile::link(outside, folder + "/.pellmire-deadbeef.part"));

        PartFile::removeAbandoned(*FolderHandle::open(folder.toStdString()));

        QStringList expected{".pellmire-0A1B2C3D.part", ".pellmire-0badf00d.part", ".pellmire-deadbeef.part",
                             ".pellmire-notours.part", "keep.part", "pellmire-0a1b2c3d.part", "sub"};
        expected << liveParts << ownParts;
        expected.sort();
        QStringList found = entriesOf(folder);
        found.sort();
        QCOMPARE(found, expected);
        QCOMPARE(contentOf(outside), QByteArray("precious"));
        QCOMPARE(contentOf(folder + "/sub/.pellmire-0a1b2c3d.part"), QByteArray("in a folder below"));

        // Neither the live writer's file nor this one's was taken.
        QCOMPARE(QFileInfo(folder + "/" + liveParts[0]).size(), qint64(256 << 10));
        own.write(std::string_view(" bytes"));
        own.commit();
        QCOMPARE(contentOf(folder + "/own.png"), QByteArray("own bytes"));
        live.kill();
        QVERIFY(live.waitForFinished());
    }

    void aFullDiskStopsTheWrite()
    {
        QTemporaryDir root;
        const QString path = root.filePath("logo.png");
        writeFile(path, "earlier copy");
        ScopedWriteSettings full(ScopedWriteSettings::diskAlwaysFull());
        // The part file lives inside the call, so the exception destroys it before the folder is
        // looked at. The failure may come from making it or from writing to it; the test accepts
        // either.
        const std::string failure = failureText([&] {
            PartFile part(path.toStdString());
            part.write(std::string_view("x"));
        });
        QVERIFY2(failure.starts_with("Cannot write the file \"" + path.toStdString() + "\": "), failure.c_str());
        QVERIFY2(nearlyFull.match(QString::fromStdString(failure)).hasMatch(), failure.c_str());
        QCOMPARE(entriesOf(root.path()), QStringList{"logo.png"});
        QCOMPARE(contentOf(path), QByteArray("earlier copy"));
        // Nothing to write needs no room.
        FileOperations::writeText(path.toStdString(), "");
        QCOMPARE(contentOf(path), QByteArray());
    }

    // The reserve holds while a file grows, free space being looked at only
    // now and then: here the reserve leaves 16 MiB to write.
    void theReserveHoldsWhileAFileGrows()
    {
        QTemporaryDir root;
        struct statvfs disk {};
        QCOMPARE(::statvfs(root.path().toLocal8Bit().constData(), &disk), 0);
        // The free block count is in units of f_frsize, with f_bsize as the fallback when that is
        // zero. It is widened to 64 bits before multiplying so that the product cannot overflow a
        // narrower type.
        const std::uint64_t available = std::uint64_t(disk.f_bavail) * (disk.f_frsize ? disk.f_frsize : disk.f_bsize);
        const std::uint64_t room = std::uint64_t(16) << 20;
        // Without this the subtraction for the reserve would wrap around to a huge number on a
        // disk with 16 MiB or less available.
        QVERIFY(available > room);
        WriteSettings settings = WriteSettings::current();
        settings.reserveLimit = available - room;
        settings.reserveShare = 1.0;
        ScopedWriteSettings scope(settings);

        const std::string piece(1 << 20, 'x');
        std::uint64_t written = 0;
        const std::string failure = failureText([&] {
            // The count is raised only after a write has returned, so the piece whose write fails
            // is not in it. The loop stops at 256 pieces of 1 MiB, 256 MiB in all, even if no
            // failure comes.
            PartFile part(root.filePath("big.bin").toStdString());
            // Bounded: other programs may free space meanwhile.
            for (int i = 0; i < 256; ++i, written += piece.size()) part.write(piece);
        });
        QVERIFY2(nearlyFull.match(QString::fromStdString(failure)).hasMatch(), failure.c_str());
        // Allows 48 MiB: the 16 MiB of room and 32 MiB more that may be written between two looks
        // at the free space.
        QVERIFY(written <= room + (std::uint64_t(32) << 20));
        QVERIFY(entriesOf(root.path()).isEmpty());
    }

    void sizesReadShort_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << quint64(0) << "0 bytes";
        QTest::newRow("bytes") << quint64(1023) << "1023 bytes";
        QTest::newRow("one KiB") << quint64(1024) << "1.0 KiB";
        // 1535 / 1024 is 1.499, which rounding to the nearest tenth would show as 1.5.
        QTest::newRow("tenths, rounded down") << quint64(1535) << "1.4 KiB";
        // The 999999 bytes on top are about 0.95 MiB; the value of 212.95 is cut, not rounded up
        // to 213.
        QTest::newRow("whole units from ten") << quint64(212) * (1 << 20) + 999999 << "212 MiB";
        // 3.9 GiB is not a whole number of bytes, and the integer division drops the 0.6 left
        // over. The value is thus just under 3.9 and is cut to 3.8.
        QTest::newRow("GiB") << (quint64(39) << 30) / 10 << "3.8 GiB";
        // One byte short of 16 EiB, so it is cut to 15; it also checks that the largest value does
        // not overflow on the way.
        QTest::newRow("largest") << ~quint64(0) << "15 EiB";
    }

    void sizesReadShort()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ByteSize::text(bytes)), text);
    }

    // Folders below a root are made one name at a time from the root's
    // handle and never through a link; the ones made can be taken back while
    // empty, deepest first, and never one that was found.
    void aFolderWalkMakesAndTakesBack()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath("found");
        const auto rootFolder = FolderHandle::open(root.path().toStdString());

        FolderWalk walk(rootFolder);
        // The dot is passed over and "a/.." cancels out, which leaves found/b/c. Only b and c are
        // made, since "found" is there already.
        const auto deep = walk.enter("found/./a/../b/c/");
        QCOMPARE(deep->path(), root.filePath("found/b/c").toStdString());
        QVERIFY(QFileInfo(root.filePath("found/b/c")).isDir());
        // Checked before anything is taken back, so the name that was cancelled out is gone by the
        // end of the walk into the folder itself.
        QVERIFY(!QFileInfo::exists(root.filePath("found/a")));
        walk.removeMadeIfEmpty();
        QCOMPARE(entriesOf(root.path()), QStringList{"found"});
        QCOMPARE(entriesOf(root.filePath("found")), QStringList());

        FolderWalk kept(rootFolder);
        kept.enter("x/y/");
        writeFile(root.filePath("x/held.txt"), "held");
        // y is empty and goes; x holds a file and stays, although this walk made it.
        kept.removeMadeIfEmpty();
        QCOMPARE(entriesOf(root.filePath("x")), QStringList{"held.txt"});

        // Found whole, none of it is made, so none of it is taken back.
        QDir(root.path()).mkpath("found/b/c");
        FolderWalk found(rootFolder);
        QCOMPARE(found.enter("found/b/c/")->path(), root.filePath("found/b/c").toStdString());
        found.removeMadeIfEmpty();
        QVERIFY(QFileInfo(root.filePath("found/b/c")).isDir());

        FolderWalk atRoot(rootFolder);
        // Compares the pointers: a path with no names in it gives back the root's own handle, not
        // a second one to the same folder.
        QCOMPARE(atRoot.enter("/").get(), rootFolder.get());
        atRoot.removeMadeIfEmpty();
        QVERIFY(QFileInfo(root.path()).isDir());
    }

    void aFolderWalkRefusesLinksAndWaysOut_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to a folder outside") << "out/a/" << "is a link";
        QTest::newRow("a link to a folder inside") << "in/" << "is a link";
        QTest::newRow("a link to nowhere") << "gone/" << "is a link";
        // Nothing would have to be made for this path, so it shows that links are refused when
        // folders are merely opened too.
        QTest::newRow("a link to a folder outside, all of it there") << "out/there/" << "is a link";
        QTest::newRow("a link deeper down, to a folder outside") << "deep/inner/there/" << "is a link";
        QTest::newRow("a file in the way") << "file/a/" << "Not a directory";
        // The first ".." leads from a back to the root, which is allowed; the second would leave
        // it.
        QTest::newRow("above the root") << "a/../../" << "outside the chosen folder";
    }

    void aFolderWalkRefusesLinksAndWaysOut()
    {
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        QTemporaryDir top;
        QDir(top.path()).mkpath("root/real");
        QDir(top.path()).mkpath("outside/there");
        QDir(top.path()).mkpath("root/deep");
        const QString root = top.filePath("root");
        // A relative link target counts from the folder holding the link: from root/deep, two
        // levels up is the top folder, so this one leads to top/outside.
        QVERIFY(QFile::link("../../outside", root + "/deep/inner"));
        QVERIFY(QFile::link("../outside", root + "/out"));
        QVERIFY(QFile::link("real", root + "/in"));
        QVERIFY(QFile::link("nowhere", root + "/gone"));
        writeFile(root + "/file", "a file");

        FolderWalk walk(FolderHandle::open(root.toStdString()));
        const std::string failure = failureText([&] { walk.enter(relative.toStdString()); });
        QVERIFY2(QString::fromStdString(failure).contains(reason), failure.c_str());
        // Called after the refusal, so that folders made before the walk stopped are taken back as
        // well. The listings below then have to match the starting layout, inside the root and
        // beyond the links.
        walk.removeMadeIfEmpty();
        QCOMPARE(entriesOf(top.filePath("outside")), QStringList{"there"});
        QCOMPARE(entriesOf(top.filePath("outside/there")), QStringList());
        QCOMPARE(entriesOf(root), (QStringList{"deep", "file", "gone", "in", "out", "real"}));
        QCOMPARE(entriesOf(root + "/real"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFileOperations)
#include "test_file_operations.moc"
