// A process that writes to the developer log and then ends abnormally, for
// the tests of what such an end leaves on standard error. Its one argument
// says how:
//   abort                   logs "last line", then aborts
//   abort-in-batch          logs "held line" inside a batch, then aborts
//   terminate-in-batch      the same, then calls std::terminate
//   fault-in-batch          the same, then writes to a page it may not write
// Exits 2 on an unknown argument.

#include <cstdlib>
#include <cstring>
#include <exception>

#include <sys/mman.h>

#include "platform/log/developer_log.h"
#include "platform/log/developer_log_batch.h"

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    const char *how = argv[1];
    if (std::strcmp(how, "abort") == 0) {
        DeveloperLog::log("last line");
        std::abort();
    }
    DeveloperLogBatch batch;
    DeveloperLog::log("held line");
    if (std::strcmp(how, "abort-in-batch") == 0) std::abort();
    if (std::strcmp(how, "terminate-in-batch") == 0) std::terminate();
    if (std::strcmp(how, "fault-in-batch") == 0) {
        // A real fault rather than a null pointer, which the undefined
        // behaviour checker would report and end on before any fault.
        void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return 2;
        *static_cast<volatile int *>(page) = 1;
    }
    return 2;
}
