#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The developer log: every diagnostic line of the application goes through one
// sink that takes a message and an optional name. The default sink writes each
// line to standard error before the call returns, unless a DeveloperLogBatch
// holds it back; tests swap it for one that records.
namespace DeveloperLog {

using Sink = std::function<void(const std::string &message, const std::string &name)>;

void log(std::string_view message, std::string_view name = {});

// Installs a new sink and returns the one it replaces.
Sink setSink(Sink sink);

// The default presentation: "[NAME] message" for a named call, the message
// alone otherwise. Control characters other than line feed and tab are
// written as visible escapes so that page text cannot drive a terminal.
std::string present(std::string_view message, std::string_view name);
// The length of an unnamed message as presented, without its line end.
std::size_t presentedLength(std::string_view message);
// The default sink. The first call also has whatever lines a batch holds
// written out when the process ends abnormally: on std::terminate, and on
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, before the action that was
// in place (the default one, unless a tool installed its own) runs.
void writeToStandardError(const std::string &message, const std::string &name);

// The text with every NUL character written as "\x00", for messages that
// travel as C strings (exception texts) and would otherwise end there.
std::string escapeNul(std::string_view text);

// The fixed text that stands in log lines for credential header values.
inline constexpr std::string_view credentialMask = "********";

} // namespace DeveloperLog
