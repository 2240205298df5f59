/*
 * Converts between 32-digit texts, machine integers, UUIDs and libtommath numbers. The value is
 * held only as text in m_text, and comparison goes through toMp, which rebuilds the number. The
 * from functions replace the text and store null on failure, so a null text is the one sign of a
 * missing value. Each digit stands for five bits, which is why the loops shift by 5.
 */
#include "foundation/io/Base32.h"
#include "foundation/io/MpInt.h"
#include "foundation/io/SystemConstants.h"

#include <QUuid>
#include <algorithm>

const Base32 Base32::null;

namespace {

const QChar zeroDigit = QLatin1Char(SystemConstants::base32Alphabet[0]);

// Strips leading zero digits; the value 0 keeps one zero digit.
QString canonical(const QString& digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == zeroDigit)
        ++i;
    return digits.mid(i);
}

int valueOf(QChar ch)
{
    // The cast to char would turn U+0141 into 'A' (0x41), so characters above 0xFF are turned away
    // before it.
    if (ch.unicode() > 0xFF)
        return -1;
    return Base32::convertChar2Val(char(ch.unicode()));
}

} // namespace

char Base32::convertVal2Char(int v)
{
    return v >= 0 && v < 32 ? SystemConstants::base32Alphabet[v] : '-';
}

int Base32::convertChar2Val(char c)
{
    if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    for (int v = 0; v < 32; ++v) {
        if (SystemConstants::base32Alphabet[v] == c)
            return v;
    }
    return -1;
}

Base32 Base32::createUuid()
{
    return Base32(QUuid::createUuid());
}

int Base32::fromString(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (QChar ch : text) {
        const int v = valueOf(ch);
        if (v < 0) {
            m_text = QString();
            return BadDigit;
        }
        digits += QLatin1Char(convertVal2Char(v));
    }
    if (digits.isEmpty()) {
        m_text = QString();
        return BadDigit;
    }
    m_text = canonical(digits);
    return Ok;
}

int Base32::fromUInt(unsigned v)
{
    QString digits;
    // The test comes last so that 0 still yields one digit; 36 gives the digit for 4, then the
    // digit for 1 in front of it.
    do {
        digits.prepend(QLatin1Char(convertVal2Char(int(v & 31u))));
        v >>= 5;
    } while (v);
    m_text = digits;
    return Ok;
}

int Base32::fromUuid(const QUuid& uuid)
{
    MpInt value;
    const QByteArray hex = uuid.toByteArray(QUuid::Id128);
    if (mp_read_radix(value, hex.constData(), 16) != MP_OKAY) {
        m_text = QString();
        return BadDigit;
    }
    return fromMp(value);
}

int Base32::fromMp(const mp_int* value)
{
    if (mp_isneg(value)) {
        m_text = QString();
        return BadDigit;
    }
    MpInt rest(value);
    MpInt digit;
    QString digits;
    // Digits come out lowest first and are reversed afterwards; the division works on rest, not on
    // the caller's number.
    do {
        if (mp_div_2d(rest, 5, rest, digit) != MP_OKAY) {
            m_text = QString();
            return BadDigit;
        }
        digits += QLatin1Char(convertVal2Char(int(mp_get_mag_u32(digit))));
    } while (!mp_iszero(rest.get()));
    std::reverse(digits.begin(), digits.end());
    m_text = digits;
    return Ok;
}

int Base32::toMp(mp_int* out) const
{
    mp_zero(out);
    if (m_text.isEmpty())
        return BadDigit;
    // Each step multiplies by 32 and adds the digit, so digits of value 1 and 4 give 1 * 32 + 4 =
    // 36.
    for (QChar ch : m_text) {
        const int v = valueOf(ch);
        if (v < 0 || mp_mul_2d(out, 5, out) != MP_OKAY || mp_add_d(out, mp_digit(v), out) != MP_OKAY) {
            mp_zero(out);
            return BadDigit;
        }
    }
    return Ok;
}

int Base32::toUInt(unsigned* out) const
{
    MpInt value;
    const int status = toMp(value);
    if (status != Ok)
        return status;
    if (mp_mod_2d(value, 32, value) != MP_OKAY)
        return BadDigit;
    *out = mp_get_mag_u32(value);
    return Ok;
}

QString Base32::toString(int width) const
{
    if (m_text.isNull())
        return QString();
    if (m_text.size() >= width)
        return m_text;
    return QString(width - m_text.size(), zeroDigit) + m_text;
}

bool Base32::operator==(const Base32& other) const
{
    // A null equals nothing, not even another null, because toMp refuses an empty text; isValid()
    // is the test for a missing value.
    MpInt a, b;
    if (toMp(a) != Ok || other.toMp(b) != Ok)
        return false;
    return mp_cmp(a, b) == MP_EQ;
}
