#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Real files for the tests that check what lands on disk.

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray contentOf(const QString &path);

// Writes the bytes, creating missing parent folders; a failure fails the
// calling test.
void writeFile(const QString &path, const QByteArray &content);

// The size of the file a process (this one by default) holds open in the
// folder without a name (on Linux, where it shows as "folder/#123 (deleted)"),
// or -1 when there is none: a part file being written.
qint64 unnamedFileSizeIn(const QString &folder, qint64 process = 0);

// The hidden named part files in the folder (".pellmire-0a1b2c3d.part"),
// sorted: what a writer uses where no unnamed file can be made.
QStringList partFilesIn(const QString &folder);
