#pragma once

#include <string_view>

// Checks a relative target path against the folder it is meant for.
class TargetPath {
public:
    // True when the path, with "." and ".." resolved, never leads above the
    // folder it is relative to. "/" separates segments, and on Windows "\"
    // does too; empty segments name the same folder.
    static bool staysInside(std::string_view relativePath);
};
