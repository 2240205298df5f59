#pragma once
// Counted pointers through which carvings, dialogs and undo records share
// generated surfaces and a few byte arrays. The counts live in one
// process-wide map keyed by the object's address, so pointers of different
// static types to one object (a base and a derived kind) share one count and
// a cast pointer shares the count of the pointer it came from. All types that
// share an object must see it at the same address (single inheritance).
//
// The map is guarded by a lock: the GUI thread and the preview builder
// thread both copy and drop pointers. A single pointer object is not meant
// to be shared between threads without a lock of its own.
#include <cstddef>
#include <type_traits>

class QelPtrHelper
{
public:
    // Adds one reference to p (nothing for null).
    static void addRef(const void* p);
    // Drops one reference; false when it was the last one, and the caller
    // must delete the object. True for null.
    static bool removeRef(const void* p);
    // The references to p; 0 when it is not held.
    static unsigned int count(const void* p);
    // The number of objects held.
    static int size();
};

template <typename T>
class QelPtrToConst
{
public:
    typedef void (*Deleter)(const T*);

    QelPtrToConst() = default;
    QelPtrToConst(const QelPtrToConst& other) { *this = other; }
    ~QelPtrToConst() { removeRef(); }

    QelPtrToConst& operator=(const QelPtrToConst& other)
    {
        // The new reference first, so that assigning a pointer to itself or
        // to a copy of itself never drops the object.
        const T* p = other.m_ptr;
        Deleter d = other.m_deleter;
        QelPtrHelper::addRef(p);
        removeRef();
        m_ptr = p;
        m_deleter = d;
        return *this;
    }

    static void doDelete(const T* p) { delete p; }

    // Lets go of the object (deleting it with the last reference) and
    // leaves this pointer empty.
    void removeRef()
    {
        const T* p = m_ptr;
        m_ptr = nullptr;
        if (p && !QelPtrHelper::removeRef(p))
            (m_deleter ? m_deleter : &doDelete)(p);
    }

    // A pointer to p's object as a T, sharing its count; empty when the
    // object is not a T.
    template <typename U>
    static QelPtrToConst<T> dyn_cast(const QelPtrToConst<U>& p)
    {
        return QelPtrToConst<T>(dynamic_cast<const T*>(p.data()));
    }

    const T* data() const { return m_ptr; }
    const T* operator->() const { return m_ptr; }
    const T& operator*() const { return *m_ptr; }
    bool isNull() const { return !m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    template <typename U>
    bool operator==(const QelPtrToConst<U>& o) const
    {
        return static_cast<const void*>(m_ptr) == static_cast<const void*>(o.data());
    }

protected:
    explicit QelPtrToConst(const T* p) : m_ptr(p), m_deleter(&doDelete)
    {
        QelPtrHelper::addRef(p);
    }

private:
    const T* m_ptr = nullptr;
    Deleter m_deleter = &doDelete;
};

template <typename T>
class QelPtr : public QelPtrToConst<T>
{
public:
    QelPtr() = default;
    QelPtr(std::nullptr_t) {}
    // Takes p into the count; wrapping an object that is already held joins
    // its count. The object is deleted as a T (through its virtual
    // destructor when given as a kind of T).
    template <typename U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
    QelPtr(U* p) : QelPtrToConst<T>(static_cast<const T*>(static_cast<T*>(p)))
    {
    }
    QelPtr(const QelPtr& other) : QelPtrToConst<T>(other) {}
    QelPtr& operator=(const QelPtr& other)
    {
        QelPtrToConst<T>::operator=(other);
        return *this;
    }

    template <typename U>
    static QelPtr<T> dyn_cast(const QelPtr<U>& p)
    {
        return QelPtr<T>(dynamic_cast<T*>(p.data()));
    }

    T* data() const { return const_cast<T*>(QelPtrToConst<T>::data()); }
    T* operator->() const { return data(); }
    T& operator*() const { return *data(); }
};
