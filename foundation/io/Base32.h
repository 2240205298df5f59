#pragma once
// Numbers written in the system's 32-digit notation, most significant digit
// first (the alphabet is in SystemConstants.h). It names boards, patterns and
// artwork by random 128-bit identifiers and carries the coded key and checksum
// texts. A null text means there is no value.
#include <QString>
#include <tommath.h>

class QUuid;

class Base32
{
public:
    // Status codes of the conversions.
    enum { Ok = 0, BadDigit = -15 };

    Base32() = default;
    explicit Base32(unsigned v) { fromUInt(v); }
    explicit Base32(const QString& text) { fromString(text); }
    explicit Base32(const QUuid& uuid) { fromUuid(uuid); }

    // The identifier of a new board, pattern or artwork.
    static Base32 createUuid();
    static const Base32 null;

    // Takes the text in upper case and stores its canonical form (no leading
    // zero digits); a text with any other character (or none) is stored as
    // null and gives BadDigit.
    int fromString(const QString& text);
    int fromUInt(unsigned v);
    // The UUID's 128 bits as a number (at most 26 digits).
    int fromUuid(const QUuid& uuid);
    // The canonical digits of a non-negative number; null and BadDigit for a
    // negative one.
    int fromMp(const mp_int* value);

    // Reads the digits case-insensitively; BadDigit for an empty or null text
    // or any character that is not a digit. out must be initialised.
    int toMp(mp_int* out) const;
    // The low 32 bits of the value.
    int toUInt(unsigned* out) const;
    // The digits padded in front with zero digits to at least width; the
    // null string when there is no value.
    QString toString(int width = 0) const;
    const QString& text() const { return m_text; }

    // Compares the values; false when either text is not a number.
    bool operator==(const Base32& other) const;
    bool operator!=(const Base32& other) const { return !(*this == other); }
    bool isValid() const { return !m_text.isEmpty(); }

    // The digit for 0-31, '-' otherwise.
    static char convertVal2Char(int v);
    // The value of a digit (either case), -1 otherwise.
    static int convertChar2Val(char c);

private:
    QString m_text;
};
