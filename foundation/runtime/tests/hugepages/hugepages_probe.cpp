// Starts as the program does, then prints its arguments, its tunables and
// how much of a large block it wrote lies in huge pages.
#include "foundation/runtime/FreeMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long anonHugeKib()
{
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f)
        return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "AnonHugePages: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

} // namespace

int main(int argc, char** argv)
{
    restartWithHugePages(argv);
    giveLargeBlocksBackWhenFreed();
    const size_t size = size_t(64) << 20;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block)
        return 2;
    std::memset(block, 1, size);
    // Kept in use, so that the compiler cannot drop the block.
    asm volatile("" : : "r"(block) : "memory");
    for (int i = 1; i < argc; ++i)
        std::printf("arg=%s\n", argv[i]);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables ? tunables : "");
    std::printf("huge_kib=%ld\n", anonHugeKib());
    char name[64] = {};
    if (FILE* f = std::fopen("/proc/self/comm", "r")) {
        if (!std::fgets(name, sizeof name, f))
            name[0] = '\0';
        std::fclose(f);
    }
    std::printf("name=%s", name);
    std::free(block);
    return 0;
}
