#include "data/network/http/certificate_verdict.h"

#include <array>
#include <string>

#include "data/network/http/curl_library.h"

namespace {

// X509_V_ERR_* codes of OpenSSL (x509_vfy.h), the same in 1.1 and 3.
constexpr long unableToGetIssuer = 2;
constexpr long notYetValid = 9;
constexpr long expired = 10;
constexpr long selfSigned = 18;
constexpr long selfSignedInChain = 19;
constexpr long unableToGetIssuerLocally = 20;
constexpr long unableToVerifyLeaf = 21;
constexpr long hostnameMismatch = 62;
constexpr long addressMismatch = 64;

// Whether libcurl's TLS library gives OpenSSL's verdicts.
bool verdictsAreOpenSsl()
{
    static const bool openSsl = [] {
        const curl_version_info_data *info = curl().version_info(CURLVERSION_NOW);
        const std::string_view name = info && info->ssl_version ? info->ssl_version : "";
        constexpr std::array forks{"OpenSSL", "LibreSSL", "BoringSSL", "quictls", "AWS-LC"};
        for (const std::string_view fork : forks) {
            if (name.starts_with(fork)) return true;
        }
        return false;
    }();
    return openSsl;
}

} // namespace

std::optional<FailureCause> CertificateVerdict::causeOf(long verdict, std::string_view errorText)
{
    // libcurl matches the name itself after the chain passed, and says so in
    // words: "no alternative certificate subject name matches target host
    // name", "certificate subject name 'x' does not match target host name".
    if (errorText.find("subject name") != std::string_view::npos) return FailureCause::certificateForAnotherName;
    if (!verdictsAreOpenSsl()) return std::nullopt;
    switch (verdict) {
    case expired: return FailureCause::certificateExpired;
    case notYetValid: return FailureCause::certificateNotYetValid;
    case selfSigned: return FailureCause::certificateSelfSigned;
    case selfSignedInChain:
    case unableToGetIssuer:
    case unableToGetIssuerLocally:
    case unableToVerifyLeaf: return FailureCause::certificateUnknownAuthority;
    case hostnameMismatch:
    case addressMismatch: return FailureCause::certificateForAnotherName;
    default: return std::nullopt;
    }
}

bool CertificateVerdict::hasExpired(long verdict)
{
    return verdict == expired && verdictsAreOpenSsl();
}
