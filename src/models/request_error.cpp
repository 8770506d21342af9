/*
 * Holds the three parts of a failed response and their text, built once so that what() only hands
 * out a stored string.
 */
#include "models/request_error.h"

// m_text must stay declared last: toString() reads the other three members, and members are
// initialised in declaration order.
RequestError::RequestError(std::optional<int> code, std::optional<std::string> message, Value result)
    : m_code(code)
    , m_message(std::move(message))
    , m_result(std::move(result))
    , m_text(toString())
{
}

Value RequestError::toJson() const
{
    Value json = Value::object();
    json["code"] = m_code ? Value(*m_code) : Value(nullptr);
    json["message"] = m_message ? Value(*m_message) : Value(nullptr);
    json["result"] = m_result;
    return json;
}

std::string RequestError::toString() const
{
    return ValueText::of(toJson());
}
