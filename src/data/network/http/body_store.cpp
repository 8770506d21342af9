#include "data/network/http/body_store.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include <QtGlobal>

#include "data/network/http/body_sink.h"
#include "platform/files/part_file.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// A body of many megabytes is held in memory pages of 2 MiB where the system
// offers them on request: the pages are then filled by hundreds of faults, not
// tens of thousands, and every later pass over the body (the validity check,
// the scan, the write of the file) misses the address cache far less.
void adviseLargePages(std::string &body)
{
#ifdef Q_OS_LINUX
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    if (body.capacity() < 2 * large) return;
    const auto start = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (start + large - 1) & ~(large - 1);
    const std::uintptr_t end = (start + body.capacity()) & ~(large - 1);
    // Only advice: where it is not taken the body stays in ordinary pages.
    if (end > first) ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(body);
#endif
}

// The body grown to hold `more` bytes, never past `limit`: by doubling, as a
// string grows, but with the advice above given to every new buffer.
void makeRoom(std::string &body, std::size_t more, std::size_t limit)
{
    const std::size_t needed = body.size() + more;
    if (needed <= body.capacity()) return;
    body.reserve(std::max(needed, std::min(2 * body.capacity(), limit)));
    adviseLargePages(body);
}

} // namespace

BodyStore::BodyStore(BodyRules rules)
    : m_rules(std::move(rules))
{
}

BodyStore::~BodyStore() = default;

void BodyStore::decide(const Answer &answer)
{
    const bool accepted = m_rules.accepts && m_rules.accepts(answer.status);
    if (m_rules.skipRedirectBodies && answer.redirect) {
        m_kind = Kind::discard;
        m_announcedLength = answer.announcedLength;
    } else if (!m_rules.fileTarget.empty() && accepted) {
        m_file = std::make_unique<PartFile>(m_rules.fileTarget);
        m_kind = Kind::file;
    } else if (m_rules.sink && accepted) {
        m_kind = Kind::sink;
        m_limit = m_rules.memoryLimit;
        m_rules.sink->begin(answer.contentType);
    } else {
        m_kind = Kind::memory;
        // A refused answer is kept only in part: its body is only ever printed.
        const bool refused = m_rules.accepts && !accepted;
        m_limit = refused ? m_rules.refusedLimit : m_rules.memoryLimit;
        m_stopPastLimit = refused ? TransferStop::bodyCut : TransferStop::bodyTooLarge;
        // Trusted only as far as the limit: a longer body fails or is cut anyway.
        if (answer.announcedLength && *answer.announcedLength > 0) {
            m_body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*answer.announcedLength, m_limit)));
            adviseLargePages(m_body);
        }
    }
}

TransferStop BodyStore::take(std::string_view piece)
{
    const std::size_t length = piece.size();
    switch (m_kind) {
    case Kind::undecided:
        break;
    case Kind::discard:
        // Never used: a short body is read to its end, so that the connection
        // can carry the next request; a longer one is left unread, and its
        // connection goes with the transfer.
        if (m_announcedLength.value_or(0) > redirectBodyDrained || length > redirectBodyDrained - m_size) {
            return TransferStop::redirectBodyLeft;
        }
        break;
    case Kind::file:
        try {
            m_file->write(piece);
        } catch (const std::exception &error) {
            m_failure = error.what();
            return TransferStop::fileFailed;
        }
        break;
    case Kind::sink:
        if (length > m_limit - std::min(m_limit, m_size)) return TransferStop::bodyTooLarge;
        try {
            m_rules.sink->take(piece);
        } catch (const std::bad_alloc &) {
            return TransferStop::outOfMemory;
        } catch (const std::exception &error) {
            // Nothing may pass through libcurl: whatever else stops the sink
            // ends the transfer as a body that could not be put away.
            m_failure = error.what();
            return TransferStop::fileFailed;
        }
        break;
    case Kind::memory: {
        const std::size_t room = m_limit - std::min(m_limit, m_body.size());
        try {
            makeRoom(m_body, std::min(length, room), m_limit);
            m_body.append(piece.data(), std::min(length, room));
        } catch (const std::bad_alloc &) {
            return TransferStop::outOfMemory;
        }
        if (length > room) {
            m_size += room;
            return m_stopPastLimit;
        }
        break;
    }
    }
    m_size += length;
    return TransferStop::none;
}

std::unique_ptr<PartFile> BodyStore::takeFile()
{
    return std::move(m_file);
}

void BodyStore::flush()
{
    if (m_file) m_file->flush();
}
