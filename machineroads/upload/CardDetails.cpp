/*
 * Pulls a program's quality, times, version and board kind out of a few small reads instead of the
 * whole file. One parser does the work through a ByteReader callback; the in-memory overload and
 * the card reader supply that callback, each with its own bounds check. The parser looks at a
 * fixed spot near the start, then at a footer in the last 11 bytes, follows the offset there to
 * the metadata block and walks its entries. What was found before a bad entry stays in the result.
 */
#include "machineroads/upload/CardDetails.h"

#include "machine/card/FlashFs.h"
#include "machineroads/upload/CardFileState.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t be32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool framed(const unsigned char* p, unsigned char code)
{
    return p[0] == 0xE3 && p[1] == 0x3E && p[2] == code;
}

} // namespace

void readProgramDetails(const ByteReader& read, std::int64_t size, ProgramDetails* out)
{
    *out = ProgramDetails();
    unsigned char b[16];
    // The quality lives in the program's quality command near its start.
    if (size >= 43 && read(38, reinterpret_cast<char*>(b), 5) && framed(b, 0x08) && b[4] >= 1 && b[4] <= 4)
        out->quality = b[4] - 1;
    if (size < 11 || !read(size - 11, reinterpret_cast<char*>(b), 11))
        return;
    std::int64_t offset;
    // Eleven bytes cover both layouts: the shorter footer starts at b + 3 with its offset at b +
    // 7, the longer one at b with its offset at b + 4.
    if (framed(b + 3, 0x0F))
        offset = be32(b + 7); // the older 8-byte footer
    else if (framed(b, 0x0F))
        offset = be32(b + 4);
    else
        return;
    if (offset < 0 || offset + 4 > size || !read(offset, reinterpret_cast<char*>(b), 4) || !framed(b, 0x0E))
        return;
    out->hasMetadata = true;
    std::int64_t pos = offset + 4;
    int quality = -1;
    unsigned time = 0;
    while (pos < size) {
        unsigned char head[4];
        // 0xE3 opens a framed command, so it ends the entries and is not taken as a tag.
        if (!read(pos, reinterpret_cast<char*>(head), 1) || head[0] == 0xE3)
            break;
        if (pos + 4 > size || !read(pos, reinterpret_cast<char*>(head), 4))
            break;
        const int tag = head[0];
        // The length is three bytes, high byte first: 02 00 00 04 is tag 2 with a four-byte value,
        // and the next entry starts eight bytes after this one. Even a zero length moves the walk
        // on by four.
        const std::int64_t length = std::int64_t(head[1]) << 16 | head[2] << 8 | head[3];
        const std::int64_t value = pos + 4;
        if (value + length > size)
            break;
        // A break inside the switch leaves just the switch, so this flag carries the end of the
        // walk out of it.
        bool stop = false;
        switch (tag) {
        case 1:
            if (length >= 1 && read(value, reinterpret_cast<char*>(b), 1))
                quality = b[0];
            break;
        case 2:
            if (length >= 4 && read(value, reinterpret_cast<char*>(b), 4))
                time = be32(b);
            break;
        case 3: {
            char field[16];
            std::memset(field, ' ', sizeof field);
            const int n = int(std::min<std::int64_t>(length, 16));
            if (n > 0 && !read(value, field, n))
                stop = true;
            out->hasVersion = true;
            out->version = QByteArray(field, 16);
            break;
        }
        case 4:
        case 5:
            break; // values of no meaning here, skipped by their length
        case 6:
            if (length >= 1 && read(value, reinterpret_cast<char*>(b), 1))
                out->boardKind = b[0];
            break;
        default:
            stop = true;
        }
        if (stop)
            break;
        // Quality and time are separate entries, accepted in either order and stored once both are
        // known: quality 2 and time 90 set times[2] to 90. Both are then cleared, so neither pairs
        // with a later entry.
        if (time > 0 && quality >= 0 && quality <= 3) {
            out->times[quality] = time;
            time = 0;
            quality = -1;
        }
        pos = value + length;
    }
}

void readProgramDetails(const QByteArray& program, ProgramDetails* out)
{
    readProgramDetails(
        [&](std::int64_t offset, char* to, int n) {
            if (offset < 0 || n < 0 || offset + n > program.size())
                return false;
            std::memcpy(to, program.constData() + offset, size_t(n));
            return true;
        },
        program.size(), out);
}

int readCardProgramDetails(int address, ProgramDetails* out, const std::function<void(int, int)>& step)
{
    *out = ProgramDetails();
    // The reads below seek, and the card compares a file's check word only
    // on a read from its start to its end: a damaged file is judged first,
    // so that no details come from bytes the card holds wrong.
    if (const int damage = cardFileDamage(address); damage != 0)
        return damage;
    file_handle fh;
    if (flash_open(address, &fh) != 0)
        return 255;
    const std::int64_t size = fh.size;
    // Seeking to the end walks the file's blocks: it is shown in steps.
    if (step) {
        // Up to 1000 steps are shown. A size of 5011 gives d = 5000 and a stride of 5, so 1000
        // seeks; a size of 111 gives d = 100 and 99 seeks of one byte. A failed seek merely ends
        // the display, since the reader below seeks for itself.
        const std::int64_t d = size - 11;
        const int total = d > 999 ? 1000 : int(std::max<std::int64_t>(d - 1, 0));
        step(0, total);
        const std::int64_t stride = d > 999 ? d / 1000 : 1;
        int done = 0;
        for (std::int64_t at = stride; at <= d && done < total; at += stride) {
            if (flash_seek(&fh, int(at)) != 0)
                break;
            step(++done, total);
        }
    }
    readProgramDetails(
        [&](std::int64_t offset, char* to, int n) {
            if (offset < 0 || n < 0 || offset + n > size)
                return false;
            if (flash_seek(&fh, int(offset)) != 0)
                return false;
            // The count goes in as the bytes wanted and comes back as the bytes read; a short read
            // counts as a failure.
            int got = n;
            return flash_read(&fh, to, &got) == 0 && got == n;
        },
        size, out);
    return flash_close(&fh) == 0 ? 0 : 255;
}

QString boardKindText(int kind)
{
    switch (kind) {
    case 0:
        return QCoreApplication::translate("FlashDialog", "Normal");
    case 1:
        return QCoreApplication::translate("FlashDialog", "CO2 car");
    case 2:
        return QCoreApplication::translate("FlashDialog", "Rotary");
    default:
        return QString();
    }
}
