#pragma once
// Memory streams for record tests.
#include "foundation/Fio.h"

#include <QBuffer>
#include <QByteArray>

namespace relieftest {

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

struct Reader
{
    explicit Reader(const QByteArray& data) : bytes(data), buf(&bytes), f(&buf, Fio::Read) {}
    QByteArray bytes;
    QBuffer buf;
    Fio f;
};

} // namespace relieftest
