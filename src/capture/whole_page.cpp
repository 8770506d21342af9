#include "capture/whole_page.h"

#include <utility>

#include "capture/listing_builder.h"
#include "capture/page_scanner.h"
#include "data/network/http/http_resolver.h"
#include "data/network/http/response_body.h"

namespace WholePage {

PageReading read(std::string body, std::string_view contentType, std::string &stored)
{
    ResponseBody::Transformed transformed = ResponseBody::transform(std::move(body), ResponseForm::plain, contentType,
                                                                    ResponseBody::JsonDecoded::scalars);
    ResolvedContent content = resolveContent(std::move(transformed.data));

    PageReading reading;
    reading.shape = content.shape;
    if (!content.value.is_string()) return reading;
    std::string &text = content.value.get_ref<std::string &>();
    ListingBuilder listing;
    PageScanner::forEachAsset(text, [&](const TagMatch &match) { listing.add(match); });
    reading.listing = listing.take();
    // A page in another encoding, or not valid UTF-8, is stored exactly as it came.
    stored = transformed.undecodedBody.empty() ? std::move(text) : std::move(transformed.undecodedBody);
    return reading;
}

} // namespace WholePage
