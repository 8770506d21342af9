/*
 * Maps a file extension to a media kind with a binary search in one sorted table. The table is
 * built from the three lists on the first lookup and shared by later ones, so a change to a list
 * needs no other edit than its count below. The dot test for references is separate and never
 * consults the table.
 */
#include "utils/media_identifier.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Each list in its stored order, repeats included.
constexpr std::string_view audioExtensions[] = {
    "wav", "bwf", "raw", "aiff", "flac", "m4a", "pac", "tta", "wv", "ast", "aac", "mp2", "mp3", "mp4", "amr", "s3m",
    "3gp", "act", "au", "dct", "dss", "gsm", "m4p", "mmf", "mpc", "ogg", "oga", "opus", "ra", "sln", "vox",
};

// 3gp, m4p, mp2, mp4 and ogg are in the audio list too, so the lookup gives audio for them.
constexpr std::string_view videoExtensions[] = {
    "3g2", "3gp", "aaf", "asf", "avchd", "avi", "drc", "flv", "m2v", "m3u8", "m4p", "m4v", "mkv", "mng", "mov", "mp2",
    "mp4", "mpe", "mpeg", "mpg", "mpv", "mxf", "nsv", "ogg", "ogv", "qt", "rm", "rmvb", "roq", "svi", "vob", "webm",
    "wmv", "yuv",
};

// Case matters: "PI1" is found, "pi1" is not. raw is found as audio and mng as video, since
// earlier lists hold them.
constexpr std::string_view imageExtensions[] = {
    "ase", "art", "bmp", "blp", "cd5", "cit", "cpt", "cr2", "cut", "dds", "dib", "djvu", "egt", "exif", "gif", "gpl",
    "grf", "icns", "ico", "iff", "jng", "jpeg", "jpg", "jfif", "jp2", "jps", "lbm", "max", "miff", "mng", "msp", "nef",
    "nitf", "ota", "pbm", "pc1", "pc2", "pc3", "pcf", "pcx", "pdn", "pgm", "PI1", "PI2", "PI3", "pict", "pct", "pnm",
    "pns", "ppm", "psb", "psd", "pdd", "psp", "px", "pxm", "pxr", "qfx", "raw", "rle", "sct", "sgi", "rgb", "int",
    "bw", "tga", "tiff", "tif", "vtf", "xbm", "xcf", "xpm", "3dv", "amf", "ai", "awg", "cgm", "cdr", "cmx", "dxf",
    "e2d", "egt", "eps", "fs", "gbr", "odg", "svg", "stl", "vrml", "x3d", "sxd", "v2d", "vnd", "wmf", "emf", "art",
    "xar", "png", "webp", "jxr", "hdp", "wdp", "cur", "ecw", "iff", "lbm", "liff", "nrrd", "pam", "pcx", "pgf", "sgi",
    "rgb", "rgba", "bw", "int", "inta", "sid", "ras", "sun", "tga", "heic", "heif",
};

// The counts include repeats, so an entry lost or added by accident stops the build.
static_assert(std::size(audioExtensions) == 31);
static_assert(std::size(videoExtensions) == 34);
static_assert(std::size(imageExtensions) == 123);

using Kind = std::pair<std::string_view, MediaType>;

// Every extension with the kind it is found as: audio before video before
// image, as the lists are searched. Sorted, for a search of a few steps: a
// page may list millions of references.
std::vector<Kind> kindsByExtension()
{
    std::vector<Kind> kinds;
    for (const std::string_view extension : audioExtensions) kinds.emplace_back(extension, MediaType::audio);
    for (const std::string_view extension : videoExtensions) kinds.emplace_back(extension, MediaType::video);
    for (const std::string_view extension : imageExtensions) kinds.emplace_back(extension, MediaType::image);
    // Stable: of the same extension, the first list's kind comes first and stays.
    std::stable_sort(kinds.begin(), kinds.end(), [](const Kind &a, const Kind &b) { return a.first < b.first; });
    // unique drops only neighbours that are equal, which is why the sort must come first.
    kinds.erase(std::unique(kinds.begin(), kinds.end(), [](const Kind &a, const Kind &b) { return a.first == b.first; }),
                kinds.end());
    return kinds;
}

} // namespace

MediaType findMediaByExtension(std::string_view extension)
{
    // Built once, on first use. The views in it point to string literals, which live as long as
    // the program.
    static const std::vector<Kind> kinds = kindsByExtension();
    const auto found = std::lower_bound(kinds.begin(), kinds.end(), extension,
                                        [](const Kind &kind, std::string_view wanted) { return kind.first < wanted; });
    // lower_bound gives the first entry not less than the wanted one, so equality must still be
    // checked: "mp5" lands on "mpc" and yields other. An empty extension, or one with its dot such
    // as ".mp3", also yields other.
    return found != kinds.end() && found->first == extension ? found->second : MediaType::other;
}

bool isValidMedia(std::string_view reference)
{
    // The dot may stand anywhere: "a.b/c" and "." pass, an empty reference does not.
    return reference.find('.') != std::string_view::npos;
}
