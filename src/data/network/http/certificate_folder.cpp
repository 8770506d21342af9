#include "data/network/http/certificate_folder.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/network/http/curl_info.h"
#include "data/network/http/curl_library.h"
#include "platform/files/utf8_path.h"

namespace {

// Far above any system's store (a few hundred kilobytes, a few hundred files):
// past these the folder is kept rather than read.
constexpr std::uintmax_t mostBytes = std::uintmax_t{64} << 20;
constexpr std::size_t mostFiles = 100'000;

constexpr std::string_view begin = "-----BEGIN ";
constexpr std::string_view dashes = "-----";

// The whole file, or nothing when it cannot be read or is too large.
std::optional<std::string> contentsOf(const std::filesystem::path &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > mostBytes) return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string contents(static_cast<std::size_t>(size), '\0');
    stream.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (stream.gcount() != static_cast<std::streamsize>(contents.size())) return std::nullopt;
    return contents;
}

// A name OpenSSL looks up in a folder: eight hexadecimal digits, a dot and a
// number ("5ad8a5d6.0"). Either case of the digits, for systems whose file
// names ignore it.
bool isHashName(const std::string &name)
{
    if (name.size() < 10 || name[8] != '.') return false;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    for (std::size_t i = 9; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

// The PEM blocks of a text, each as its label, a line break and its body
// without blanks ("CERTIFICATE\nMIIB..."). With `atLineStart`, only blocks
// whose BEGIN line starts a line, as OpenSSL reads them; without, every
// block, wherever it begins. A block without its END line is not one.
// Whether the text holds a BEGIN line that starts no whole block is told
// through `broken`.
std::vector<std::string> blocksOf(std::string_view text, bool atLineStart, bool &broken)
{
    std::vector<std::string> blocks;
    broken = false;
    std::size_t at = 0;
    while ((at = text.find(begin, at)) != std::string_view::npos) {
        const bool startsLine = at == 0 || text[at - 1] == '\n';
        const std::size_t labelStart = at + begin.size();
        at = labelStart;
        if (atLineStart && !startsLine) continue;
        const std::size_t labelEnd = text.find(dashes, labelStart);
        const std::size_t lineEnd = text.find('\n', labelStart);
        if (labelEnd == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < labelEnd)) {
            broken = true;
            continue;
        }
        const std::string_view label = text.substr(labelStart, labelEnd - labelStart);
        const std::string end = "-----END " + std::string(label) + "-----";
        const std::size_t bodyStart = labelEnd + dashes.size();
        const std::size_t bodyEnd = text.find(end, bodyStart);
        if (bodyEnd == std::string_view::npos) {
            broken = true;
            continue;
        }
        std::string block(label);
        block += '\n';
        for (const char c : text.substr(bodyStart, bodyEnd - bodyStart)) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') block += c;
        }
        blocks.push_back(std::move(block));
        at = bodyEnd + end.size();
    }
    return blocks;
}

bool covered(const std::string &folder, const std::string &file)
{
    const std::optional<std::string> fileText = contentsOf(Utf8Path::from(file));
    if (!fileText) return false;
    bool broken = false;
    std::vector<std::string> fileBlocks = blocksOf(*fileText, true, broken);
    const std::unordered_set<std::string> inFile(std::make_move_iterator(fileBlocks.begin()),
                                                 std::make_move_iterator(fileBlocks.end()));

    std::error_code error;
    const std::filesystem::path place = Utf8Path::from(folder);
    if (!std::filesystem::exists(place, error)) return !error;
    std::filesystem::directory_iterator entries(place, error);
    if (error) return false;
    std::size_t seen = 0;
    std::uintmax_t bytes = 0;
    for (const std::filesystem::directory_entry &entry : entries) {
        if (++seen > mostFiles) return false;
        if (!isHashName(Utf8Path::text(entry.path().filename()))) continue;
        const std::optional<std::string> text = contentsOf(entry.path());
        if (!text) return false;
        bytes += text->size();
        if (bytes > mostBytes) return false;
        const std::vector<std::string> blocks = blocksOf(*text, false, broken);
        if (blocks.empty() || broken) return false;
        for (const std::string &block : blocks) {
            if (!inFile.contains(block)) return false;
        }
    }
    return true;
}

// Whether the folder of certificate authorities adds nothing to the file, as
// found the first time the pair is asked about: the folder and the file are
// read once for the process, as libcurl reads the file once for it when no
// folder goes with it (a certificate put in the folder later is then not
// seen before the next start).
bool folderAddsNothing(const std::string &folder, const std::string &file)
{
    static std::mutex guard;
    static std::map<std::pair<std::string, std::string>, bool> known;
    const std::lock_guard lock(guard);
    const std::pair<std::string, std::string> pair{folder, file};
    auto found = known.find(pair);
    if (found == known.end()) found = known.emplace(pair, CertificateFolder::isCoveredBy(folder, file)).first;
    return found->second;
}

} // namespace

bool CertificateFolder::isCoveredBy(const std::string &folder, const std::string &file)
{
    try {
        return covered(folder, file);
    } catch (const std::exception &) {
        // A name the system cannot take, or no memory: the folder is kept.
        return false;
    }
}

void CertificateFolder::leaveOutIfRedundant(CURL *handle, const std::string &file)
{
    const std::string folder = CurlInfo::text(handle, CURLINFO_CAPATH);
    if (folder.empty()) return;
    const std::string checked = file.empty() ? CurlInfo::text(handle, CURLINFO_CAINFO) : file;
    if (checked.empty() || !folderAddsNothing(folder, checked)) return;
    // A library that refuses it keeps the folder, which is then as before.
    curl().easy_setopt(handle, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
}
