#include "relief/pattern/GlyphGenerator.h"

#include <QMutex>

namespace {

QMutex installLock;
QMutex instanceLock;
GlyphGenerator* installed = nullptr;

} // namespace

GlyphGenerator* GlyphGenerator::getAndLockInstance()
{
    GlyphGenerator* g;
    {
        QMutexLocker l(&installLock);
        g = installed;
    }
    if (g)
        instanceLock.lock();
    return g;
}

void GlyphGenerator::unlockInstance()
{
    instanceLock.unlock();
}

void GlyphGenerator::install(GlyphGenerator* generator)
{
    QMutexLocker l(&installLock);
    installed = generator;
}
