/*
 * Keeps a cache database of preview images for pattern, project and collection files, filled by a
 * low-priority worker thread and read by the GUI. A request such as getPreview answers at once
 * from the cache, records the file's folder in the directory table and wakes the worker, which
 * walks the recorded folders and renders what is outdated. Stamps taken from a file's size and
 * time decide what is outdated. Both sides open the cache only while holding one shared mutex, for
 * short stretches between the slow steps. shutDown keeps that mutex for good, so a request after
 * it must return before touching the cache.
 */
#include "library/preview/PreviewBuilder.h"
#include "foundation/io/Fio.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "library/collection/Collection.h"
#include "library/preview/Trace.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "relief/pattern/CollectionItem.h"
#include "relief/pattern/Pattern.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSet>
#include <climits>
#include <sys/stat.h>

namespace library {

namespace {

// The first five name tables of the cache, the last two are columns those tables share.
const QString kItem = QStringLiteral("item");
const QString kCollection = QStringLiteral("collection");
const QString kBlacklist = QStringLiteral("blacklist");
const QString kWorkfile = QStringLiteral("workfile");
const QString kDirectory = QStringLiteral("directory");
const QString kPath = QStringLiteral("path");
// Holds a fileStamp in most tables, but the item's digest in collectionItem; isCurrent compares
// either kind.
const QString kModified = QStringLiteral("modified");

// The bundle's layout is private to the cache, but must read back across
// toolkit versions: one stream version, fixed here.
constexpr QDataStream::Version kBundleStreamVersion = QDataStream::Qt_6_0;

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An image that cannot be saved gives no bytes and so empty text, which decodeImage turns back
// into a null image.
QString encodePng(const QImage& image)
{
    return Database::binaryEncode(pngBytes(image));
}

} // namespace

// Size, seconds and nanoseconds in one text, for files and folders alike. The nanoseconds are
// padded to nine digits: 1234 bytes changed 5 ms after second 1700000000 give
// "1234:1700000000.005000000". A path that cannot be examined gives an empty stamp.
QString fileStamp(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2.%3")
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

// An empty stamp is never current, even against an empty stored value, so a vanished file or a
// missing row cannot pass as a match.
bool isCurrent(const QVariant& stored, const QString& stamp)
{
    return !stamp.isEmpty() && stored.toString() == stamp;
}

// ---------------------------------------------------------------- worker

WorkerThread::WorkerThread(const QString& cachePath, QMutex* lock, const QString& backgroundPath)
    : m_cachePath(cachePath), m_lock(lock)
{
    if (backgroundPath.isEmpty() || !m_background.load(backgroundPath)) {
        qDebug("Failed to load background image %s", qPrintable(backgroundPath));
        // Without the texture the previews are shaded on plain wood colour.
        m_background = QImage(64, 64, QImage::Format_RGB32);
        // Set before the conversion below, so rayTrace finds a non-null RGB32 texture whether or
        // not the file could be loaded.
        m_background.fill(QColor(152, 92, 58));
    }
    m_background = m_background.convertToFormat(QImage::Format_RGB32);
}

// Waits without limit, because a QThread object must not be destroyed while its thread runs.
WorkerThread::~WorkerThread()
{
    stop(ULONG_MAX);
}

// Asks the thread to end and waits up to msecs; true when it has ended or was never started. With
// 0 it only leaves the request. The flag is checked between files and between collection items, so
// a render under way is finished first.
bool WorkerThread::stop(unsigned long msecs)
{
    m_stop = true;
    {
        // run() tests its flags and starts to wait under this same mutex, so the wake cannot fall
        // between its test and its wait and get lost.
        QMutexLocker sleeping(&m_sleepLock);
        m_wake.wakeAll();
    }
    return !isRunning() || wait(msecs);
}

// The mutex stays locked even when this returns false, so every call must be paired with closeDB,
// whatever the result. Callers therefore put closeDB outside the if.
bool WorkerThread::openDB(PreviewDB& db)
{
    m_lock->lock();
    if (!db.openCache(m_cachePath)) {
        qDebug("Failed to open database %s", qPrintable(m_cachePath));
        return false;
    }
    return true;
}

void WorkerThread::closeDB(PreviewDB& db)
{
    db.closeDB();
    m_lock->unlock();
}

// Takes the cache mutex itself, and a QMutex is not recursive: calling this between openDB and
// closeDB would block forever.
void WorkerThread::setCurrentDirectory(const QString& folder)
{
    QMutexLocker locked(m_lock);
    m_currentDirectory = folder;
}

// True when a recorded folder that still exists has no scan time or has changed since its scan.
// Shared state is copied under the mutex, and the folders are examined after it is released, so
// slow disks do not hold up the other thread.
bool WorkerThread::checkForChanges()
{
    QVariantList folders;
    QString current;
    QMap<QString, QString> scanned;
    {
        PreviewDB db;
        if (openDB(db))
            folders = db.getValues(kDirectory, kPath);
        current = m_currentDirectory;
        scanned = m_scanTimes;
        closeDB(db);
    }
    for (const QVariant& v : folders) {
        const QString folder = v.toString();
        const QFileInfo fi(folder);
        if (!fi.exists() || !fi.isDir())
            continue;
        const auto at = scanned.constFind(folder);
        if (at != scanned.constEnd() && fileStamp(folder) == *at)
            continue;
        // The folder being read has no valid scan time yet. Counting it as changed would let each
        // preview request interrupt the pass at that folder and start it over.
        if (folder != current)
            return true;
    }
    return false;
}

// Called from the GUI side with the cache mutex free, since checkForChanges locks it. Nothing
// happens when no folder changed, so frequent preview requests do not disturb the worker.
void WorkerThread::requestRescan()
{
    if (!checkForChanges())
        return;
    {
        // Released at the end of this block, before the sleep mutex is taken: the two are never
        // held together, so their order cannot cause a deadlock.
        QMutexLocker locked(m_lock);
        m_rescanRequested = true;
    }
    QMutexLocker sleeping(&m_sleepLock);
    m_wake.wakeAll();
}

void WorkerThread::run()
{
    // Loading a project may want to ask or show progress: never from here.
    QelMessageBox::setSupressWidgetThread(QThread::currentThread());
    while (!m_stop) {
        if (!m_rescanRequested) {
            // The flags are tested again under the sleep mutex, as a request may have come in
            // since the test above. The two-second limit merely leads to another look at the
            // flags.
            QMutexLocker sleeping(&m_sleepLock);
            if (!m_rescanRequested && !m_stop)
                m_wake.wait(&m_sleepLock, 2000);
            continue;
        }
        runPass();
    }
}

// One walk over the recorded folders. Folders whose stamp equals their last scan time are skipped,
// so a pass that starts over after an interruption soon reaches the folder where it broke off.
void WorkerThread::runPass()
{
    // Cleared before the folder list is read: a request that arrives during the pass sets it again
    // and leads to another pass, instead of being wiped at the end.
    m_rescanRequested = false;
    PreviewDB db;
    QVariantList folders;
    if (openDB(db)) {
        folders = db.getValues(kDirectory, kPath);
        purgeMissing(db);
    }
    closeDB(db);
    const QStringList filters = QString::fromLatin1(PreviewBuilder::nameFilter).split(QLatin1Char(';'));
    for (const QVariant& v : folders) {
        const QString folder = v.toString();
        const QFileInfo fi(folder);
        if (!fi.exists() || !fi.isDir())
            continue;
        // Taken before the folder is read: a change while it is read makes
        // the next pass read it again.
        const QString folderStamp = fileStamp(folder);
        {
            QMutexLocker locked(m_lock);
            const auto at = m_scanTimes.constFind(folder);
            if (at != m_scanTimes.constEnd() && *at == folderStamp)
                continue;
        }
        setCurrentDirectory(folder);
        const QFileInfoList entries =
            QDir(folder).entryInfoList(filters, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        bool interrupted = false;
        for (const QFileInfo& entry : entries) {
            if (m_stop)
                return;
            // The jobs open and close the cache themselves, so the mutex must be free here.
            const Outcome o = PreviewBuilder::isCollection(entry.absoluteFilePath()) ? collectionJob(db, entry)
                                                                                     : fileJob(db, entry);
            if (o == Outcome::Interrupted) {
                interrupted = true;
                break;
            }
        }
        // A new request starts over from the first folder; this one keeps
        // no scan time, so it is looked at again.
        if (interrupted || m_rescanRequested)
            break;
        // Reached only when every entry was dealt with; a folder left early by a stop or an
        // interruption gets no scan time.
        QMutexLocker locked(m_lock);
        m_scanTimes.insert(folder, folderStamp);
    }
    // From here on a change in the last folder counts again in checkForChanges.
    setCurrentDirectory(QString());
}

// Needs the cache open and its mutex held by the caller. Drops the rows of files that no longer
// exist.
void WorkerThread::purgeMissing(PreviewDB& db)
{
    static const QStringList tables = {kItem, kCollection, QStringLiteral("collectionItem"),
                                       QStringLiteral("collectionIdToSequence"), kBlacklist};
    for (const QString& table : tables) {
        // A set, because collectionItem and collectionIdToSequence hold a row per item: a
        // collection of 50 items is looked up on disk once, not 50 times.
        QSet<QString> paths;
        for (const QVariant& v : db.getValues(table, kPath))
            paths << v.toString();
        for (const QString& path : std::as_const(paths))
            if (!QFileInfo::exists(path))
                db.deleteRecord(table, kPath, path);
    }
}

// Decides whether a preview must be made: true only when the stored stamp differs and the path is
// not blacklisted. The outdated row is removed at once. For a collection the sequence rows go too,
// but the collectionItem rows stay, so collectionJob can reuse the images of unchanged items.
bool WorkerThread::takeUp(PreviewDB& db, const QFileInfo& file, const QString& table, const QString& stamp)
{
    const QString path = file.absoluteFilePath();
    bool make = false;
    if (openDB(db)) {
        const bool current = isCurrent(db.getField(kPath, path, table, kModified), stamp);
        if (!current) {
            db.deleteRecord(table, kPath, path);
            if (table == kCollection)
                db.queryItem(QStringLiteral("DELETE FROM collectionIdToSequence WHERE path = ?"), {path});
        }
        if (!db.keyExists(kPath, path, kBlacklist)) {
            // The work file always names the last file taken up, so a crash
            // while making its preview blacklists it at the next start.
            db.queryItem(QStringLiteral("DELETE FROM workfile"));
            if (!db.insert(kWorkfile, {{kPath, path}, {kModified, stamp}}))
                qDebug("Failed to insert into workfile: %s", qPrintable(path));
            make = !current;
        }
    }
    closeDB(db);
    return make;
}

// Makes the preview of a single pattern or project file, once takeUp has found it outdated.
WorkerThread::Outcome WorkerThread::fileJob(PreviewDB& db, const QFileInfo& file)
{
    const QString path = file.absoluteFilePath();
    // The file's state before it is read: a save while the preview is made
    // leaves the preview outdated.
    const QString stamp = fileStamp(path);
    if (!takeUp(db, file, kItem, stamp))
        return Outcome::Done;
    // Rendered with the cache closed and the mutex free, so the GUI can read other previews
    // meanwhile.
    const QImage image = makePreview(path);
    if (openDB(db)) {
        if (!image.isNull()) {
            // The stamp stored is the one from before the render. A null image puts the file on
            // the blacklist instead, so it is not rendered again on each pass; the PreviewBuilder
            // constructor lifts that entry once the file has changed.
            if (!db.insert(kItem, {{kPath, path}, {kModified, stamp}, {QStringLiteral("image"), encodePng(image)}}))
                qDebug("error inserting into item table");
        } else if (!db.insert(kBlacklist, {{kPath, path}, {kModified, stamp}})) {
            qDebug("error inserting into blacklist table");
        }
    }
    closeDB(db);
    return m_rescanRequested ? Outcome::Interrupted : Outcome::Done;
}

// Brings the previews of a collection up to date item by item, then stores all thumbnails as one
// bundle. The collection's own row is written last, so a job broken off earlier leaves it outdated
// and is repeated, with finished items taken from the cache by their digest.
WorkerThread::Outcome WorkerThread::collectionJob(PreviewDB& db, const QFileInfo& file)
{
    const QString path = file.absoluteFilePath();
    const QString stamp = fileStamp(path);
    if (!takeUp(db, file, kCollection, stamp))
        return Outcome::Done;
    // Read only: the worker never changes a collection, and another
    // connection (the GUI's) may hold the file at the same time.
    CollectionRef collection(Collection::open(path, false, nullptr, true));
    if (!collection)
        return Outcome::Done;
    // The order of this list gives the sequence numbers, starting at 1.
    const QList<int> ids = collection->itemList();
    // Every identifier gets a place in the bundle (a null image where there
    // is no thumbnail), so the n-th image is the item of sequence n.
    QList<QImage> thumbs;
    int sequence = 1;
    bool interrupted = false;
    for (int id : ids) {
        if (m_stop)
            return Outcome::Interrupted;
        CollectionItem* item = collection->item(id);
        QImage thumb;
        if (item) {
            const QVariantList key{path, id};
            // Kept by what the item holds, not by its ID or date: an item
            // replaced under a reused ID, or changed twice in a second, is
            // another item.
            const QString digest = collection->itemDigest(id);
            QVariant stored;
            if (openDB(db))
                stored = db.queryItem(
                    QStringLiteral("SELECT modified FROM collectionItem WHERE path = ? AND id = ?"), key);
            closeDB(db);
            // An unchanged item costs one read of its small thumbnail; its detail is not loaded
            // and nothing is traced.
            if (isCurrent(stored, digest)) {
                if (openDB(db))
                    thumb = PreviewBuilder::decodeImage(
                        db.queryItem(QStringLiteral("SELECT thumbnail FROM collectionItem WHERE path = ? AND id = ?"),
                                     key)
                            .toString());
                closeDB(db);
            } else {
                // The old row goes before the new image is made, so an item whose preview fails
                // keeps no image of its former content.
                if (openDB(db))
                    db.queryItem(QStringLiteral("DELETE FROM collectionItem WHERE path = ? AND id = ?"), key);
                closeDB(db);
                item->itemLoadDetail();
                // Other kinds of item keep a null thumbnail, but still get their place and
                // sequence number.
                if (auto* pattern = dynamic_cast<Pattern*>(item)) {
                    const QImage preview = rayTrace(pattern->getPreview());
                    if (!preview.isNull()) {
                        // Stretched to a square, since the composite gives each item an equal
                        // cell; the preview stored beside it keeps its proportions.
                        thumb = preview.scaled(PreviewBuilder::thumbSize, PreviewBuilder::thumbSize,
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
                        const QString encodedPreview = encodePng(preview);
                        const QString encodedThumb = encodePng(thumb);
                        bool ok = false;
                        if (openDB(db))
                            ok = db.insert(QStringLiteral("collectionItem"),
                                           {{kPath, path},
                                            {kModified, digest},
                                            {QStringLiteral("id"), id},
                                            {QStringLiteral("image"), encodedPreview},
                                            {QStringLiteral("thumbnail"), encodedThumb}});
                        closeDB(db);
                        if (!ok)
                            qDebug("error inserting into collectionItem table");
                    }
                }
                // Detail is released before the next item, so a large collection does not hold the
                // detail of all its items in memory at once.
                item->itemUnloadDetail();
            }
        }
        thumbs << thumb;
        bool ok = false;
        if (openDB(db)) {
            // A job that was broken off may have left this row already; deleting first keeps one
            // row for each item.
            db.queryItem(QStringLiteral("DELETE FROM collectionIdToSequence WHERE path = ? AND id = ?"), {path, id});
            ok = db.insert(QStringLiteral("collectionIdToSequence"),
                           {{kPath, path}, {QStringLiteral("id"), id}, {QStringLiteral("seq"), sequence}});
        }
        closeDB(db);
        if (!ok)
            qDebug("error inserting into collectionIdToSequence table");
        ++sequence;
        // Tested after the item's rows are written, so each round completes at least one item even
        // when requests come in quickly.
        if (m_rescanRequested) {
            interrupted = true;
            break;
        }
    }
    // The collection is closed here, before the bundle is encoded and stored.
    collection.reset();
    if (interrupted)
        return Outcome::Interrupted;
    // Identifiers not reached (none unless stopped) keep the count honest.
    while (thumbs.size() < ids.size())
        thumbs << QImage();
    bool ok = false;
    if (openDB(db)) {
        // Items no longer in the collection lose their previews.
        for (const QVariant& v : db.getValues(kPath, path, QStringLiteral("collectionItem"), QStringLiteral("id")))
            if (!ids.contains(v.toInt()))
                db.queryItem(QStringLiteral("DELETE FROM collectionItem WHERE path = ? AND id = ?"), {path, v});
        // Makes the collection current under the stamp taken before it was read, so a save during
        // the job leads to a new run that redoes only the items whose digest changed.
        ok = db.insert(kCollection, {{kPath, path},
                                     {kModified, stamp},
                                     {QStringLiteral("thumbBundle"),
                                      Database::binaryEncode(PreviewBuilder::encodeBundle(thumbs))}});
    }
    closeDB(db);
    if (!ok)
        qDebug("error inserting into collection table");
    return Outcome::Done;
}

QImage WorkerThread::makePreview(const QString& path)
{
    const QFileInfo fi(path);
    const QString ext = fi.completeSuffix();
    if (ext == QLatin1String("mpc"))
        return genMpcPreview(fi);
    if (ext == QLatin1String("ptn"))
        return genPtnPreview(fi);
    qDebug("Not implemented yet! %s", qPrintable(ext));
    return QImage();
}

// A null image on failure, which fileJob turns into a blacklist entry.
QImage WorkerThread::genPtnPreview(const QFileInfo& file)
{
    Fio f;
    if (!f.open(file.absoluteFilePath(), Fio::Read))
        return QImage();
    Pattern pattern = Pattern::load(&f);
    if (!pattern.data) {
        qDebug("Not a valid pattern file: %s", qPrintable(file.absoluteFilePath()));
        return QImage();
    }
    return rayTrace(pattern.getPreview());
}

// Checks the file type in the header first, so a file of another type is turned down without
// decoding a whole board.
QImage WorkerThread::genMpcPreview(const QFileInfo& file)
{
    QFile in(file.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = in.readAll();
    {
        // The header is read through a buffer of its own, so decode below still gets the bytes
        // from the start.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        Fio f(&buffer, Fio::Read);
        Fio::Header header;
        if (!header.load(&f))
            return QImage();
        if (header.type() != Fio::FileProject) {
            qDebug("header type is %d, s.b. %d", int(header.type()), int(Fio::FileProject));
            return QImage();
        }
    }
    QString error;
    std::unique_ptr<Board> board = ProjectFile::decode(bytes, &error);
    if (!board)
        return QImage();
    board->render();
    // The render may leave work to background tasks: the preview is taken
    // once they are done.
    board->waitTasks();
    const QImage preview = board->getPreview(Face(0));
    // Frees the board before tracing, so the two do not take up memory together.
    board.reset();
    return rayTrace(preview);
}

// Shades a relief image over the wood texture and returns an image of the same size. A null relief
// gives a null image, so callers can pass on a failed preview untested.
QImage WorkerThread::rayTrace(const QImage& relief) const
{
    if (relief.isNull())
        return QImage();
    const QImage source = relief.convertToFormat(QImage::Format_RGB32);
    QImage output(source.size(), QImage::Format_ARGB32);
    // Pixels the trace does not write stay transparent.
    output.fill(Qt::transparent);
    const QImage background =
        m_background.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    preview::Trace trace(source, output, background, preview::Trace::defaultCamera(), preview::Trace::defaultSun(),
                         preview::Trace::defaultPixelSize, preview::Trace::defaultHeightScale);
    trace.doTrace(preview::Trace::defaultAmbient);
    for (int y = 0; y < output.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(y));
        for (int x = 0; x < output.width(); ++x) {
            const QRgb p = line[x];
            // Brightens by 30 percent with a ceiling at 255: 100 becomes 130, while 200 would give
            // 260 and becomes 255. Alpha is left as it is.
            const auto bright = [](int v) { return std::min(255, int(v * 1.3)); };
            line[x] = qRgba(bright(qRed(p)), bright(qGreen(p)), bright(qBlue(p)), qAlpha(p));
        }
    }
    return output;
}

// --------------------------------------------------------------- builder

PreviewBuilder* PreviewBuilder::s_pSelf = nullptr;

// Creates the builder on first use, which also starts the worker unless the generatePreviews
// setting is off. Without a worker the cached previews are still served, but none are made.
PreviewBuilder* PreviewBuilder::getInstance()
{
    if (!s_pSelf) {
        QelSettings settings;
        const bool generate = settings.readBoolEntry(QStringLiteral("generatePreviews"), true);
        QString background = QelSettings::texturePath(QStringLiteral("Mahogany_Natural.jpg"));
        if (background.isEmpty())
            background = QCoreApplication::applicationDirPath() + QStringLiteral("/woods1/Mahogany_Natural.jpg");
        // Never deleted: the worker may still run while the process ends.
        s_pSelf = new PreviewBuilder(QelSettings::libraryDir() + QStringLiteral("/previewCache"), generate,
                                     background);
    }
    return s_pSelf;
}

// Only swaps the pointer; the former builder is not deleted and stays with whoever holds it.
void PreviewBuilder::setInstance(PreviewBuilder* builder)
{
    s_pSelf = builder;
}

// Goes by the pointer rather than getInstance, so that ending the program does not create a
// builder and start a worker.
void PreviewBuilder::cleanup()
{
    if (s_pSelf)
        s_pSelf->shutDown();
}

bool PreviewBuilder::isThreadRunning()
{
    return getInstance()->worker() != nullptr;
}

bool PreviewBuilder::isCollection(const QString& path)
{
    return path.endsWith(QLatin1String(".mpn"));
}

PreviewBuilder::PreviewBuilder(const QString& cachePath, bool generate, const QString& backgroundPath)
    : m_cachePath(cachePath)
{
    // The mutex is not needed yet, because the worker that shares it is created further down. This
    // clean-up must stay ahead of the worker's start, which would overwrite the work file entry.
    if (m_db.openCache(m_cachePath)) {
        // Blacklisted files that changed since are tried again.
        for (const QVariant& v : m_db.getValues(kBlacklist, kPath)) {
            const QString path = v.toString();
            const QFileInfo fi(path);
            if (!fi.exists() || !isCurrent(m_db.getField(kPath, path, kBlacklist, kModified), fileStamp(path)))
                m_db.deleteRecord(kBlacklist, kPath, path);
        }
        // The last run ended while the worker was at this file.
        const QString crashed = m_db.queryItem(QStringLiteral("SELECT path FROM workfile")).toString();
        if (!crashed.isEmpty()) {
            const QVariant modified = m_db.getField(kPath, crashed, kWorkfile, kModified);
            // Deleted first so the path is listed once. The stamp comes from the work file, so the
            // file is tried again only after it has changed.
            m_db.deleteRecord(kBlacklist, kPath, crashed);
            m_db.insert(kBlacklist, {{kPath, crashed}, {kModified, modified}});
        }
        m_db.queryItem(QStringLiteral("DELETE FROM workfile"));
        m_db.closeDB();
    } else {
        qDebug("Failed to open database %s", qPrintable(m_cachePath));
    }
    if (generate) {
        qDebug("Starting Preview Generation");
        m_worker = std::make_unique<WorkerThread>(m_cachePath, &m_lock, backgroundPath);
        // Asked before the thread starts, so run() finds the request waiting and does not sleep
        // first. With no scan times yet, any recorded folder that exists counts as changed.
        m_worker->requestRescan();
        m_worker->start(QThread::LowPriority);
    }
}

// After shutDown this must run in the thread that called shutDown, since a QMutex has to be
// unlocked by the thread that locked it.
PreviewBuilder::~PreviewBuilder()
{
    if (m_worker) {
        // Leaves the stop request without waiting. It must come before the unlock below, so a
        // worker that then gets the cache finds the flag set and ends at its next check.
        m_worker->stop(0);
        // A worker waiting for the cache must get it to see the stop.
        if (m_shutDown) {
            m_shutDown = false;
            m_lock.unlock();
        }
        m_worker->stop(ULONG_MAX);
        m_worker.reset();
    }
    if (m_shutDown)
        m_lock.unlock();
}

// Closes the cache for the rest of the run by keeping its mutex locked. A second call would wait
// forever on that mutex, hence the early return.
void PreviewBuilder::shutDown()
{
    if (m_shutDown)
        return;
    // The worker is asked to end; one busy rendering a large file may not
    // in time, and then finds the cache locked for good.
    if (m_worker)
        m_worker->stop(3000);
    openDB();
    // Emptied so that the file the worker was at is not taken for a crash and blacklisted at the
    // next start.
    m_db.queryItem(QStringLiteral("DELETE FROM workfile"));
    // Closes the database alone; the member closeDB would also release the mutex.
    m_db.closeDB();
    m_shutDown = true;
}

// As with the worker's openDB, the mutex is held after a failure too, and closeDB must follow in
// either case.
bool PreviewBuilder::openDB()
{
    m_lock.lock();
    if (!m_db.openCache(m_cachePath)) {
        qDebug("Failed to open database %s", qPrintable(m_cachePath));
        return false;
    }
    return true;
}

void PreviewBuilder::closeDB()
{
    m_db.closeDB();
    m_lock.unlock();
}

// Empty or malformed text gives a null image, so a missing cache entry needs no test by the
// caller.
QImage PreviewBuilder::decodeImage(const QString& encoded)
{
    if (encoded.isEmpty())
        return QImage();
    QImage image;
    image.loadFromData(Database::binaryDecode(encoded));
    return image;
}

// Reads back what encodeBundle wrote. Damaged or cut-off data gives an empty list rather than some
// of the images, as a partial list would show a wrong item count. With 12 bytes, for instance, 8
// follow the count, so a count above 2 is refused.
QList<QImage> PreviewBuilder::decodeBundle(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(kBundleStreamVersion);
    qint32 count = 0;
    in >> count;
    QList<QImage> out;
    // Each image takes at least four bytes: a count beyond that is no bundle.
    if (in.status() != QDataStream::Ok || count < 0 || count > (bytes.size() - 4) / 4)
        return out;
    for (qint32 i = 0; i < count; ++i) {
        QImage image;
        in >> image;
        if (in.status() != QDataStream::Ok)
            return {};
        out << image;
    }
    return out;
}

// Writes the count, then the images in order. A null image is written as well, which keeps the
// later ones at their sequence numbers.
QByteArray PreviewBuilder::encodeBundle(const QList<QImage>& images)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kBundleStreamVersion);
    out << qint32(images.size());
    for (const QImage& image : images)
        out << image;
    return bytes;
}

// Never waits for a render: a null image means there is no current preview yet, and the caller has
// to ask again later. The request itself records the folder and wakes the worker.
QImage PreviewBuilder::getPreview(const QString& path)
{
    if (m_shutDown)
        return QImage();
    QString encoded;
    const QFileInfo fi(path);
    if (fi.exists()) {
        if (openDB() && isCurrent(m_db.getField(kPath, path, kItem, kModified), fileStamp(path)))
            encoded = m_db.getField(kPath, path, kItem, QStringLiteral("image")).toString();
        closeDB();
        // Comes after closeDB, because addDirectory locks the same mutex.
        addDirectory(fi.absolutePath());
    }
    requestRescan();
    return decodeImage(encoded);
}

// Returns the number of items and one image with their thumbnails in a grid. The count includes
// items without a thumbnail; 0 with a null image means there is no current bundle.
QPair<int, QImage> PreviewBuilder::getCompositePreview(const QString& path, const QSize& viewSize, int allowance)
{
    if (m_shutDown)
        return {0, QImage()};
    int count = 0;
    QImage composite;
    const QFileInfo fi(path);
    if (fi.exists()) {
        QString encoded;
        if (openDB() && isCurrent(m_db.getField(kPath, path, kCollection, kModified), fileStamp(path)))
            encoded = m_db.getField(kPath, path, kCollection, QStringLiteral("thumbBundle")).toString();
        closeDB();
        const QList<QImage> thumbs = decodeBundle(Database::binaryDecode(encoded));
        count = int(thumbs.size());
        if (count > 0) {
            const QSize size = compositeSize(viewSize, allowance, count);
            composite = QImage(size, QImage::Format_RGB32);
            composite.fill(Qt::black);
            QPainter painter(&composite);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (int s = 1; s <= count; ++s) {
                // Sequence numbers start at 1, list positions at 0. A null thumbnail leaves its
                // cell black.
                const QImage& t = thumbs[s - 1];
                if (t.isNull())
                    continue;
                // Dropping the alpha channel draws each thumbnail as a solid square.
                const QImage opaque = t.convertToFormat(QImage::Format_RGB32);
                painter.drawImage(seqToPos(size, s), opaque, QRect(0, 0, thumbSize, thumbSize));
            }
        }
        addDirectory(fi.absolutePath());
    }
    requestRescan();
    return {count, composite};
}

// The larger image of one grid cell, found in two steps: from sequence to item ID, then from ID to
// image. A sequence without an item gives a null image. Images are only ever shrunk: 400 by 200 in
// a limit of 100 by 100 becomes 100 by 50, while a smaller one is returned as it is.
QImage PreviewBuilder::getCompositeSubImage(const QString& path, int sequence, const QSize& maxSize)
{
    if (m_shutDown)
        return QImage();
    QString encoded;
    if (openDB()) {
        const QVariant id = m_db.queryItem(
            QStringLiteral("SELECT id FROM collectionIdToSequence WHERE path = ? AND seq = ?"), {path, sequence});
        if (id.isValid())
            encoded = m_db.queryItem(QStringLiteral("SELECT image FROM collectionItem WHERE path = ? AND id = ?"),
                                     {path, id})
                          .toString();
    }
    closeDB();
    QImage image = decodeImage(encoded);
    if (!image.isNull() && (image.width() > maxSize.width() || image.height() > maxSize.height()))
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Each folder is recorded once. Call it with the mutex free.
void PreviewBuilder::addDirectory(const QString& folder)
{
    if (m_shutDown)
        return;
    if (openDB() && !m_db.keyExists(kPath, folder, kDirectory) && !m_db.insert(kDirectory, {{kPath, folder}}))
        qDebug("Failed to insert into database %s", qPrintable(m_cachePath));
    closeDB();
}

void PreviewBuilder::requestRescan()
{
    if (m_worker && !m_shutDown)
        m_worker->requestRescan();
}

// Picks as many columns as the view's width holds, at least one, and rounds the rows up: 7 items
// in 3 columns need (7 + 2) / 3 = 3 rows. If that is too high for the view, the columns are worked
// out again with the width less the allowance.
QSize PreviewBuilder::compositeSize(const QSize& viewSize, int allowance, int count)
{
    int columns = std::max(1, viewSize.width() / cell);
    const int height = (count + columns - 1) / columns * cell;
    if (viewSize.height() >= height)
        return QSize(columns * cell, height);
    // A vertical scroll bar will take room.
    columns = std::max(1, (viewSize.width() - allowance) / cell);
    return QSize(columns * cell, (count + columns - 1) / columns * cell);
}

// Top left corner of a thumbnail, the inverse of posToSeq. In 3 columns, sequence 5 has index 4,
// so column 4 % 3 = 1 and row 4 / 3 = 1, both counted from 0.
QPoint PreviewBuilder::seqToPos(const QSize& composite, int sequence)
{
    const int columns = std::max(1, composite.width() / cell);
    return QPoint((sequence - 1) % columns * cell + thumbInset, (sequence - 1) / columns * cell + thumbInset);
}

// Sequence number of the cell at a point, or 0 for a negative coordinate or an image smaller than
// one cell. Points beyond the right or bottom edge count for the last column or row. The result
// can exceed the item count: 7 items in 3 columns leave cells 8 and 9 empty, yet these return 8
// and 9.
int PreviewBuilder::posToSeq(const QSize& composite, const QPoint& point)
{
    const int columns = composite.width() / cell;
    const int rows = composite.height() / cell;
    if (columns <= 0 || rows <= 0 || point.x() < 0 || point.y() < 0)
        return 0;
    const int column = std::min(point.x() / cell, columns - 1);
    const int row = std::min(point.y() / cell, rows - 1);
    return row * columns + column + 1;
}

} // namespace library
