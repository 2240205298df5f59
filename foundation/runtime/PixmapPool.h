#pragma once
// A fixed pool of screen pixmaps lent to the rows of the library's list
// views. A cleanup thread takes back the least recently used ones once a
// second when fewer than half are free, so that a list of thousands of
// thumbnails never holds more pixmaps than the pool.
//
// Pixmaps belong to the GUI thread: the pool is created there, and
// borrowers draw into their pixmaps there. The cleanup thread only relinks
// slots and tells owners to forget a pixmap. It does so without the pool's
// lock: the slot is marked as being reclaimed under the lock, the lock is
// released, the owner is told (the owner takes its own lock), the lock is
// taken again and the slot joins the free queue. Borrowers call into the
// pool while holding their own lock, so the two locks are never waited for
// in opposite orders; a slot is lent again only after its old owner was told.
// Because the owner is told without the pool's lock, a borrower that goes
// away calls forgetBorrower (without its own lock held) so that it is not
// called back after it has been destroyed.
#include <QPixmap>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// What a borrower (a list item) offers the pool.
class PixmapBorrower
{
public:
    virtual ~PixmapBorrower() = default;
    // The pool has taken the pixmap back: forget it without freeing it, and
    // borrow again on the next use. Called on the cleanup thread.
    virtual void clearCachedPixmap(const QPixmap* pixmap) const = 0;
};

class PixmapManager
{
public:
    static constexpr int PoolSize = 1000;
    static constexpr int FreeTarget = 500;  // cleanup stops once this many are free

    // Seconds since 1970-01-01 UTC; replaceable for tests.
    typedef unsigned int (*Clock)();

    // The process's pool, created on first use (on the GUI thread), with
    // its cleanup thread running every second.
    static PixmapManager* getInstance();
    // Lends a pixmap to owner; null when none is free. The borrower draws
    // into it and stamps it right away.
    static QPixmap* getPixmapFromPool(const PixmapBorrower* owner);
    // Marks a lent pixmap as used now; other pointers are ignored.
    static void updateTimeStamp(const QPixmap* pixmap);
    // Gives a lent pixmap back; other pointers are ignored.
    static void freePixmap(const QPixmap* pixmap);
    // A borrower is going away: see forgetOwner. Nothing when no pool exists.
    static void forgetBorrower(const PixmapBorrower* owner);

    // A pool of its own, created on the GUI thread. With intervalMs above 0
    // a cleanup thread runs a pass every intervalMs.
    explicit PixmapManager(Clock clock = nullptr, int intervalMs = 1000);
    ~PixmapManager();

    // Stops the cleanup thread and waits for it to leave.
    void stopCleanup();

    PixmapManager(const PixmapManager&) = delete;
    PixmapManager& operator=(const PixmapManager&) = delete;

    QPixmap* borrowPixmap(const PixmapBorrower* owner);
    void stampPixmap(const QPixmap* pixmap);
    void returnPixmap(const QPixmap* pixmap);
    // Gives back every pixmap still lent to owner and returns once no cleanup
    // pass is telling owner about a pixmap, so that owner may be destroyed
    // afterwards. The caller must not hold the lock that owner's
    // clearCachedPixmap takes: that call may be what this waits for.
    void forgetOwner(const PixmapBorrower* owner);

    // One cleanup pass at the given time: reclaims the least recently used
    // slots until FreeTarget are free, never one stamped at `now`, telling
    // each owner. Returns the number reclaimed. Passes run one at a time.
    int cleanupPass(unsigned int now);

    int pixmapIndex(const QPixmap* pixmap) const;
    int freeCount() const;
    const PixmapBorrower* ownerOf(const QPixmap* pixmap) const;
    unsigned int now() const;

    struct PoolItem
    {
        enum State { Free, Lent, Reclaiming };
        QPixmap* pixmap = nullptr;
        const PixmapBorrower* owner = nullptr;
        unsigned int timeStamp = 0;
        PoolItem* prev = nullptr;  // use list, least recently used first
        PoolItem* next = nullptr;
        State state = Free;
    };

private:
    // A standard thread rather than the toolkit's, so that stopping it is a
    // join the race detector can see.
    class PixmapCleanupThread
    {
    public:
        PixmapCleanupThread(PixmapManager* pool, int intervalMs);
        ~PixmapCleanupThread();
        void stop();

    private:
        void run();

        PixmapManager* m_pool;
        int m_interval;
        std::mutex m_mutex;
        std::condition_variable m_cond;
        bool m_stop = false;
        std::thread m_thread;
    };

    PoolItem* slotOf(const QPixmap* pixmap) const;
    void unlink(PoolItem* slot);
    void linkAtTail(PoolItem* slot);

    std::unique_ptr<QPixmap[]> m_pixmaps;
    std::unique_ptr<PoolItem[]> m_slots;
    std::deque<PoolItem*> m_free;
    PoolItem m_head, m_tail;
    mutable std::mutex m_mutex;
    std::condition_variable m_toldCond;         // signalled when an owner was told
    const PixmapBorrower* m_telling = nullptr;  // the owner a pass is telling now
    std::mutex m_passMutex;                     // taken before m_mutex, never inside it
    Clock m_clock;
    std::unique_ptr<PixmapCleanupThread> m_thread;

    static std::atomic<PixmapManager*> _pInstance;
};
