#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class DeveloperLogBatch;

// The developer log: every diagnostic line of the application goes through one
// sink that takes a message and an optional name. The default sink writes each
// line to standard error before the call returns, unless a DeveloperLogBatch
// holds it back; tests swap it for one that records.
class DeveloperLog {
public:
    using Sink = std::function<void(const std::string &message, const std::string &name)>;

    static void log(std::string_view message, std::string_view name = {});

    // Installs a new sink and returns the one it replaces.
    static Sink setSink(Sink sink);

    // The default presentation: "[NAME] message" for a named call, the message
    // alone otherwise. Control characters other than line feed and tab are
    // written as visible escapes so that page text cannot drive a terminal.
    static std::string present(std::string_view message, std::string_view name);
    // The length of an unnamed message as presented, without its line end.
    static std::size_t presentedLength(std::string_view message);
    // The default sink. The first call also has whatever lines a batch holds
    // written out when the process ends abnormally: on std::terminate, and on
    // SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, before the action that was
    // in place (the default one, unless a tool installed its own) runs.
    static void writeToStandardError(const std::string &message, const std::string &name);

    // The text with every NUL character written as "\x00", for messages that
    // travel as C strings (exception texts) and would otherwise end there.
    static std::string escapeNul(std::string_view text);

    // The fixed text that stands in log lines for credential header values.
    static constexpr std::string_view credentialMask = "********";

private:
    friend class DeveloperLogBatch;
    // While at least one batch is open, standard-error lines wait; they are
    // written when the last one closes.
    static void holdLines();
    static void releaseLines();
};
