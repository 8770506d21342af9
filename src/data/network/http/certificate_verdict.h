#pragma once

#include <optional>
#include <string_view>

#include "data/network/http/failure_texts.h"

// What was wrong with a server's certificate, from libcurl's failure: the TLS
// library's verdict (CURLINFO_SSL_VERIFYRESULT) where that library is OpenSSL
// or one of its forks, whose verdicts are X509_V_ERR_* codes, and libcurl's
// own text for a name that does not match, which it checks itself.
namespace CertificateVerdict {

// Nothing when neither says more than that the certificate is not trusted.
std::optional<FailureCause> causeOf(long verdict, std::string_view errorText);

// Whether the verdict is that the certificate has expired.
bool hasExpired(long verdict);

} // namespace CertificateVerdict
