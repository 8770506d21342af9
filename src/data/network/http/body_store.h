#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/network/http/body_rules.h"
#include "data/network/http/transfer_stop.h"

class PartFile;

// Where the body of a transfer goes, and how much of it: decided by the
// rules once the final answer's head is known, then fed piece by piece as
// libcurl hands the body over. Memory holds it up to a limit (a refused
// answer's far lower one, where it is cut); a part file or a sink takes an
// accepted one; a redirect's is read only to be dropped.
class BodyStore {
public:
    // The most bytes of a skipped redirect body read to keep its connection.
    static constexpr std::size_t redirectBodyDrained = std::size_t{64} << 10;

    // What the store is decided on: the final answer's head, interim answers
    // having no body.
    struct Answer {
        int status = 0;
        bool redirect = false; // a redirect status that names where to go
        std::optional<std::uint64_t> announcedLength; // Content-Length, as sent
        std::string contentType;
    };

    explicit BodyStore(BodyRules rules);
    ~BodyStore();
    BodyStore(const BodyStore &) = delete;
    BodyStore &operator=(const BodyStore &) = delete;

    bool isDecided() const { return m_kind != Kind::undecided; }
    // Chooses where the body goes: opens the part file for an accepted body
    // with a file target, or begins the sink. Fails as the part file or the
    // sink does, and with std::bad_alloc; a part file that could not be
    // opened leaves the store undecided.
    void decide(const Answer &answer);

    // Takes the next piece of the body (after content decoding). Never fails:
    // tells `none` when the piece is taken, else why the transfer ends there
    // (with fileFailed, failure() tells what the file or the sink said).
    TransferStop take(std::string_view piece);
    const std::string &failure() const { return m_failure; }

    // The body's bytes taken (for a body cut short, those kept).
    std::size_t size() const { return m_size; }
    // The body kept in memory, and the part file holding an accepted body.
    std::string takeBody() { return std::move(m_body); }
    std::unique_ptr<PartFile> takeFile();
    // Writes out what the part file holds back (PartFile::flush).
    void flush();

private:
    enum class Kind { undecided, memory, file, sink, discard };

    BodyRules m_rules;
    Kind m_kind = Kind::undecided;
    // For the memory store and the sink: the most bytes taken. Past it the
    // memory store ends the transfer as it says.
    std::size_t m_limit = 0;
    TransferStop m_stopPastLimit = TransferStop::bodyTooLarge;
    // For the discard store: the answer's announced length.
    std::optional<std::uint64_t> m_announcedLength;
    std::string m_body;
    std::unique_ptr<PartFile> m_file;
    std::size_t m_size = 0;
    std::string m_failure;
};
