#include "dxf/reader/DXFByteCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dxf {

namespace {

// The binary form starts with a 22-byte header whose last twelve bytes are
// these: the words "Binary DXF", CR LF, SUB and NUL.
bool isBinary(const QByteArray& bytes)
{
    static const char tail[] = "Binary DXF\r\n\x1a";
    const qsizetype n = sizeof tail; // the NUL ends the header too
    return bytes.size() >= 22 && std::memcmp(bytes.constData() + 22 - n, tail, size_t(n)) == 0;
}

// One line without its line feed, and with surrounding blanks removed.
QByteArray trimmedLine(const char* begin, const char* end)
{
    return QByteArray::fromRawData(begin, end - begin).trimmed();
}

// dxflib reads codes and counts as their leading digits (strtol and atoi
// alike): "72J8" is 72 and a line without digits is 0.
long long leadingNumber(const QByteArray& text)
{
    const QByteArray copy(text.constData(), text.size());
    return std::strtoll(copy.constData(), nullptr, 10);
}

// The counts by which dxflib sizes arrays before it reads what they count:
// spline knots, control and fit points, light polyline vertices, leader
// vertices. Entity names are compared without regard to case, so that a
// file dxflib may take for one of these entities is checked all the same.
bool isCounted(const QByteArray& entity, long long code)
{
    return (entity == "SPLINE" && (code == 72 || code == 73 || code == 74)) || (entity == "LWPOLYLINE" && code == 90)
        || (entity == "LEADER" && code == 76);
}

} // namespace

DXFByteCheck DXFByteCheck::check(const QByteArray& bytes)
{
    DXFByteCheck result;
    if (isBinary(bytes)) {
        result.fault = Binary;
        result.line = 1;
        return result;
    }
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    // A count larger than the file's number of lines cannot be honest.
    const long long lines = std::count(p, end, '\n') + 1;
    QByteArray entity, lastName;
    long long code = 0;
    for (long long number = 1; p <= end; ++number) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        if (eol - p > MaxLineLength) {
            result.fault = LongLine;
            result.line = number;
            result.length = eol - p;
            return result;
        }
        // Lines pair up as a group code and its value.
        if (number % 2 == 1) {
            code = leadingNumber(trimmedLine(p, eol));
        } else if (code == 0) {
            entity = trimmedLine(p, eol).toUpper();
            lastName = entity;
        } else if (isCounted(entity, code)) {
            const long long n = leadingNumber(trimmedLine(p, eol));
            if (n < 0 || n > lines) {
                result.fault = CountTooLarge;
                result.line = number;
                return result;
            }
        }
        p = eol + 1;
    }
    result.endsWithEof = lastName == "EOF";
    return result;
}

} // namespace dxf
