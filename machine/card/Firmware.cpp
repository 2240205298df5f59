/*
 * Loads a firmware image from a file, checks it, weighs it against what the card holds and writes
 * it to the card through the FLS_ calls. firmware_readImage tries duz_read first and falls back to
 * srec_read; the buffer and length it yields are in the form firmware_burn takes. duz_buf_info and
 * duz_flash_info decode the same header layout, one from memory and one from the card, so
 * firmware_decide can compare the two. The S-record reader keeps its mode and state in variables
 * shared by all callers, so separate reads are not independent.
 */
#include "machine/card/Firmware.h"

#include "machine/card/CardLink.h"

#include <algorithm>
#include <cstring>

namespace {

// 1 from the start of srec_read until a terminating record or a failure sets it back to 0. After a
// single-record return it stays 1, which tells the caller that more may follow.
int sr_state = 0;
int sr_mode = 0;

std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The two-part check of a range; an odd tail word is completed with 0xFF.
void checkRange(const unsigned char* p, int n, std::uint16_t& a, std::uint16_t& b)
{
    for (int i = 0; i < n; i += 2) {
        const std::uint16_t w = std::uint16_t(p[i] << 8 | (i + 1 < n ? p[i + 1] : 0xFF));
        // The rotation makes a depend on the order of the words, while b is a plain XOR. Bytes 12
        // 34 56 give the words 0x1234 and 0x56FF, so a goes from 0x1234 to 0x2468 ^ 0x56FF =
        // 0x7297 and b ends as 0x44CB.
        a = std::uint16_t((a << 1) | (a >> 15)) ^ w;
        b ^= w;
    }
}

int hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int readHexByte(FILE* f)
{
    const int h = hexDigit(std::fgetc(f));
    if (h < 0)
        return -1;
    const int l = hexDigit(std::fgetc(f));
    if (l < 0)
        return -1;
    return h << 4 | l;
}

} // namespace

std::uint32_t duz_buf_cksum(const unsigned char* buffer, int length)
{
    std::uint16_t a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    // Bytes 1040 to 1043 are left out because they hold the stored check word itself (header
    // offset 1024 + 16). Each range starts from zero and the two results are XORed, the same split
    // and combination as in duz_flash_cksum; change both together.
    checkRange(buffer, std::min(length, 1040), a1, b1);
    if (length > 1044)
        checkRange(buffer + 1044, length - 1044, a2, b2);
    return std::uint32_t(std::uint16_t(a1 ^ a2)) << 16 | std::uint16_t(b1 ^ b2);
}

int duz_buf_info(const unsigned char* buffer, int length, duz_info* info)
{
    // 1068 is the header offset 1024 plus 44 bytes, so the header reads below stay inside the
    // buffer.
    if (length < DUZ_MIN_IMAGE)
        return -1;
    const unsigned char* h = buffer + DUZ_HEADER_OFFSET;
    if (get32(h) != 0xBEEFBEEFu || get32(h + 12) != std::uint32_t(length))
        return -1;
    info->major = std::uint16_t(h[8] << 8 | h[9]);
    info->minor = std::uint16_t(h[10] << 8 | h[11]);
    info->length = get32(h + 12);
    info->cksum = get32(h + 16);
    return 0;
}

int duz_read(FILE* file, unsigned char* buffer, int capacity)
{
    // The magic is consumed here and not stored, so byte 0 of the buffer is byte 4 of the file. On
    // failure the file position and the buffer are left changed, and the caller has to reset both.
    char magic[4];
    if (!file || std::fread(magic, 1, 4, file) != 4 || std::memcmp(magic, "QELE", 4) != 0)
        return 0;
    const size_t n = std::fread(buffer, 1, size_t(std::max(capacity, 0)), file);
    // A file longer than the buffer is not an image of this card.
    if (int(n) == capacity && std::fgetc(file) != EOF)
        return 0;
    duz_info info;
    if (duz_buf_info(buffer, int(n), &info) != 0 || duz_buf_cksum(buffer, int(n)) != info.cksum)
        return 0;
    return int(n);
}

int duz_flash_info(duz_info* info)
{
    int len = 44;
    const char* p = FLS_ref(DUZ_HEADER_OFFSET, &len);
    if (!p || len != 44)
        return -1;
    const auto* h = reinterpret_cast<const unsigned char*>(p);
    if (get32(h) != 0xBEEFBEEFu)
        return -1;
    const std::uint32_t length = get32(h + 12);
    // With no file size to compare against, the length is held to 51200..225280 instead. This also
    // bounds the range duz_flash_cksum derives from it. info is filled only once every check has
    // passed.
    if (length < std::uint32_t(DUZ_MIN_CARD_LENGTH) || length > std::uint32_t(DUZ_MAX_CARD_LENGTH))
        return -1;
    info->major = std::uint16_t(h[8] << 8 | h[9]);
    info->minor = std::uint16_t(h[10] << 8 | h[11]);
    info->length = length;
    info->cksum = get32(h + 16);
    return 0;
}

