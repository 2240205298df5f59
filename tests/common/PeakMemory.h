#pragma once
// The memory a piece of work took: the process's resident memory now and
// its peak since the last reset, in kB, where the system keeps them (-1
// elsewhere).
#include <QByteArray>
#include <QFile>

namespace testutil {

struct PeakMemory
{
    // The peak starts again from what the process holds now; false where
    // it cannot.
    bool reset()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
    }
    static qint64 kb(const char* field)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }
    qint64 now() const { return kb("VmRSS:"); }
    qint64 peak() const { return kb("VmHWM:"); }
};

// Measures from its making: the kB the peak rose above what the process
// held then (-1 where that is not known).
struct MemoryGrowth
{
    MemoryGrowth() : measured(memory.reset()), before(memory.now()) {}
    qint64 kb() const { return measured ? memory.peak() - before : -1; }
    PeakMemory memory;
    bool measured;
    qint64 before;
};

} // namespace testutil
