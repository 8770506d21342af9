#include "platform/part_file.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QRandomGenerator>

#include "platform/file_operations.h"
#include "platform/utf8_path.h"

PartFile::PartFile(std::string target)
    : m_target(std::move(target))
{
    FileOperations::checkPath(m_target);
    const std::filesystem::path path = Utf8Path::from(m_target);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    for (int attempt = 0; attempt < 8 && !m_file.isOpen(); ++attempt) {
        const QString name = QStringLiteral(".pellmire-%1.part").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0'));
        m_file.setFileName(QString::fromStdString(Utf8Path::text(folder / Utf8Path::from(name.toStdString()))));
        // A fresh name only: never follows or reuses something already there.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) break;
        if (!m_file.exists()) fail("Cannot open the file", m_file.errorString());
    }
    if (!m_file.isOpen()) fail("Cannot open the file", m_file.errorString());
}

PartFile::~PartFile()
{
    if (m_committed) return;
    m_file.close();
    m_file.remove();
}

void PartFile::write(std::span<const std::uint8_t> bytes)
{
    write(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void PartFile::write(std::string_view bytes)
{
    if (m_committed || !m_file.isOpen()) fail("Cannot write the file", QStringLiteral("the file is already closed"));
    const auto size = static_cast<qint64>(bytes.size());
    if (m_file.write(bytes.data(), size) != size) fail("Cannot write the file", m_file.errorString());
    m_size += bytes.size();
}

void PartFile::commit()
{
    if (m_committed || !m_file.isOpen()) fail("Cannot write the file", QStringLiteral("the file is already closed"));
    if (!m_file.flush()) fail("Cannot write the file", m_file.errorString());
    m_file.close();
    std::error_code error;
    std::filesystem::rename(Utf8Path::from(m_file.fileName().toStdString()), Utf8Path::from(m_target), error);
    if (error) fail("Cannot write the file", QString::fromStdString(Utf8Path::errorText(error)));
    m_committed = true;
}

void PartFile::fail(const std::string &what, const QString &reason)
{
    throw std::runtime_error(what + " \"" + m_target + "\": " + reason.toStdString());
}
