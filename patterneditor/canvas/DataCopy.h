#pragma once
// Compact undo records of raw sample buffers. begin() copies the whole
// buffer; end() keeps only the smallest rectangle that changed, as the
// exclusive-or of the old and new bytes, compressed with qCompress. Applying
// the delta toggles a buffer between the two states, so the one operation
// serves undo and redo.
#include <QByteArray>
#include <QRect>
#include <memory>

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

    bool snapshotting() const { return bool(m_snapshot); }
    int elementSize() const { return m_elementSize; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const QRect& changed() const { return m_changed; }
    const QByteArray& delta() const { return m_delta; }

private:
    void init();
    size_t byteCount() const;

    const unsigned char* m_source = nullptr;
    std::unique_ptr<unsigned char[]> m_snapshot;
    int m_elementSize = 0;
    int m_width = 0;
    int m_height = 0;
    QRect m_changed{0, 0, 0, 0};
    QByteArray m_delta;
};
