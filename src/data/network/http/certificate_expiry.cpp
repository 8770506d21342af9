/*
 * Opens a connection of its own with the peer and host checks off and reads the expiry date from
 * the certificates libcurl collects in the handshake. The coroutine sets up one transfer, ties it
 * to the cancellation, starts it on the caller's multi and resumes once it has finished. The date
 * text then goes through dayOf, which splits it into words and puts them together as year, month
 * and day. A refused option, a failed transfer or a missing date field gives nothing.
 */
#include "data/network/http/certificate_expiry.h"

#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "data/network/http/body_rules.h"
#include "data/network/http/cancellation.h"
#include "data/network/http/curl_library.h"
#include "data/network/http/curl_multi.h"
#include "data/network/http/curl_transfer.h"
#include "text/ascii.h"

namespace {

constexpr std::string_view expireField = "Expire date:";

bool isDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The words of a text, split at spaces.
std::vector<std::string_view> wordsOf(std::string_view text)
{
    // The words are views into the caller's text, which must outlive them. A run of spaces counts
    // as one separator, so "Jan  1" gives "Jan" and "1".
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const std::size_t end = text.find(' ');
        words.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return words;
}

// The "Expire date:" of the first certificate of the chain: the server's own.
std::optional<std::string> expiryIn(CURL *handle)
{
    curl_certinfo *chain = nullptr;
    if (curl().easy_getinfo(handle, CURLINFO_CERTINFO, &chain) != CURLE_OK || !chain || chain->num_of_certs < 1) {
        return std::nullopt;
    }
    for (const curl_slist *field = chain->certinfo[0]; field; field = field->next) {
        // A string_view must not be built from a null pointer, so a field without data counts as
        // empty.
        const std::string_view line = field->data ? field->data : "";
        // Copied into a string because the list belongs to the handle and goes with it.
        if (line.starts_with(expireField)) return std::string(Ascii::trimmed(line.substr(expireField.size())));
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<std::string>> CertificateExpiry::of(CurlMulti &multi, std::string address,
                                                              HttpLimits limits,
                                                              std::shared_ptr<Cancellation> cancellation)
{
    if (cancellation && cancellation->isCancelled()) co_return std::nullopt;
    // Declared outside the try block so that it lives across the co_await below.
    std::optional<CurlTransfer> probe;
    try {
        probe.emplace(address, std::vector<std::string>{}, BodyRules{}, limits);
        CURL *handle = probe->handle();
        // Only the handshake: its certificates are read, not trusted.
        for (const auto &[option, value] : {std::pair{CURLOPT_CONNECT_ONLY, 1L}, std::pair{CURLOPT_SSL_VERIFYPEER, 0L},
                                            std::pair{CURLOPT_SSL_VERIFYHOST, 0L}, std::pair{CURLOPT_CERTINFO, 1L},
                                            std::pair{CURLOPT_FORBID_REUSE, 1L}}) {
            if (curl().easy_setopt(handle, option, value) != CURLE_OK) co_return std::nullopt;
        }
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // The stop action holds references to the probe and the multi. Being declared after the probe,
    // the hook is destroyed before it, so cancel() cannot reach a probe that is gone.
    const Cancellation::Hook stopping(cancellation, [&multi, &probe] { multi.stop(*probe); });
    multi.start(*probe);
    co_await probe->finished();
    if (probe->result() != CURLE_OK) co_return std::nullopt;
    const std::optional<std::string> expiry = expiryIn(probe->handle());
    if (!expiry) co_return std::nullopt;
    co_return dayOf(*expiry);
}

std::string CertificateExpiry::dayOf(std::string_view date)
{
    constexpr std::array months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::vector<std::string_view> words = wordsOf(date);
    // "Jan  1 00:00:00 2021 GMT"
    if (words.size() >= 4 && isDigits(words[1]) && words[1].size() <= 2 && isDigits(words[3])
        && words[3].size() == 4) {
        // The month is matched in exact letter case; a first word that is no month falls through
        // to the checks below.
        for (std::size_t month = 0; month < months.size(); ++month) {
            if (words[0] != months[month]) continue;
            const std::string day = words[1].size() == 1 ? "0" + std::string(words[1]) : std::string(words[1]);
            // The index counts from 0: "Jan" is 0 and gives "01", "Sep" is 8 and gives "09", "Oct"
            // is 9 and gives "10" without padding.
            const std::string number = month < 9 ? "0" + std::to_string(month + 1) : std::to_string(month + 1);
            return std::string(words[3]) + "-" + number + "-" + day;
        }
    }
    // "2021-01-01 00:00:00 GMT"
    if (!words.empty() && words[0].size() == 10 && words[0][4] == '-' && words[0][7] == '-') {
        return std::string(words[0]);
    }
    return std::string(date);
}
