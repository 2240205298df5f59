/*
 * Turns bytes into text and back. The text is four characters of length, highest bits first, four
 * for each three bytes, and four running exclusive-or values, one per position in a group.
 * Decoding walks the same order with one cursor and rebuilds those values to compare. An encoded
 * empty array also decodes to empty, the same result as a fault.
 */
#include "machine/card/WebCode.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The check values start from these so that an all-zero text does not check.
const int kSeeds[4] = {0x15, 0x2A, 0x33, 0x0C};

int valueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

QByteArray WebCode::encode(const unsigned char* data, int length, int lineLength)
{
    QByteArray out;
    out.reserve(8 + (length + 2) / 3 * 4 + (lineLength > 0 ? length / lineLength + 2 : 1));
    int column = 0;
    auto put = [&](int v) {
        out.append(kAlphabet[v & 63]);
        ++column;
    };
    const unsigned n = unsigned(length) & 0xFFFFFF;
    for (int shift = 18; shift >= 0; shift -= 6)
        put(int(n >> shift));
    int check[4] = {kSeeds[0], kSeeds[1], kSeeds[2], kSeeds[3]};
    for (int i = 0; i < length; i += 3) {
        // Bytes past the end count as zero: the single byte 0x41 gives 0x410000, written "QQAA".
        const unsigned v = unsigned(data[i]) << 16 | unsigned(i + 1 < length ? data[i + 1] : 0) << 8
                           | unsigned(i + 2 < length ? data[i + 2] : 0);
        for (int k = 0; k < 4; ++k) {
            const int six = int(v >> (18 - 6 * k)) & 63;
            check[k] ^= six;
            put(six);
        }
        // Tested only after a whole group, and the length's four characters count too, so a
        // lineLength of 10 breaks at 12.
        if (lineLength > 0 && column >= lineLength) {
            out.append('\n');
            column = 0;
        }
    }
    for (int k = 0; k < 4; ++k)
        put(check[k]);
    if (lineLength > 0)
        out.append('\n');
    return out;
}

QByteArray WebCode::encode(const QByteArray& data, int lineLength)
{
    return encode(reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), lineLength);
}

QByteArray WebCode::decode(const unsigned char* text, int length)
{
    if (length < 8)
        return {};
    int pos = 0;
    auto next = [&]() {
        while (pos < length) {
            // Characters outside the alphabet are skipped, so line breaks may fall anywhere.
            const int v = valueOf(text[pos++]);
            if (v >= 0)
                return v;
        }
        return -1;
    };
    long n = 0;
    for (int k = 0; k < 4; ++k) {
        const int v = next();
        if (v < 0)
            return {};
        n = n << 6 | v;
    }
    // Checked before reserving, so a garbled length cannot claim memory the text could not fill; 4
    // bytes need at least 16 characters.
    if (length < (n + 2) / 3 * 4 + 8)
        return {};
    QByteArray out;
    out.reserve(int(n));
    int check[4] = {kSeeds[0], kSeeds[1], kSeeds[2], kSeeds[3]};
    for (long i = 0; i < n; i += 3) {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const int six = next();
            if (six < 0)
                return {};
            check[k] ^= six;
            v = v << 6 | unsigned(six);
        }
        // The length drops the padding: with n 4, the second group gives one byte.
        for (int b = 0; b < 3 && i + b < n; ++b)
            out.append(char(v >> (16 - 8 * b)));
    }
    // Text that ends early gives -1, which matches no check value, as those stay within 0 to 63.
    for (int k = 0; k < 4; ++k)
        if (next() != check[k])
            return {};
    return out;
}

QByteArray WebCode::decode(const QByteArray& text)
{
    return decode(reinterpret_cast<const unsigned char*>(text.constData()), int(text.size()));
}
