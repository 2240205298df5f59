/*
 * Hands the one installed generator to a caller that can take its lock at once, and queues jobs
 * for when it cannot be had. Separate mutexes guard the installed pointer, the use of the
 * generator and the job queue. A successful tryLockInstance must be paired with unlockInstance, as
 * runDeferred does around each job.
 */
#include "relief/pattern/GlyphGenerator.h"

#include <QCoreApplication>
#include <vector>

namespace {

QMutex installLock;
QMutex generatorLock;
GlyphGenerator* installed = nullptr;
QMutex deferredLock;
std::vector<std::unique_ptr<GlyphGenerator::DeferredJob>> deferred;

GlyphGenerator* current()
{
    QMutexLocker l(&installLock);
    return installed;
}

} // namespace

QMutex& GlyphGenerator::instanceLock()
{
    return generatorLock;
}

GlyphGenerator* GlyphGenerator::tryLockInstance(LockResult* result)
{
    GlyphGenerator* g = current();
    if (!g) {
        *result = NoGenerator;
        return nullptr;
    }
    // tryLock returns at once even if this same thread holds the lock, where a plain lock would
    // deadlock.
    if (!generatorLock.tryLock()) {
        *result = Busy;
        return nullptr;
    }
    *result = Locked;
    return g;
}

void GlyphGenerator::unlockInstance()
{
    generatorLock.unlock();
}

void GlyphGenerator::install(GlyphGenerator* generator)
{
    QMutexLocker l(&installLock);
    installed = generator;
}

void GlyphGenerator::defer(std::unique_ptr<DeferredJob> job)
{
    QMutexLocker l(&deferredLock);
    deferred.push_back(std::move(job));
}

int GlyphGenerator::deferredCount()
{
    QMutexLocker l(&deferredLock);
    return int(deferred.size());
}

int GlyphGenerator::runDeferred()
{
    int ran = 0;
    for (;;) {
        std::unique_ptr<DeferredJob> job;
        {
            QMutexLocker l(&deferredLock);
            if (deferred.empty())
                break;
            LockResult r;
            // Taken before the job leaves the queue, so a failure keeps the job at the front.
            GlyphGenerator* g = tryLockInstance(&r);
            if (!g)
                break;
            job = std::move(deferred.front());
            deferred.erase(deferred.begin());
            // The queue is released before the job runs, so a job may itself call defer; the loop
            // then reaches what it added.
            l.unlock();
            job->run(g);
            unlockInstance();
        }
        ++ran;
    }
    return ran;
}

QString GlyphGenerator::deferredMessage(const QString& text)
{
    return QCoreApplication::translate("GlyphGenerator",
                                       "The outlines of the text \"%1\" are made when the text tool "
                                       "closes.")
        .arg(text);
}
