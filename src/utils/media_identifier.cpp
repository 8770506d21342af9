#include "utils/media_identifier.h"

#include <algorithm>

namespace {

// Each list in its stored order, repeats included.
constexpr std::string_view audioExtensions[] = {
    "wav", "bwf", "raw", "aiff", "flac", "m4a", "pac", "tta", "wv", "ast", "aac", "mp2", "mp3", "mp4", "amr", "s3m",
    "3gp", "act", "au", "dct", "dss", "gsm", "m4p", "mmf", "mpc", "ogg", "oga", "opus", "ra", "sln", "vox",
};

constexpr std::string_view videoExtensions[] = {
    "3g2", "3gp", "aaf", "asf", "avchd", "avi", "drc", "flv", "m2v", "m3u8", "m4p", "m4v", "mkv", "mng", "mov", "mp2",
    "mp4", "mpe", "mpeg", "mpg", "mpv", "mxf", "nsv", "ogg", "ogv", "qt", "rm", "rmvb", "roq", "svi", "vob", "webm",
    "wmv", "yuv",
};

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

static_assert(std::size(audioExtensions) == 31);
static_assert(std::size(videoExtensions) == 34);
static_assert(std::size(imageExtensions) == 123);

template<size_t N>
bool holds(const std::string_view (&list)[N], std::string_view extension)
{
    return std::find(std::begin(list), std::end(list), extension) != std::end(list);
}

} // namespace

MediaType findMediaByExtension(std::string_view extension)
{
    if (holds(audioExtensions, extension)) return MediaType::audio;
    if (holds(videoExtensions, extension)) return MediaType::video;
    if (holds(imageExtensions, extension)) return MediaType::image;
    return MediaType::other;
}

bool isValidMedia(std::string_view reference)
{
    return reference.find('.') != std::string_view::npos;
}
