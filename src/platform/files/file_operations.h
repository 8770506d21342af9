#pragma once

#include <string>
#include <string_view>

// File operations on "/"-separated UTF-8 paths, used as given (on every
// system: see Utf8Path). Each runs to its end before it returns, on the
// calling thread: in the program that is the UI thread, which waits for the
// disk meanwhile (for a page of several MiB, as long as the disk takes to
// take it). Each fails with std::runtime_error; a path holding a NUL
// character is refused as a whole rather than read up to the NUL.
namespace FileOperations {

// Creates the folder with all missing parents; succeeds when it already
// exists. Returns the path.
std::string createFolder(std::string path);

// Writes the text (UTF-8) as the whole content of the file, through a part
// file (PartFile): the file is whole or as it was.
void writeText(const std::string &path, std::string_view text);

// Fails when the path holds a NUL character.
void checkPath(std::string_view path);

} // namespace FileOperations
