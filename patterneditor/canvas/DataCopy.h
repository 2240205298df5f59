#pragma once
// Compact undo records of raw sample buffers. begin() copies the whole
// buffer; end() keeps only the smallest rectangle that changed, as the
// exclusive-or of the old and new bytes, compressed with qCompress. Applying
// the delta toggles a buffer between the two states, so the one operation
// serves undo and redo.
#include <QByteArray>
#include <QRect>
#include <memory>
#include <vector>

class DataCopy
{
public:
    DataCopy();
    DataCopy(const void* source, int elementSize, int width, int height);
    ~DataCopy();
    DataCopy(const DataCopy&) = delete;
    DataCopy& operator=(const DataCopy&) = delete;

    // Remembers the buffer and its shape, empties the delta and snapshots
    // elementSize * width * height bytes.
    void begin(const void* source, int elementSize, int width, int height);
    // Starts a snapshot that copies only the tiles that touch() names before
    // they are written, so an edit of a small area of a large buffer costs
    // that area, not the buffer. end(), revert() and the delta behave as
    // after begin().
    void beginTouched(const void* source, int elementSize, int width, int height);
    // Saves the tiles of rect (clipped to the buffer) not saved yet; call it
    // before writing there. Does nothing outside a touched snapshot.
    void touch(const QRect& rect);
    // Copies the whole snapshot back (undoes a preview before end()).
    void revert(void* dest) const;
    // Finds the changed rectangle and keeps its delta; without a snapshot it
    // does nothing.
    void end();
    // Keeps the delta of the given rectangle (inclusive) and frees the
    // snapshot; without a snapshot it does nothing.
    void end(const QRect& changed);
    // Exclusive-ors the delta into dest. False when there is no delta or it
    // does not decompress to the rectangle's size (dest is then untouched).
    bool apply(void* dest) const;
    // The bytes of rect (inside the buffer) as they were when the snapshot
    // began, row after row; during a touched snapshot or after begin().
    void original(const QRect& rect, void* out) const;
    // Whether the delta is packed as word runs (touched snapshots of 16-bit
    // buffers) rather than compressed with qCompress.
    bool packedAsRuns() const { return m_runs; }

    bool snapshotting() const { return bool(m_snapshot) || m_touched; }
    int elementSize() const { return m_elementSize; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const QRect& changed() const { return m_changed; }
    const QByteArray& delta() const { return m_delta; }

private:
    void init();
    size_t byteCount() const;
    // The touched snapshot: tiles of Tile x Tile elements, saved on demand.
    static constexpr int Tile = 64;
    // Touched snapshots belong to interactive edits, where zlib would cost
    // more than the edit itself (and undo would inflate at a fraction of
    // memory speed). Their delta is packed as runs of 16-bit words instead:
    // unchanged runs, runs of one repeated word and literal runs, which pack
    // and apply at memory speed and keep a wand's or a dab's delta small.
    bool m_runs = false;
    bool applyRuns(unsigned char* dest) const;
    int tilesAcross() const { return (m_width + Tile - 1) / Tile; }
    QRect tileRect(int index) const;
    // f(saved row, its byte offset in the buffer, its bytes, tile left,
    // row y) for every row of every saved tile.
    template <class F>
    void forSavedRows(F&& f) const;
    QRect touchedChanges() const;
    void packTouched(unsigned char* out) const;
    void endTouched(const QRect& changed);
    // Keeps changed (cut to the buffer) as the changed rectangle and empties
    // the delta.
    void takeChanged(const QRect& changed);

    bool m_touched = false;
    std::vector<std::unique_ptr<unsigned char[]>> m_tiles;

    const unsigned char* m_source = nullptr;
    std::unique_ptr<unsigned char[]> m_snapshot;
    int m_elementSize = 0;
    int m_width = 0;
    int m_height = 0;
    QRect m_changed{0, 0, 0, 0};
    QByteArray m_delta;
};
