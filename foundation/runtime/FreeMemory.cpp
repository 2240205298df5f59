/*
 * Reads how much memory the kernel can still hand out, tunes the C library's heap, and restarts
 * the process with huge pages enabled where that helps. The restart reads the system's mode, lets
 * hugePageTunables decide on the new setting, and replaces the process image. The new image finds
 * the tunable already in its environment, so it does not restart again.
 */
#include "foundation/runtime/FreeMemory.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

qint64 freeMemoryBytes()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            // The 13 characters skipped are the label itself: "MemAvailable:  2048 kB" leaves
            // "2048", which is returned as 2097152 bytes.
            const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return kb * 1024;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // Assumes 1 GiB when the system reports neither pages nor a page size.
    return pages > 0 && size > 0 ? qint64(pages) * size : qint64(1) << 30;
}

void setUpHeap()
{
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
    mallopt(M_TOP_PAD, HeapTopPadBytes);
}

namespace {
constexpr char hugePageTunable[] = "glibc.malloc.hugetlb";
}

std::string hugePageTunables(const std::string& systemMode, const char* tunables)
{
    if (systemMode.find("[madvise]") == std::string::npos)
        return {};
    std::string out = tunables ? tunables : "";
    if (out.find(hugePageTunable) != std::string::npos)
        return {};
    // Tunables are separated by colons, so "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
    if (!out.empty())
        out += ':';
    out.append(hugePageTunable).append("=1");
    return out;
}

void restartWithHugePages(char** argv)
{
    if (!argv || !argv[0])
        return;
    std::string mode;
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            mode = line;
        std::fclose(f);
    }
    const char* had = std::getenv("GLIBC_TUNABLES");
    // A copy, because setenv below may invalidate what getenv returned.
    const std::string kept = had ? had : "";
    const std::string tunables = hugePageTunables(mode, had);
    if (tunables.empty())
        return;
    // By the program's own path: the process's name is taken from the path
    // started, and "exe" would show in process lists instead of its own.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink neither terminates the path nor reports truncation, so a completely filled buffer
    // counts as a failure.
    if (length <= 0 || length >= ssize_t(sizeof self - 1))
        return;
    self[length] = '\0';
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv(self, argv);
    // Not started again: on as before, with the tunables it had.
    if (had)
        setenv("GLIBC_TUNABLES", kept.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}
