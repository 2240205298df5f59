#pragma once
// Standard output that did not all arrive (a full disk, a closed pipe) is
// an error of the program that wrote it, never a silent success.
#include <cerrno>
#include <cstdio>
#include <cstring>

// Flushes standard output; true (after saying so on standard error as
// "<program>: standard output: <reason>") when some of it was not written.
inline bool standardOutputFailed(const char* program)
{
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    const int code = errno;
    if (!flushFailed && !std::ferror(stdout))
        return false;
    std::fprintf(stderr, "%s: standard output: %s\n", program,
                 flushFailed && code ? std::strerror(code) : "not all of it could be written");
    return true;
}
