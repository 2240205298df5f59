#pragma once
// A small list of pointers whose array is shared between copies and copied
// only when a holder changes it. The count belongs to each list, not to the
// shared block, so two lists sharing a block may see different lengths of it.
// A list may own its items (auto-delete) and may remove from the middle by
// moving the last item into the gap (unordered). Copies never own items.
// Used on the GUI thread only.

class DynListBase
{
public:
    DynListBase() = default;
    DynListBase(const DynListBase&) = delete;
    virtual ~DynListBase();

    // Shares the other list's block and takes its count and its unordered
    // flag; the copy never owns the items.
    DynListBase& operator=(const DynListBase& other);

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Index of the first of this list's items that is p, or -1.
    int lookup(const void* p) const;
    // Appends p; returns the new count.
    int append(void* p)
    {
        // The common case inline: a block of our own with room left.
        if (m_data && m_data->refCount == 1 && m_count < m_data->capacity) {
            m_data->items[m_count] = p;
            return ++m_count;
        }
        return appendSlow(p);
    }
    // Removes item i without deleting it; null when i is out of range.
    void* take(int i)
    {
        if (i == m_count - 1 && i >= 0) {
            // The last item: only the count changes, even on a shared block.
            --m_count;
            return m_data->items[i];
        }
        if (m_unordered && i >= 0 && i < m_count && m_data->refCount == 1) {
            void* p = m_data->items[i];
            m_data->items[i] = m_data->items[--m_count];
            return p;
        }
        return takeSlow(i);
    }
    // take(i), deleting the item when the list owns its items; false when i
    // is out of range.
    bool remove(int i);
    bool remove(const void* p) { return remove(lookup(p)); }
    // Empties the list (deleting owned items); the block is kept.
    void clear()
    {
        if (m_autoDelete)
            clearOwned();
        m_count = 0;
    }

    bool autoDelete() const { return m_autoDelete; }
    void setAutoDelete(bool on) { m_autoDelete = on; }
    bool unordered() const { return m_unordered; }
    void setUnordered(bool on) { m_unordered = on; }

    // The slots of the block, and whether another list shares it.
    int capacity() const;
    bool isShared() const;
    bool sharesDataWith(const DynListBase& other) const { return m_data && m_data == other.m_data; }

protected:
    struct Data
    {
        int refCount;
        void** items;
        int capacity;
    };

    void* itemAt(int i) const { return m_data->items[i]; }
    virtual void deleteItem(void* p) = 0;
    // Lets go of the block, deleting owned items with its last holder.
    void derefData();

private:
    void makeData();
    int appendSlow(void* p);
    void clearOwned();
    void* takeSlow(int i);

    Data* m_data = nullptr;
    int m_count = 0;
    bool m_autoDelete = false;
    bool m_unordered = false;
};

template <typename T>
class DynList : public DynListBase
{
public:
    DynList() = default;
    DynList(const DynList& other) : DynListBase() { DynListBase::operator=(other); }
    DynList& operator=(const DynList& other)
    {
        DynListBase::operator=(other);
        return *this;
    }
    ~DynList() override
    {
        clear();
        derefData();
    }

    T* at(int i) const { return static_cast<T*>(itemAt(i)); }
    T* operator[](int i) const { return at(i); }
    int append(T* p) { return DynListBase::append(p); }
    T* take(int i) { return static_cast<T*>(DynListBase::take(i)); }
    bool remove(int i) { return DynListBase::remove(i); }
    bool remove(const T* p) { return DynListBase::remove(static_cast<const void*>(p)); }
    int lookup(const T* p) const { return DynListBase::lookup(p); }

protected:
    // The item's own way of going away; a type whose items go back to a pool
    // specialises this. The list is made where the item's type is whole: a
    // delete through a mere declaration would skip its destructor.
    void deleteItem(void* p) override
    {
        static_assert(sizeof(T) > 0, "DynList<T> is made where T is only declared: include T's header");
        delete static_cast<T*>(p);
    }
};
