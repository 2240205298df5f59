#pragma once
// Small helpers shared by the test binaries.
#include <QByteArray>
#include <QString>
#include <ostream>
#include <string>

namespace testutil {

// "22 E4 00 01" -> bytes; blanks are ignored.
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Bytes as upper-case hex pairs separated by blanks, for readable failures.
inline std::string toHex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

} // namespace testutil

// Readable QString values in assertion failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << (s.isNull() ? std::string("(null)") : '"' + s.toStdString() + '"');
}
