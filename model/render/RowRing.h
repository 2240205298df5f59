#pragma once
// The rows of a region kept on a ring of a few rows, as the bit passes keep
// what they read and write around the row they are at: region row r lives
// in ring row r % rows, its cells from slot(r) on, stride cells apart from
// the next ring row's. Several arrays may share one ring (each of rows x
// stride cells); the ring only says where a row lies.
#include <cstddef>

class RowRing
{
public:
    RowRing() = default;
    RowRing(int rows, size_t stride) : m_rows(rows), m_stride(stride) {}

    int rows() const { return m_rows; }
    size_t stride() const { return m_stride; }
    // Cells of an array holding the whole ring.
    size_t cells() const { return size_t(m_rows) * m_stride; }
    // The ring row of region row r (r >= 0).
    int ringRow(int r) const { return r % m_rows; }
    // Where region row r's first cell lies in an array of the ring.
    size_t slot(int r) const { return size_t(r % m_rows) * m_stride; }
    // Where ring row i's first cell lies.
    size_t slotOfRingRow(int i) const { return size_t(i) * m_stride; }

private:
    int m_rows = 1;
    size_t m_stride = 0;
};
