#include "patterneditor/canvas/DataCopy.h"

#include <algorithm>
#include <cstring>

namespace {
const QRect emptyRect(QPoint(0, 0), QPoint(-1, -1));
}

DataCopy::DataCopy()
{
    init();
}

DataCopy::DataCopy(const void* source, int elementSize, int width, int height)
{
    init();
    begin(source, elementSize, width, height);
}

DataCopy::~DataCopy() = default;

void DataCopy::init()
{
    m_source = nullptr;
    m_snapshot.reset();
    m_elementSize = m_width = m_height = 0;
    m_changed = emptyRect;
}

size_t DataCopy::byteCount() const
{
    return size_t(std::max(0, m_elementSize)) * size_t(std::max(0, m_width)) *
           size_t(std::max(0, m_height));
}

void DataCopy::begin(const void* source, int elementSize, int width, int height)
{
    m_source = static_cast<const unsigned char*>(source);
    m_elementSize = elementSize;
    m_width = width;
    m_height = height;
    m_delta.clear();
    m_changed = emptyRect;
    const size_t n = byteCount();
    m_snapshot.reset(new unsigned char[n ? n : 1]);
    if (n && m_source)
        std::memcpy(m_snapshot.get(), m_source, n);
}

void DataCopy::revert(void* dest) const
{
    if (m_snapshot && dest)
        std::memcpy(dest, m_snapshot.get(), byteCount());
}

void DataCopy::end()
{
    if (!m_snapshot)
        return;
    // The bounding box of the differing samples: equal rows are skipped
    // whole, a differing row is searched from both ends.
    QRect r = emptyRect;
    bool found = false;
    const size_t rowBytes = size_t(m_elementSize) * size_t(std::max(0, m_width));
    if (m_source && rowBytes) {
        for (int y = 0; y < m_height; ++y) {
            const unsigned char* old = m_snapshot.get() + size_t(y) * rowBytes;
            const unsigned char* now = m_source + size_t(y) * rowBytes;
            if (std::memcmp(old, now, rowBytes) == 0)
                continue;
            size_t first = 0, last = rowBytes - 1;
            while (old[first] == now[first])
                ++first;
            while (old[last] == now[last])
                --last;
            const int x0 = int(first / size_t(m_elementSize));
            const int x1 = int(last / size_t(m_elementSize));
            if (!found) {
                r = QRect(QPoint(x0, y), QPoint(x1, y));
                found = true;
            } else {
                r.setLeft(std::min(r.left(), x0));
                r.setRight(std::max(r.right(), x1));
                r.setBottom(y);
            }
        }
    }
    end(r);
}

void DataCopy::end(const QRect& changed)
{
    if (!m_snapshot)
        return;
    // A rectangle reaching outside the buffer is cut to it.
    const QRect inside = changed.normalized() == changed
                             ? changed & QRect(0, 0, m_width, m_height)
                             : QRect();
    m_changed = inside.isEmpty() ? emptyRect : inside;
    m_delta.clear();
    if (!m_changed.isEmpty() && m_source) {
        const QRect& changed = m_changed;
        // The exclusive-or bytes are packed over the start of the snapshot:
        // the write position never passes the read position.
        unsigned char* snap = m_snapshot.get();
        size_t out = 0;
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            const size_t from = size_t(m_elementSize) * (size_t(y) * m_width + changed.left());
            const size_t to = size_t(m_elementSize) * (size_t(y) * m_width + changed.right() + 1);
            for (size_t i = from; i < to; ++i)
                snap[out++] = snap[i] ^ m_source[i];
        }
        m_delta = qCompress(snap, qsizetype(out));
    }
    m_snapshot.reset();
}

bool DataCopy::apply(void* dest) const
{
    if (m_delta.isEmpty() || !dest || m_changed.isEmpty())
        return false;
    const QByteArray bytes = qUncompress(m_delta);
    const size_t rowBytes = size_t(m_elementSize) * size_t(m_changed.width());
    if (bytes.isEmpty() || size_t(bytes.size()) != rowBytes * size_t(m_changed.height()))
        return false;
    auto* d = static_cast<unsigned char*>(dest);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int y = m_changed.top(); y <= m_changed.bottom(); ++y) {
        unsigned char* row = d + size_t(m_elementSize) * (size_t(y) * m_width + m_changed.left());
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] ^= *in++;
    }
    return true;
}
