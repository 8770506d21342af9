#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "data/network/http/http_limits.h"

class Cancellation;
class CurlMulti;

// When the certificate of a server expired, for the failure that says it has.
// libcurl gives a certificate's dates only for a connection that passed the
// checks, so they are had from a second connection made without them: it is
// made and closed again, and nothing is sent over it, nor read from it
// beyond the server's handshake. It costs a failed request one connection
// more, and no other request anything.
namespace CertificateExpiry {

// The day the server's own certificate expired ("2021-01-01"), or nothing
// when the connection cannot be made or does not tell it, or the request's
// cancellation (which may be null) cuts it short.
QCoro::Task<std::optional<std::string>> of(CurlMulti &multi, std::string address, HttpLimits limits,
                                           std::shared_ptr<Cancellation> cancellation);

// The day of a certificate date as libcurl gives it: OpenSSL's
// "Jan  1 00:00:00 2021 GMT" as "2021-01-01"; a date already in that form
// ("2021-01-01 00:00:00 GMT") cut to its day; anything else as given.
std::string dayOf(std::string_view date);

} // namespace CertificateExpiry
