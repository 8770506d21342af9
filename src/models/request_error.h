#pragma once

#include <exception>
#include <optional>
#include <string>

#include "models/value.h"

// Raised by the response checks when a response cannot be used.
class RequestError : public std::exception {
public:
    RequestError(std::optional<int> code, std::optional<std::string> message, Value result);

    const std::optional<int> &code() const { return m_code; }
    const std::optional<std::string> &message() const { return m_message; }
    const Value &result() const { return m_result; }

    // {"code": code, "message": message, "result": result}, in this order.
    Value toJson() const;
    // The text form of toJson(), as in {code: 404, message: Not Found, result: null}.
    std::string toString() const;

    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::optional<int> m_code;
    std::optional<std::string> m_message;
    Value m_result;
    std::string m_text;
};
