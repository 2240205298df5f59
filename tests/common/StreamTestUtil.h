#pragma once
// Memory streams for record tests.
#include "foundation/io/Fio.h"

#include <QBuffer>
#include <QByteArray>

namespace testutil {

// Runs writer against a fresh memory stream and returns the bytes written.
template <typename F>
QByteArray written(F writer)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    writer(f);
    f.close();
    return bytes;
}

// A read stream over a copy of the given bytes.
struct Reader
{
    explicit Reader(const QByteArray& data) : bytes(data), buf(&bytes), f(&buf, Fio::Read) {}
    QByteArray bytes;
    QBuffer buf;
    Fio f;
};

} // namespace testutil
