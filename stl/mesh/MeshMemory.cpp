#include "stl/mesh/MeshMemory.h"

#include "stl/file/StlFile.h"

#include <QFile>
#include <atomic>
#include <unistd.h>

namespace stl {

namespace {

std::atomic<qint64> fixedLimit {0};

// The kernel's estimate of what can be allocated without swapping; the
// free pages where it gives none.
qint64 availableBytes()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return kb * 1024;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? qint64(pages) * size : qint64(1) << 30;
}

} // namespace

qint64 maxFacets()
{
    const qint64 fixed = fixedLimit.load();
    if (fixed > 0)
        return fixed;
    return availableBytes() / (FacetCopies * qint64(sizeof(StlFile::Facet)));
}

void setMaxFacets(qint64 limit)
{
    fixedLimit = limit;
}

} // namespace stl
