// A process that stops in the middle of writing a file, for the tests of what
// such an end leaves behind: it writes part of the file named by its first
// argument through a PartFile (a hidden named one when the second argument
// is "named"), says "writing" on standard output, and waits for a signal
// without ever committing. Exits 2 when the part file cannot be written.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <unistd.h>

#include "platform/files/part_file.h"
#include "platform/files/write_settings.h"

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    if (argc > 2 && std::strcmp(argv[2], "named") == 0) {
        WriteSettings settings = WriteSettings::current();
        settings.unnamedPartFiles = false;
        WriteSettings::set(settings);
    }
    try {
        PartFile part{std::string(argv[1])};
        part.write(std::string(256 << 10, 'x'));
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        for (;;) ::pause();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
