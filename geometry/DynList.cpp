/*
 * Keeps a list of pointers in a reference-counted block that copies share until one of them has to
 * write to it. Assignment only raises the block's count. The inline append and take call in here
 * when their short paths do not apply, and makeData() then gives the list a block of its own
 * before a slot is written. Each list carries its own item count, so a slot past one list's end
 * may still be in use by another.
 */
#include "geometry/DynList.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const int kGrowth = 32;

void** allocItems(int capacity)
{
    void** items = static_cast<void**>(std::malloc(sizeof(void*) * size_t(capacity)));
    if (!items)
        throw std::bad_alloc();
    return items;
}

} // namespace

DynListBase::~DynListBase()
{
    // The typed list has already deleted its owned items; here only the
    // block is let go.
    m_count = 0;
    // deleteItem() is pure virtual by this stage of destruction, so the count has to be 0 before
    // the delete loop in derefData() is reached.
    derefData();
}

DynListBase& DynListBase::operator=(const DynListBase& other)
{
    if (&other == this)
        return *this;
    Data* shared = other.m_data;
    if (shared)
        ++shared->refCount;  // before letting go: both may share one block
    int count = other.m_count;
    bool unordered = other.m_unordered;
    derefData();
    m_data = shared;
    m_count = count;
    m_unordered = unordered;
    m_autoDelete = false;
    return *this;
}

void DynListBase::derefData()
{
    if (!m_data)
        return;
    // Items go only with the last holder, and only if that list has auto-delete on; otherwise just
    // the block is freed.
    if (--m_data->refCount <= 0) {
        if (m_autoDelete)
            for (int i = 0; i < m_count; ++i)
                if (m_data->items[i])
                    deleteItem(m_data->items[i]);
        std::free(m_data->items);
        std::free(m_data);
    }
    m_data = nullptr;
}

void DynListBase::makeData()
{
    Data* old = m_data;
    auto* d = static_cast<Data*>(std::malloc(sizeof(Data)));
    if (!d)
        throw std::bad_alloc();
    d->refCount = 1;
    // The two spare slots let the append that asked for this block go in without growing it.
    d->capacity = m_count + 2;
    d->items = allocItems(d->capacity);
    if (old && m_count)
        std::memcpy(d->items, old->items, sizeof(void*) * size_t(m_count));
    // The old block stays alive through its other holders while copying;
    // letting go of it afterwards must not delete the items we now hold.
    if (old && --old->refCount <= 0) {
        std::free(old->items);
        std::free(old);
    }
    m_data = d;
}

int DynListBase::capacity() const
{
    return m_data ? m_data->capacity : 0;
}

bool DynListBase::isShared() const
{
    return m_data && m_data->refCount > 1;
}

int DynListBase::lookup(const void* p) const
{
    if (!m_data)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_data->items[i] == p)
            return i;
    return -1;
}

int DynListBase::appendSlow(void* p)
{
    // This must precede the write: if one list sees 3 items and a sharer has taken its last, the
    // sharer's append would overwrite the first list's slot 2.
    if (!m_data || m_data->refCount > 1)
        makeData();
    if (m_count >= m_data->capacity) {
        int capacity = m_data->capacity + kGrowth;
        void** items = static_cast<void**>(std::realloc(m_data->items, sizeof(void*) * size_t(capacity)));
        if (!items)
            throw std::bad_alloc();
        m_data->items = items;
        m_data->capacity = capacity;
    }
    m_data->items[m_count++] = p;
    return m_count;
}

void* DynListBase::takeSlow(int i)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    void* p = m_data->items[i];
    if (i == m_count - 1) {
        // The last item: only the count changes, even on a shared block.
        --m_count;
        return p;
    }
    if (m_data->refCount > 1)
        makeData();
    // With 5 items and i = 1 the count is now 4: unordered puts slot 4 into slot 1, ordered shifts
    // slots 2 to 4 down by one.
    --m_count;
    if (m_unordered)
        m_data->items[i] = m_data->items[m_count];
    else
        std::memmove(m_data->items + i, m_data->items + i + 1, sizeof(void*) * size_t(m_count - i));
    return p;
}

bool DynListBase::remove(int i)
{
    if (i < 0 || i >= m_count)
        return false;
    void* p = take(i);
    if (m_autoDelete && p)
        deleteItem(p);
    return true;
}

void DynListBase::clearOwned()
{
    if (m_data)
        for (int i = 0; i < m_count; ++i)
            if (m_data->items[i])
                deleteItem(m_data->items[i]);
    m_count = 0;
}
