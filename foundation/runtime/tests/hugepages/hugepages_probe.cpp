// Starts as the program does, then prints its arguments, its tunables, its
// huge pages in use, whether a large block it wrote may lie in huge pages,
// and its name.
#include "foundation/runtime/FreeMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the mapping that holds `p` may be given huge pages: whether it
// asked for them where the system gives them on request. Unlike the huge
// pages it got, which a machine short of free huge pages may not give, this
// does not depend on the machine's state.
int eligible(const void* p)
{
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f)
        return -1;
    const auto at = reinterpret_cast<unsigned long>(p);
    bool inside = false;
    int answer = -1;
    char line[512];
    unsigned long from = 0, to = 0;
    while (answer < 0 && std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2)
            inside = from <= at && at < to;
        else if (inside)
            std::sscanf(line, "THPeligible: %d", &answer);
    }
    std::fclose(f);
    return answer;
}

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
    setUpHeap();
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
    std::printf("eligible=%d\n", eligible(block + size / 2));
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
