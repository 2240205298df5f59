#pragma once
// Previews of pattern (".ptn"), project (".mpc") and collection (".mpn")
// files for the file-open dialog. The builder answers at once from the
// preview cache; a low-priority worker thread watches the folders the
// dialog has looked into and makes a shaded picture of every new or changed
// file (for a collection: one per pattern item plus a bundle of 32-pixel
// thumbnails shown as a grid). A file during which the program died is
// blacklisted at the next start and not tried again until it changes.
//
// One mutex guards every use of the cache file, by the GUI thread and the
// worker alike; the worker never holds it while it loads or renders.
#include "library/preview/PreviewDB.h"

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>

class QFileInfo;

namespace library {

class WorkerThread : public QThread
{
    Q_OBJECT
public:
    // background: the wood picture the previews are shaded on; a missing
    // picture is logged and a plain wood colour stands in.
    WorkerThread(const QString& cachePath, QMutex* lock, const QString& backgroundPath);
    ~WorkerThread() override;

    // Asks for a pass when a watched folder changed since its last scan.
    void requestRescan();
    // True when a watched folder is newer than its last complete scan
    // (the folder being scanned right now excepted).
    bool checkForChanges();
    bool rescanRequested() const { return m_rescanRequested.load(); }
    // Ends the thread after the current file; waits at most msecs.
    bool stop(unsigned long msecs);

    // One scan pass over every watched folder, in the calling thread; the
    // thread body runs these. Public so tests can drive passes in step.
    void runPass();

    QImage makePreview(const QString& path);
    QImage genPtnPreview(const QFileInfo& file);
    QImage genMpcPreview(const QFileInfo& file);
    QImage rayTrace(const QImage& relief) const;

protected:
    void run() override;

private:
    enum class Outcome { Done, Interrupted };
    Outcome fileJob(PreviewDB& db, const QFileInfo& file);
    Outcome collectionJob(PreviewDB& db, const QFileInfo& file);
    // Deletes an outdated row and replaces the work file; false when no
    // preview is to be made (current or blacklisted).
    bool takeUp(PreviewDB& db, const QFileInfo& file, const QString& table, const QString& stamp);
    // Drops the rows of files that are gone.
    void purgeMissing(PreviewDB& db);
    bool openDB(PreviewDB& db);
    void closeDB(PreviewDB& db);
    void setCurrentDirectory(const QString& folder);

    QString m_cachePath;
    QMutex* m_lock;
    std::atomic<bool> m_rescanRequested{false};
    std::atomic<bool> m_stop{false};
    QImage m_background;
    QMap<QString, QString> m_scanTimes;       // folder stamps, under m_lock
    QString m_currentDirectory;               // under m_lock
    QMutex m_sleepLock;
    QWaitCondition m_wake;
};

class PreviewBuilder
{
public:
    static constexpr int cell = 38;
    static constexpr int thumbSize = 32;
    static constexpr int thumbInset = 3;
    static constexpr const char* nameFilter = "*.mpc;*.ptn;*.mpn";

    // The process's builder, made on first use over the library folder's
    // "previewCache"; the worker runs when "generatePreviews" allows it.
    static PreviewBuilder* getInstance();
    // At exit: stops the worker, empties the work file and keeps the
    // cache's lock for good.
    static void cleanup();
    static bool isThreadRunning();
    // Puts a builder of the caller's in place of the process's one (tests);
    // null goes back to making one on first use. Not owned.
    static void setInstance(PreviewBuilder* builder);
    static bool isCollection(const QString& path);

    // A builder over the cache at cachePath; generate starts the worker.
    PreviewBuilder(const QString& cachePath, bool generate, const QString& backgroundPath);
    ~PreviewBuilder();
    PreviewBuilder(const PreviewBuilder&) = delete;
    PreviewBuilder& operator=(const PreviewBuilder&) = delete;

    QImage getPreview(const QString& path);
    QPair<int, QImage> getCompositePreview(const QString& path, const QSize& viewSize, int allowance);
    QImage getCompositeSubImage(const QString& path, int sequence, const QSize& maxSize);
    void addDirectory(const QString& folder);
    void requestRescan();
    WorkerThread* worker() const { return m_worker.get(); }
    const QString& cachePath() const { return m_cachePath; }
    // Stops the worker and holds the lock from now on (see cleanup).
    void shutDown();

    static QSize compositeSize(const QSize& viewSize, int allowance, int count);
    static QPoint seqToPos(const QSize& composite, int sequence);
    static int posToSeq(const QSize& composite, const QPoint& point);
    static QImage decodeImage(const QString& encoded);
    // The thumbnails of a stored bundle: a 32-bit count, then that many
    // images (null ones stand for items without a thumbnail). Empty when
    // the bytes are no such bundle.
    static QList<QImage> decodeBundle(const QByteArray& bytes);
    static QByteArray encodeBundle(const QList<QImage>& images);

private:
    bool openDB();
    void closeDB();

    static PreviewBuilder* s_pSelf;
    QString m_cachePath;
    QMutex m_lock;
    std::unique_ptr<WorkerThread> m_worker;
    PreviewDB m_db;
    bool m_shutDown = false;
};

// What tells one state of a file from another: its size and its
// modification time to the nanosecond ("size:seconds.nanoseconds"); empty
// when the file cannot be looked at. A preview is kept with the stamp its
// file had when the preview was begun.
QString fileStamp(const QString& path);
// A stored stamp is current when it is the file's stamp now.
bool isCurrent(const QVariant& stored, const QString& stamp);

} // namespace library
