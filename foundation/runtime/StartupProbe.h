#pragma once
// Start-up milestones for the start-up benchmark. When the variable
// QEL_STARTUP_PROBE_FD names a file descriptor the process inherited, each
// milestone is written to it as one line the moment it is reached ("mapped"
// when the main window is first shown on the screen, "frame" when the first
// opened document's picture is finished); the benchmark reads the lines with
// its own clock. Without the variable, or when the descriptor is no pipe,
// nothing is written.
//
// Header only, so that the benchmark's bare window links nothing of ours.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace startupprobe {

inline int fd()
{
    static const int f = [] {
        const char* v = std::getenv("QEL_STARTUP_PROBE_FD");
        const int n = v && *v ? std::atoi(v) : -1;
        // Only a pipe the benchmark handed down: never a file this process
        // opened itself.
        struct stat st;
        return n > 2 && ::fstat(n, &st) == 0 && S_ISFIFO(st.st_mode) ? n : -1;
    }();
    return f;
}

inline bool enabled()
{
    return fd() >= 0;
}

inline void mark(const char* milestone)
{
    if (!enabled())
        return;
    char line[64];
    const size_t n = std::min(std::strlen(milestone), sizeof line - 2);
    std::memcpy(line, milestone, n);
    line[n] = '\n';
    // A benchmark that stopped reading costs nothing but the line.
    (void)!::write(fd(), line, n + 1);
}

} // namespace startupprobe