std::uint32_t duz_flash_cksum(const duz_info* info)
{
    unsigned first = 0, second = 0;
    if (FLS_cksum(0, 1040, &first) != 0)
        return 0;
    if (info->length > 1044 && FLS_cksum(1044, int(info->length) - 1044, &second) != 0)
        return 0;
    return first ^ second;
}

// Mode 1 makes srec_read return after each data record. The setting persists and also governs the
// read in firmware_readImage, so the old value is returned for the caller to restore.
int srec_mode(int mode)
{
    const int old = sr_mode;
    sr_mode = mode;
    return old;
}

int srec_state()
{
    return sr_state;
}

int srec_read(FILE* f, char* buffer, int capacity, int base)
{
    sr_state = 1;
    int result = 0;
    bool outOfRange = false;
    auto fail = [](int code) {
        sr_state = 0;
        return code;
    };
    for (;;) {
        int c;
        do {
            c = std::fgetc(f);
        } while (c != EOF && c != 'S' && c != 's');
        if (c == EOF)
            return fail(-4);
        const int type = std::fgetc(f);
        // Address bytes by record type. A zero marks types 4 to 6, which end the read with -1.
        static const int addrSize[10] = {2, 2, 3, 4, 0, 0, 0, 4, 3, 2};
        if (type == EOF)
            return fail(-4);
        if (type < '0' || type > '9' || addrSize[type - '0'] == 0)
            return fail(-1);
        const int t = type - '0';
        const int count = readHexByte(f);
        if (count < 0)
            return fail(-4);
        unsigned sum = unsigned(count);
        long address = 0;
        for (int i = 0; i < addrSize[t]; ++i) {
            const int b = readHexByte(f);
            if (b < 0)
                return fail(-4);
            sum += unsigned(b);
            address = address << 8 | b;
        }
        // The count byte covers address, data and check byte. At most 255 - 2 - 1 = 252 data bytes
        // remain, which fits the array below.
        const int dataLen = count - addrSize[t] - 1;
        if (dataLen < 0)
            return fail(-4);
        unsigned char data[256];
        for (int i = 0; i < dataLen; ++i) {
            const int b = readHexByte(f);
            if (b < 0)
                return fail(-4);
            sum += unsigned(b);
            data[i] = std::uint8_t(b);
        }
        const int check = readHexByte(f);
        if (check < 0)
            return fail(-4);
        // Count, address, data and check byte must add up to 0xFF in the low byte. S9030000FC
        // gives 03 + 00 + 00 + FC = FF.
        if (((sum + unsigned(check)) & 0xFF) != 0xFF)
            return fail(-2);
        if (t >= 1 && t <= 3) {
            const long offset = address - base;
            long from = offset, to = offset + dataLen;
            // An overrun is only noted here, and the part that fits is still copied. With capacity
            // 0x40000, 16 bytes at 0x3FFF8 are cut to 8, and the call later returns -3.
            if (from < 0 || to > capacity)
                outOfRange = true;
            from = std::max<long>(from, 0);
            to = std::min<long>(to, capacity);
            if (offset >= 0 && to > from) {
                std::memcpy(buffer + from, data + (from - offset), size_t(to - from));
                // The result is the highest end offset, not a byte count. Gaps between records
                // count towards it and keep what the buffer held before.
                result = int(std::max<long>(result, to));
            }
            if (sr_mode == 1)
                return outOfRange ? -3 : result;
        } else if (t >= 7) {
            // Only a terminating record (types 7 to 9) completes a whole-file read; reaching the
            // end of the file without one gives -4.
            sr_state = 0;
            return outOfRange ? -3 : result;
        }
    }
}

FirmwareVersion FirmwareVersion::fromWords(std::uint16_t first, std::uint16_t second)
{
    FirmwareVersion v;
    // First word 0x0203 with second word 17 is 2.003.00017; first word 2 with second word 3 is the
    // short 2.003.
    if (first > 255) {
        v.major = first >> 8;
        v.minor = first & 0xFF;
        v.build = second;
        v.longForm = true;
    } else {
        v.major = first;
        v.minor = second;
    }
    return v;
}

