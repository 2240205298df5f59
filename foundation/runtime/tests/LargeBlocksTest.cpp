// Where the C library puts large blocks once the program has set it up:
// a window's picture in the heap, a big mesh's blocks in mappings of their
// own; and what it keeps of freed memory for the next work.
#include "foundation/runtime/FreeMemory.h"
#include "tests/common/UnderSanitizer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}

long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The page faults of writing `bytes` in small blocks, which are then freed.
long faultsOfSmallBlocks(size_t bytes)
{
    constexpr size_t block = 200;
    std::vector<void*> blocks;
    blocks.reserve(bytes / block);
    const long before = threadPageFaults();
    for (size_t made = 0; made < bytes; made += block) {
        void* p = std::malloc(block);
        std::memset(p, 1, block);
        blocks.push_back(p);
    }
    const long faults = threadPageFaults() - before;
    for (void* p : blocks)
        std::free(p);
    return faults;
}

TEST(LargeBlocks, AWindowsPictureComesFromTheHeapAndABigBlockGoesBackToTheSystem)
{
#ifdef QEL_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#endif
    setUpHeap();
    const size_t before = mappedBytes();
    // The picture of a 1920 x 1080 window, made and dropped on every frame:
    // from the heap, whose pages stay for the next frame.
    const size_t picture = size_t(1920) * 1080 * 4;
    for (int frame = 0; frame < 3; ++frame) {
        void* p = std::malloc(picture);
        ASSERT_NE(p, nullptr);
        std::memset(p, frame, picture);
        EXPECT_EQ(mappedBytes(), before) << "frame " << frame;
        std::free(p);
    }
    // At the threshold and above: a mapping of its own, gone when freed,
    // however often such blocks were freed before.
    for (const size_t bytes : {size_t(LargeBlockBytes), size_t(LargeBlockBytes) * 3, size_t(LargeBlockBytes)}) {
        void* q = std::malloc(bytes);
        ASSERT_NE(q, nullptr);
        EXPECT_GE(mappedBytes(), before + bytes) << bytes;
        std::free(q);
        EXPECT_EQ(mappedBytes(), before) << bytes;
    }
    // Just under it: the heap.
    void* r = std::malloc(size_t(LargeBlockBytes) - 4096);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(mappedBytes(), before);
    std::free(r);
}

// A worker that frees what it made and makes as much again (a reader's
// buffers, then the workspace built from them) writes the pages it has
// already touched, in its own heap: they were not given back to the system
// in between, to come again one page fault each.
TEST(LargeBlocks, FreedMemoryIsKeptInTheHeapForTheNextWork)
{
#ifdef QEL_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#endif
    setUpHeap();
    const size_t bytes = size_t(HeapTopPadBytes) / 2;
    const long pages = long(bytes / 4096);
    long again = -1;
    std::thread worker([&] {
        faultsOfSmallBlocks(bytes);
        again = faultsOfSmallBlocks(bytes);
    });
    worker.join();
    // A few pages besides may be new (the list of blocks, the heap's own).
    EXPECT_LT(again, pages / 20) << "of " << pages << " pages";
}

} // namespace
