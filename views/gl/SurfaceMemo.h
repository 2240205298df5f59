#pragma once
// What the surfaces of a frame were drawn from, so that a view can put the
// finished surfaces of the last frame back (GlApi::keepFrame and
// restoreFrame) instead of sending every triangle again while only the
// lines over them change, as they do while a point is dragged. The key
// holds the values themselves (matrices, sizes, the height samples), not a
// hash of them: equal keys mean the same picture.
#include <QByteArray>
#include <cstddef>
#include <type_traits>

class SurfaceMemo
{
public:
    // Starts the key of the frame about to be drawn.
    void begin() { m_next.clear(); }
    void add(const void* bytes, std::size_t count)
    {
        m_next.append(static_cast<const char*>(bytes), qsizetype(count));
    }
    template<class T>
    void add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        add(&value, sizeof value);
    }
    const QByteArray& key() const { return m_next; }
    // The surfaces kept are those of the key just built.
    bool matches() const { return m_valid && m_enabled && m_next == m_kept; }
    // The kept surfaces now belong to the key just built.
    void keep()
    {
        m_kept = m_next;
        m_valid = true;
    }
    void forget()
    {
        m_valid = false;
        m_kept.clear();
    }

    // Off: every frame draws its surfaces (to compare the two ways).
    void setEnabled(bool on)
    {
        m_enabled = on;
        if (!on)
            forget();
    }
    bool enabled() const { return m_enabled; }
    // Frames whose surfaces were put back rather than drawn.
    int reused() const { return m_reused; }
    void countReuse() { ++m_reused; }

private:
    QByteArray m_next;
    QByteArray m_kept;
    bool m_valid = false;
    bool m_enabled = true;
    int m_reused = 0;
};
