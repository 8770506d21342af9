#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A dynamic value: absent (null), boolean, integer, double, text, list, map
// (insertion-ordered) or byte array (binary).
using Value = nlohmann::ordered_json;

// The text that stands for a value in log lines and in other texts.
namespace ValueText {

// Texts are themselves, unquoted; absent is "null"; maps print as
// {key: value, ...}, lists and byte arrays as [item, ...].
std::string of(const Value &value);

// The start of the text form: all of it when it takes at most `limit`
// bytes, else its first limit + 1 bytes or so (a piece may be cut inside a
// character). Stops as soon as the limit is passed, however large the value.
std::string ofAtMost(const Value &value, size_t limit);

// Shortest decimal form that reads back as the same double; integral
// values keep ".0", and exponent form is used from 1e21 up and below 1e-6.
std::string ofDouble(double value);

} // namespace ValueText
