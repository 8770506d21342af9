#pragma once

#include <QByteArray>
#include <QString>

// Real files for the tests that check what lands on disk.

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray contentOf(const QString &path);

// Writes the bytes, creating missing parent folders; a failure fails the
// calling test.
void writeFile(const QString &path, const QByteArray &content);
