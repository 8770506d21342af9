#pragma once

#include <string>
#include <string_view>
#include <vector>

// Checks a relative target path against the folder it is meant for. "/"
// separates segments, and on Windows "\" does too; empty segments and "."
// name the same folder.
namespace TargetPath {

// True when the path, with "." and ".." resolved, never leads above the
// folder it is relative to.
bool staysInside(std::string_view relativePath);

// The path with "." and ".." resolved and its segments joined by "/"; a
// ".." above the folder is kept at the start ("../a").
std::string normalized(std::string_view relativePath);

// The pieces between separators, empty ones included, in order.
std::vector<std::string_view> segments(std::string_view path);

// True when the name is one segment that names something in the folder
// itself: not empty, not "." or "..", without a separator.
bool isPlainName(std::string_view name);

// True when both paths, relative to one folder, name the same file once
// "." and ".." are resolved (links aside).
bool namesTheSameFile(std::string_view a, std::string_view b);

} // namespace TargetPath
