#pragma once

#include <memory>
#include <string>
#include <string_view>

// An http or https address in the client's parsed form.
class HttpAddress {
public:
    // Parses the text, removing dot segments and percent-encoding characters
    // that cannot stand in an address. Fails with std::invalid_argument for
    // anything but a well-formed http or https address.
    static HttpAddress parse(std::string_view text);

    // Resolves a reference against this address as a browser does.
    HttpAddress resolve(std::string_view reference) const;

    const std::string &text() const { return m_text; }
    const std::string &scheme() const { return m_scheme; }
    std::string host() const; // lower case
    std::string port() const; // the scheme's default when none is given

    // The address with the password of its user information, if any, replaced
    // by the credential mask; works on any text, parsed or not.
    static std::string redacted(std::string_view text);

    // The same for a text that could not be read as an address. There a
    // password may hold a raw "/", "?" or "#", which `redacted` takes for the
    // end of the authority; so when it finds no user information, everything
    // from the first ":" after "://" up to the last "@" of the text is masked.
    // Valid addresses are shown with `redacted`: for them ("http://host:80/a@b")
    // this would hide what is no password.
    static std::string redactedUnreadable(std::string_view text);

    // Same scheme, host and port.
    bool sameOrigin(const HttpAddress &other) const;

private:
    // Where the parsed text came from: a whole address, or a reference
    // resolved against another.
    enum class Origin { wholeText, reference };
    HttpAddress(std::unique_ptr<void, void (*)(void *)> handle, std::string_view text, Origin origin);

    std::shared_ptr<void> m_handle; // the parsed form, shared by copies and never changed
    std::string m_text;
    std::string m_scheme;
};
