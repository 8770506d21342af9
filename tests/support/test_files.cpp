/*
 * Helpers that read and write whole files for tests, and find the part files of an unfinished
 * write, named or not.
 */
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from an empty one.
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Size of the first unnamed file under the folder that the process holds open, 0 meaning this
// process; -1 when there is none, or off Linux.
qint64 unnamedFileSizeIn(const QString &folder, qint64 process)
{
#ifdef Q_OS_LINUX
    const QDir descriptors(process ? QStringLiteral("/proc/%1/fd").arg(process) : QStringLiteral("/proc/self/fd"));
    for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = descriptors.filePath(descriptor).toLocal8Bit();
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length <= 0) continue;
        const QString file = QString::fromLocal8Bit(target, length);
        struct stat status {};
        // Linux shows such a descriptor as a link like "/tmp/site/#123 (deleted)". That path no
        // longer exists, so stat goes through the descriptor's link, which still reaches the open
        // file.
        if (file.startsWith(folder + "/#") && file.endsWith(" (deleted)") && ::stat(link.constData(), &status) == 0)
            return status.st_size;
    }
#else
    Q_UNUSED(folder);
    Q_UNUSED(process);
#endif
    return -1;
}

QStringList partFilesIn(const QString &folder)
{
    static const QRegularExpression partName(QStringLiteral(R"(^\.pellmire-[0-9a-f]{8}\.part$)"));
    // The names start with a dot, so without QDir::Hidden none would be listed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .filter(partName);
}
