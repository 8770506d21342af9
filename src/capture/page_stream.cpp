#include "capture/page_stream.h"

#include <exception>
#include <utility>

#include "capture/whole_page.h"
#include "data/network/http/response_body.h"
#include "platform/files/part_file.h"
#include "text/encoding/page_encoding.h"

namespace {

// The bytes of a page's start that its encoding is read from (a <meta>
// declaration counts only within them).
constexpr size_t encodingPrescan = 1024;

} // namespace

PageStream::PageStream(std::unique_ptr<PartFile> store, std::optional<std::string> storeFailure)
    : m_scanner([this](const TagMatch &match) { m_listing.add(match); })
    , m_store(std::move(store))
    , m_storeFailure(std::move(storeFailure))
{
}

PageStream::~PageStream() = default;

void PageStream::begin(std::string_view contentType)
{
    m_contentType = contentType;
}

void PageStream::take(std::string_view piece)
{
    switch (m_mode) {
    case Mode::held:
        m_body.append(piece);
        return;
    case Mode::streaming:
        store(piece);
        decode(piece);
        return;
    case Mode::collecting:
        m_body.append(piece);
        if (!m_decoder) {
            if (m_body.size() < encodingPrescan) return;
            startDecoding();
            decode(m_body);
        } else {
            decode(piece);
        }
        releaseStored();
        return;
    }
}

void PageStream::startDecoding()
{
    // JSON is UTF-8 whatever the type says; a page is read in its own encoding.
    m_decoder.emplace(ResponseBody::isJsonType(m_contentType) ? "UTF-8" : PageEncoding::of(m_body, m_contentType));
}

void PageStream::decode(std::string_view piece)
{
    m_decoder->decode(piece, [this](std::string_view text) { readText(text); });
}

void PageStream::readText(std::string_view text)
{
    if (m_jsonOpen) {
        m_json.feed(text);
        m_jsonOpen = m_json.mayBeJson();
    }
    if (m_mode == Mode::collecting) {
        // Nothing but white space yet: there is nothing in it for the scan.
        if (m_jsonOpen && !m_json.topLevel()) return;
        settle();
    }
    if (m_mode == Mode::streaming) m_scanner.feed(text);
}

// Once the text has shown whether it may be a JSON string: held whole if
// so, else stored from its start and read on as it comes.
void PageStream::settle()
{
    if (m_jsonOpen && m_json.topLevel() == JsonShape::string) {
        m_mode = Mode::held;
        return;
    }
    // The decoder may still be reading the held body: it is let go once
    // the decoder is done with it (releaseStored).
    m_mode = Mode::streaming;
    store(m_body);
}

void PageStream::releaseStored()
{
    if (m_mode == Mode::streaming) m_body = std::string();
}

void PageStream::store(std::string_view bytes)
{
    if (!m_store || bytes.empty()) return;
    try {
        m_store->write(bytes);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &error) {
        // The page is still read: its assets are listed, and the capture
        // tells why it could not be saved.
        m_storeFailure = error.what();
        m_store.reset();
    }
}

PageStream::Result PageStream::finish()
{
    if (m_mode == Mode::collecting && !m_decoder) {
        startDecoding();
        decode(m_body);
    }
    // A body held whole is read by WholePage, not by the decoder.
    if (m_mode != Mode::held) m_decoder->finish([this](std::string_view text) { readText(text); });

    Result result;
    if (m_mode == Mode::streaming) {
        m_scanner.finish();
        result.reading.shape = m_jsonOpen ? m_json.finish() : JsonShape::notJson;
        if (result.reading.isText()) result.reading.listing = m_listing.take();
    } else {
        // A JSON string, or a body that never showed what it is (empty, or
        // only white space): read whole.
        std::string stored;
        result.reading = WholePage::read(std::exchange(m_body, std::string()), m_contentType, stored);
        store(stored);
    }
    result.store = std::move(m_store);
    result.storeFailure = std::move(m_storeFailure);
    return result;
}
