// Addresses: the parse and the resolve either give an http(s) address that
// reads back as itself or fail with std::invalid_argument, and a password
// never shows in a redacted text or in the message of a failure.
//
// Input: a mode byte, then either one text (the parse and a resolve against
// a fixed page), or the pieces of an address with user information whose
// password carries a marker that must never come out.

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/network/http/curl_library.h"
#include "data/network/http/http_address.h"
#include "platform/log/developer_log.h"
#include "support/fuzz_check.h"

namespace {

using FuzzCheck::visible;

constexpr std::string_view marker = "QX7"; // starts and ends every password; kept out of the other pieces

std::optional<HttpAddress> tryParse(std::string_view text, std::string &failure)
{
    try {
        return HttpAddress::parse(text);
    } catch (const std::invalid_argument &error) {
        failure = error.what();
        return std::nullopt;
    }
}

// A part as libcurl stored it, still percent-encoded.
std::string partOf(const std::string &text, CURLUPart which)
{
    CURLU *handle = curl().url();
    std::string part;
    char *value = nullptr;
    if (curl().url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK
        && curl().url_get(handle, which, &value, 0) == CURLUE_OK && value) {
        part = value;
        curl().free(value);
    }
    curl().url_cleanup(handle);
    return part;
}

void checkParsed(const HttpAddress &address, std::string_view given)
{
    const std::string &text = address.text();
    FUZZ_CHECK(address.scheme() == "http" || address.scheme() == "https",
               visible(given) + " is read with scheme " + visible(address.scheme()));
    FUZZ_CHECK(!address.host().empty(), visible(given) + " is read without a host");

    std::string failure;
    const auto again = tryParse(text, failure);
    FUZZ_CHECK(again && again->text() == text,
               visible(given) + " reads as " + visible(text) + ", which reads as "
                   + (again ? visible(again->text()) : "a failure: " + failure));
    FUZZ_CHECK(again->sameOrigin(address), visible(text) + " is not of its own origin");

    // The normal form puts the user information right after "://": redacted
    // hides the password there and changes nothing else.
    const std::string password = partOf(text, CURLUPART_PASSWORD);
    if (!password.empty()) {
        const std::string head = address.scheme() + "://" + partOf(text, CURLUPART_USER) + ":";
        FUZZ_CHECK(text.starts_with(head + password + "@"), "the user information of " + visible(text));
        const std::string expected = head + std::string(DeveloperLog::credentialMask)
            + text.substr(head.size() + password.size());
        const std::string shown = HttpAddress::redacted(text);
        FUZZ_CHECK(shown == expected, visible(text) + " is shown as " + visible(shown));
    }
}

void checkText(std::string_view text)
{
    std::string failure;
    if (const auto address = tryParse(text, failure)) checkParsed(*address, text);

    static const HttpAddress page = HttpAddress::parse("http://example.com/docs/guide/index.html?x=1#top");
    try {
        const HttpAddress resolved = page.resolve(text);
        checkParsed(resolved, text);
    } catch (const std::invalid_argument &) {
    }
}

void checkMarkedPassword(FuzzedDataProvider &input)
{
    static constexpr std::string_view schemes[] = {"http://", "https://", "HTTP://", "hTTps://", "ftp://", "http:///"};
    const std::string_view scheme = schemes[input.ConsumeIntegralInRange<size_t>(0, std::size(schemes) - 1)];
    const std::string user = input.ConsumeRandomLengthString(64);
    const std::string inner = input.ConsumeRandomLengthString(64);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    // The password is what lies between the user name's ":" and the "@" that
    // ends the user information. A user name holding ":", "@", "/", "?" or
    // "#" puts that boundary elsewhere for any reader; so does a password
    // holding both an "@" and one of "/?#": no reader can tell what was meant.
    if (user.find_first_of(":@/?#") != std::string::npos) return;
    if (inner.find('@') != std::string::npos && inner.find_first_of("/?#") != std::string::npos) return;
    if (user.find(marker) != std::string::npos || rest.find(marker) != std::string::npos) return;
    // Marked at both ends, so that a password shown in part shows too.
    const std::string password = std::string(marker) + inner + std::string(marker);

    const std::string text = std::string(scheme) + user + ":" + password + "@" + rest;
    const std::string unreadable = HttpAddress::redactedUnreadable(text);
    FUZZ_CHECK(unreadable.find(marker) == std::string::npos,
               "the password of " + visible(text) + " shows in " + visible(unreadable));

    std::string failure;
    if (const auto address = tryParse(text, failure)) {
        const std::string shown = HttpAddress::redacted(address->text());
        FUZZ_CHECK(shown.find(marker) == std::string::npos,
                   visible(text) + " reads as " + visible(address->text()) + ", shown as " + visible(shown));
    } else {
        FUZZ_CHECK(failure.find(marker) == std::string::npos,
                   "the failure for " + visible(text) + " shows the password: " + visible(failure));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) checkMarkedPassword(input);
    else checkText(input.ConsumeRemainingBytesAsString());
    return 0;
}
