#pragma once
// How much memory the system can still give without swapping: what readers
// of large data weigh a file's declared sizes against before they allocate.
#include <QtGlobal>

#include <string>

// The kernel's estimate of what can be allocated without swapping; the free
// pages where it gives none.
qint64 freeMemoryBytes();

// Keeps every allocation of LargeBlockBytes or more in a mapping of its
// own, given back to the system when it is freed, and fixes the threshold
// there. The C library otherwise moves its threshold with each large free,
// and blocks freed below it stay resident in the heap that made them: with
// workers each in a heap of its own, a big mesh's passing copies add up to
// several times what is alive at once. Called first thing in each program's
// main, and in the benchmarks that measure large allocations, so that they
// pay what the program pays. A fresh mapping costs a page fault and a
// zeroed page for every page written, so the threshold is not lower: the
// window's composition copies the whole window's picture into a new block
// on every frame (a few MB; up to 32 MB on a 4K screen), and at a 1 MiB
// threshold each copy was a fresh mapping, whose faults made the STL import
// window's longest waits on a loaded machine a fifth to a third longer.
// Work that makes and drops larger blocks of about one size over and over
// keeps them for reuse in a bounded pool of its own (the height maps do,
// in the relief library).
inline constexpr int LargeBlockBytes = 32 << 20;
// Each heap also keeps up to HeapTopPadBytes of freed memory at its top
// rather than giving it back at once (and grows by as much beyond a need).
// Work that frees and then makes again reuses pages it has already touched:
// a drawing's reader frees its passing buffers and the workspace is then
// built in the same heap, and a second drawing opened is read into the
// heap the first one left. Given back, each page came again through a page
// fault, which a virtual machine makes dear: the DXF window's worker took
// 26,000 faults to open 100,000 lines (about half its processor time) and
// 3,500 for each opening after; with the pad, 10,000 and a dozen. The
// memory so kept is bounded by the pad for each heap, whatever the size of
// the work.
inline constexpr int HeapTopPadBytes = 32 << 20;
void setUpHeap();

// The C library gives its large blocks transparent huge pages only when its
// tunable asks it to, and reads its tunables once, as the process starts.
// Where the system gives huge pages only to memory that asks for them (its
// mode "madvise"), the process starts again, once, with that tunable added:
// a frame buffer, a mesh or a drawing's entities are then touched in 2 MiB
// pages rather than 4 KiB ones, and each first touch of a page is a fault
// that a loaded or virtual machine makes dear (a big mesh's reading was
// mostly such faults, and ran 4-5 times faster). Called first thing in main,
// before any thread starts; returns where it does not start again:
// the mode is "always" or "never", the tunable is already set either way
// (the user's choice holds), or the new start failed.
void restartWithHugePages(char** argv);

// The tunables to start again with, given the system's mode as its settings
// file reads ("always [madvise] never") and the process's tunables (null:
// none); empty where it should not start again.
std::string hugePageTunables(const std::string& systemMode, const char* tunables);
