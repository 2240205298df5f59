#include "foundation/runtime/FreeMemory.h"

#include <QByteArray>
#include <QFile>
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
            const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return kb * 1024;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? qint64(pages) * size : qint64(1) << 30;
}

void giveLargeBlocksBackWhenFreed()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}
