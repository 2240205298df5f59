#pragma once
// The glyph generator of the text tool, as text patterns need it: outlines
// for text records stored without them. The text tool's font client
// implements it and installs itself; without one, such records fail to read.
//
// One lock guards the generator for all its users: the text tool holds it
// while its dialog is open, a pattern reader around one job. A reader never
// waits for it (the dialog's nested event loop may be what is reading, on
// the same thread): when it is taken, the reader leaves the outlines out and
// defers their making until the lock is free again.
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <memory>

class SplineData;

class GlyphGenerator
{
public:
    virtual ~GlyphGenerator() = default;

    // Synchronous glyph job: the outlines of the text as a new SplineData
    // owned by the caller, or null when the job made none. The alignment is
    // the pattern's own, in the toolkit's flags (1 left, 2 right, 68
    // centred). Called while the instance is locked.
    virtual SplineData* genFontGlyphs(const QString& text, const QList<QPoint>& spacing,
                                      const QString& family, int pointSize, int weight,
                                      const QString& style, bool underline, bool strikeOut,
                                      int alignment, int arcDegrees) = 0;

    enum LockResult { Locked, NoGenerator, Busy };
    // Locks the installed generator and returns it without waiting: null
    // and NoGenerator when none is installed, null and Busy while another
    // user holds the lock (nothing is locked then).
    static GlyphGenerator* tryLockInstance(LockResult* result);
    static void unlockInstance();
    // Installs the generator (null removes it); not owned.
    static void install(GlyphGenerator* generator);
    // The lock itself, for the generator's own users.
    static QMutex& instanceLock();

    // Work left for when the lock is free: run by runDeferred on the thread
    // that owns the documents, never while a render reads them.
    class DeferredJob
    {
    public:
        virtual ~DeferredJob() = default;
        virtual void run(GlyphGenerator* generator) = 0;
    };
    static void defer(std::unique_ptr<DeferredJob> job);
    static int deferredCount();
    // Runs (and drops) every deferred job with the lock taken; returns how
    // many ran. Without a generator or with the lock taken nothing runs and
    // the jobs stay.
    static int runDeferred();
    // The message that tells the user about a deferred regeneration.
    static QString deferredMessage(const QString& text);
};
