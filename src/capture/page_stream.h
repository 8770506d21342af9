#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/json/json_shape_stream.h"
#include "capture/listing_builder.h"
#include "capture/page_reading.h"
#include "capture/page_stream_scanner.h"
#include "data/network/http/body_sink.h"
#include "text/encoding/page_decoder.h"

class PartFile;

// A page's body read as it arrives: stored into index.html's part file,
// decoded in the page's own encoding, scanned for assets line by line, and
// checked for being JSON, all on the fly. What it comes to is exactly what
// WholePage::read gives for the whole body. It holds the line under way and
// a little of the body's start (what the encoding and the JSON check wait
// for); only a body that may be a JSON string, whose text is known only
// once it is whole, is held whole (within the client's limit on bodies) and
// read by WholePage at the end.
//     auto stream = std::make_shared<PageStream>(std::move(part), failure);
//     request.bodySink = stream;  // the client hands it the body
//     PageStream::Result page = stream->finish();
class PageStream : public BodySink {
public:
    // `store` is the part file the page is written to; without one,
    // `storeFailure` says why the page cannot be saved. A failure to write
    // it later is kept the same way: the page is still read to its end.
    PageStream(std::unique_ptr<PartFile> store, std::optional<std::string> storeFailure);
    ~PageStream() override;

    void begin(std::string_view contentType) override;
    void take(std::string_view piece) override;

    struct Result {
        PageReading reading;
        // The part file holding the whole page, ready to be put in place;
        // null when it could not be written, and then why.
        std::unique_ptr<PartFile> store;
        std::optional<std::string> storeFailure;
    };
    // Once the body is complete.
    Result finish();

    // The bytes held now: the line under way, and what is held of the body.
    size_t heldBytes() const { return m_body.size() + m_scanner.heldBytes(); }

private:
    enum class Mode {
        collecting, // the encoding or the JSON value's kind is not known yet: the body is held
        held,       // the body may be a JSON string: held whole
        streaming,  // stored and scanned as it comes
    };

    void startDecoding();
    void decode(std::string_view piece);
    void readText(std::string_view text);
    void settle();
    void releaseStored();
    void store(std::string_view bytes);

    Mode m_mode = Mode::collecting;
    std::string m_contentType;
    std::string m_body;        // the body as it came, while it is held
    std::optional<PageDecoder> m_decoder;
    JsonShapeStream m_json;
    bool m_jsonOpen = true;    // the text may still be JSON: the check reads on
    PageStreamScanner m_scanner;
    ListingBuilder m_listing;
    std::unique_ptr<PartFile> m_store;
    std::optional<std::string> m_storeFailure;
};
