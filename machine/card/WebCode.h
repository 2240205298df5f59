#pragma once
// A text form of byte data for sending over a plain text channel: a length,
// the data in the URL- and filename-safe base-64 alphabet (no padding), and
// four check characters, in lines of a chosen length.
#include <QByteArray>

class WebCode
{
public:
    static QByteArray encode(const unsigned char* data, int length, int lineLength);
    static QByteArray encode(const QByteArray& data, int lineLength);
    // The bytes back; empty for any fault (short text, bad check).
    static QByteArray decode(const unsigned char* text, int length);
    static QByteArray decode(const QByteArray& text);
};
