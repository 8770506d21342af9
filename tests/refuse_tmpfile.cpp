// Makes every file system look like one that has no unnamed files (vfat,
// some network file systems). Loaded into a program with LD_PRELOAD, it
// refuses every open that asks for O_TMPFILE with EOPNOTSUPP, as such a
// file system does, and makes every other open as the system would.
// Built without the sanitizers, so that it can be loaded before their
// runtime; it calls the system directly, through no other library.

#undef _FORTIFY_SOURCE // no checked inline open to clash with the ones here
#undef _FILE_OFFSET_BITS // open and open64 keep their own names

#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool takesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int openIn(int folder, const char *path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

} // namespace

// The mode comes only with flags that create a file.
#define REFUSE_TMPFILE_MODE(flags, mode)                                                                              \
    mode_t mode = 0;                                                                                                   \
    if (takesMode(flags)) {                                                                                            \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = static_cast<mode_t>(va_arg(arguments, int));                                                            \
        va_end(arguments);                                                                                             \
    }

extern "C" {

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    REFUSE_TMPFILE_MODE(flags, mode)
    return openIn(AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    REFUSE_TMPFILE_MODE(flags, mode)
    return openIn(AT_FDCWD, path, flags | O_LARGEFILE, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char *path, int flags, ...)
{
    REFUSE_TMPFILE_MODE(flags, mode)
    return openIn(folder, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int folder, const char *path, int flags, ...)
{
    REFUSE_TMPFILE_MODE(flags, mode)
    return openIn(folder, path, flags | O_LARGEFILE, mode);
}

} // extern "C"
