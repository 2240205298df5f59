/*
 * Ties an mp_int to a scope: a failed init throws std::bad_alloc, so a constructed object always
 * holds an initialised value.
 */
#pragma once
// An owned libtommath integer, cleared when it goes out of scope.
#include <new>
#include <tommath.h>

class MpInt
{
public:
    MpInt()
    {
        if (mp_init(&m_v) != MP_OKAY)
            throw std::bad_alloc();
    }
    explicit MpInt(const mp_int* from)
    {
        if (mp_init_copy(&m_v, from) != MP_OKAY)
            throw std::bad_alloc();
    }
    ~MpInt() { mp_clear(&m_v); }
    // A member-wise copy would share the digit memory, and both destructors would clear it.
    MpInt(const MpInt&) = delete;
    MpInt& operator=(const MpInt&) = delete;

    mp_int* get() { return &m_v; }
    const mp_int* get() const { return &m_v; }
    operator mp_int*() { return &m_v; }
    operator const mp_int*() const { return &m_v; }

private:
    mp_int m_v;
};