QString FirmwareVersion::text(bool alwaysLong) const
{
    if (longForm || alwaysLong)
        return QString::asprintf("%d.%03d.%05d", major, minor, build);
    return QString::asprintf("%d.%03d", major, minor);
}

bool FirmwareVersion::newerThan(const FirmwareVersion& o) const
{
    if (major != o.major)
        return major > o.major;
    if (minor != o.minor)
        return minor > o.minor;
    // A short version has build 0, so 2.003.00001 counts as newer than a plain 2.003.
    return build > o.build;
}

bool duz_isDevelopment(const duz_info& info)
{
    return info.major == DUZ_DEV_WORD1 && info.minor == DUZ_DEV_WORD2;
}

QString duz_versionLabel(const duz_info* info)
{
    if (!info)
        return QStringLiteral("BAD");
    // Tested before decoding, since the marker words would otherwise print as version
    // 165.165.23130.
    if (duz_isDevelopment(*info))
        return QStringLiteral("DEV");
    return FirmwareVersion::fromWords(info->major, info->minor).text();
}

int firmware_readImage(FILE* file, unsigned char* buffer)
{
    int n = duz_read(file, buffer, DUZ_IMAGE_AREA);
    if (n <= 0) {
        // duz_read has moved the file position and may have left bytes in the buffer. Clearing it
        // makes the gaps between S-records read as zero.
        std::rewind(file);
        std::memset(buffer, 0, DUZ_IMAGE_AREA);
        n = srec_read(file, reinterpret_cast<char*>(buffer), DUZ_IMAGE_AREA, 0);
    }
    return n;
}

namespace {

// Whether the card itself (not the link's copy of what was sent) holds
// the n bytes at address.
bool readsBack(int address, const unsigned char* expected, int n)
{
    while (n > 0) {
        // The link may hand out less than was asked for, so the loop advances by len. A length of
        // zero counts as failure, as it would otherwise loop forever.
        int len = std::min(n, 4096);
        const char* p = FLS_refCard(address, &len);
        if (!p || len <= 0 || std::memcmp(p, expected, size_t(len)) != 0)
            return false;
        address += len;
        expected += len;
        n -= len;
    }
    return true;
}

} // namespace

int firmware_burn(const unsigned char* image, int length, const std::function<void(int, int)>& progress)
{
    const int sector = FLS_sectorsize;
    if (sector <= 0 || length <= 0 || length > DUZ_IMAGE_AREA)
        return 7;
    int address = 0;
    int erasedUpTo = 0; // every sector below this address is erased
    while (address < length) {
        const int chunk = std::min(4096, length - address);
        const int last = address + chunk - 1;
        // Every sector the chunk touches, not only the one of its last byte.
        for (int s = std::max(address, erasedUpTo) / sector * sector; s <= last; s += sector) {
            if (s < erasedUpTo)
                continue;
            const int rc = FLS_erase(s);
            if (rc != 0)
                return rc;
            // The mark protects bytes already written. If only 1000 of the first 4096 bytes are
            // taken, the next chunk starts at 1000 in the same sector, and erasing that again
            // would destroy them.
            erasedUpTo = s + sector;
        }
        int written = chunk;
        const int rc = FLS_write(address, reinterpret_cast<const char*>(image + address), &written);
        if (rc != 0)
            return rc;
        if (written <= 0)
            return 4;
        // A worn cell takes the write without a word and keeps its bits;
        // the machine would then start from a damaged image.
        if (!readsBack(address, image + address, written))
            return 4;
        address += written;
        if (progress)
            progress(address, length);
    }
    return 0;
}

FirmwareAction firmware_decide(const duz_info& def, bool cardHeaderOk, const duz_info& card, std::uint32_t cardCheck)
{
    if (!cardHeaderOk)
        return FirmwareAction::Burn;
    // A mismatch means the image on the card is damaged and is burned over without asking. The
    // exception is a development image carrying the fixed DUZ_DEV_CHECK word, which is left alone.
    if (cardCheck != card.cksum) {
        if (duz_isDevelopment(card) && card.cksum == DUZ_DEV_CHECK)
            return FirmwareAction::Nothing;
        return FirmwareAction::Burn;
    }
    const FirmwareVersion d = FirmwareVersion::fromWords(def.major, def.minor);
    const FirmwareVersion c = FirmwareVersion::fromWords(card.major, card.minor);
    // An intact card is never overwritten unasked, and an equal or older default leads to no
    // action.
    return d.newerThan(c) ? FirmwareAction::Ask : FirmwareAction::Nothing;
}
