#include "machineroads/upload/ScanData.h"

#include "machine/card/FlashFs.h"
#include "machineroads/upload/CardFileState.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

bool readExact(const ScanData::Reader& read, unsigned char* out, int n)
{
    return read(reinterpret_cast<char*>(out), n) == n;
}

bool readU(const ScanData::Reader& read, int bytes, std::uint32_t* value)
{
    unsigned char b[4];
    if (!readExact(read, b, bytes))
        return false;
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[i];
    *value = v;
    return true;
}

} // namespace

bool ScanData::parse(const Reader& read, std::int64_t fileSize, bool withData, bool fromCard, const Progress& progress)
{
    std::uint32_t x, y, z, r, s;
    if (!readU(read, 3, &x) || !readU(read, 3, &y) || !readU(read, 3, &z) || !readU(read, 2, &r)
        || !readU(read, 2, &s))
        return false;
    // A scan of no area or no depth scale cannot be turned into a relief
    // (its sizes and heights would divide by zero), and one larger than any
    // the machine makes is not read.
    if (x == 0 || y == 0 || z == 0 || r == 0 || s == 0 || std::int64_t(r) * s > MaxSamples)
        return false;
    // A file on disk holds every sample its header declares: one that
    // promises more than it holds is refused before a relief of that size
    // is made. Only a card keeps a scan that stopped early (incomplete).
    if (!fromCard && 2 * std::int64_t(r) * s + 13 > fileSize)
        return false;
    xExtent = float(x) / 256.0f;
    yExtent = float(y) / 256.0f;
    zScale = float(z) / 256.0f;
    rows = int(r);
    perRow = int(s);
    const std::int64_t count = std::int64_t(r) * s;
    if (!withData) {
        incomplete = fromCard && fileSize < 2 * count + 13;
        refX = refY = refZ = 0;
        return true;
    }
    incomplete = false;
    cancelled = false;
    // The samples the file can hold; the rest read as 0 (no reading).
    const std::int64_t present = std::clamp<std::int64_t>((fileSize - 13) / 2, 0, count);
    std::vector<std::uint16_t> samples(size_t(count), 0);
    const std::int64_t step = std::max<std::int64_t>(count / 100, 1);
    if (progress && !progress(0, 100))
        cancelled = true;
    for (std::int64_t i = 0; i < count && !cancelled; ++i) {
        unsigned char b[2];
        if (i >= present || !readExact(read, b, 2)) {
            incomplete = true;
            break;
        }
        samples[size_t(i)] = std::uint16_t(b[0] << 8 | b[1]);
        if (progress && (i + 1) % step == 0 && !progress(int(std::min<std::int64_t>((i + 1) / step, 100)), 100))
            cancelled = true;
    }
    bool ok = true;
    std::uint32_t word;
    if (!incomplete && !cancelled && readU(read, 4, &word)) {
        std::uint32_t value, second, rx, ry, rz;
        ok = word == 0xE33E20DFu && readU(read, 4, &value) && std::int8_t(value >> 24) <= 1
             && readU(read, 4, &second) && second == 0xE33E21DEu && readU(read, 3, &rx) && readU(read, 3, &ry)
             && readU(read, 2, &rz);
        if (ok) {
            refX = int(rx);
            refY = int(ry);
            refZ = int(rz);
        }
    }
    makePattern(std::move(samples), rows, perRow);
    return ok;
}

bool ScanData::read(int address, bool withData, const Progress& progress)
{
    cardError = 0;
    file_info info;
    file_handle fh;
    // The header alone would pass a scan whose later bytes the card holds
    // damaged: without the samples, the card judges the whole file first.
    if ((cardError = flash_stat(address, &info)) != 0 || (!withData && (cardError = cardFileDamage(address)) != 0)
        || (cardError = flash_open(address, &fh)) != 0)
        return false;
    // A read the card refuses is no end of the file: it fails the scan,
    // never makes it one that stopped early.
    const Reader reader = [&](char* out, int n) {
        int got = n;
        const int rc = cardError != 0 ? cardError : flash_read(&fh, out, &got);
        if (rc != 0 && rc != FLASH_EOF) {
            cardError = rc;
            return -1;
        }
        return got;
    };
    bool ok = parse(reader, std::int64_t(fh.size), withData, true, progress);
    // Bytes past what the scan uses are read too: only a read to the end of
    // the file has the card compare its check word.
    char rest[256];
    while (withData && !cancelled && cardError == 0 && reader(rest, int(sizeof rest)) > 0) {
    }
    flash_close(&fh);
    ok = ok && cardError == 0;
    if (cardError != 0)
        pattern = Pattern();
    return ok;
}

bool ScanData::read(const QString& path, bool withData)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const Reader reader = [&](char* out, int n) { return int(file.read(out, n)); };
    return parse(reader, file.size(), withData, false, {});
}

bool ScanData::readBytes(const QByteArray& bytes, bool withData)
{
    qsizetype at = 0;
    const Reader reader = [&](char* out, int n) {
        const int got = int(std::min<qsizetype>(n, bytes.size() - at));
        std::memcpy(out, bytes.constData() + at, size_t(got));
        at += got;
        return got;
    };
    return parse(reader, bytes.size(), withData, false, {});
}

void ScanData::makePattern(std::vector<std::uint16_t> v, int r, int s)
{
    if (r <= 0 || s <= 0 || v.size() < size_t(r) * size_t(s))
        return;
    auto at = [&](int row, int col) -> std::uint16_t& { return v[size_t(row) * size_t(s) + size_t(col)]; };
    int m = 0;
    for (std::uint16_t x : v)
        m = std::max<int>(m, x);
    for (int row = 1; row < r; row += 2)
        std::reverse(v.begin() + std::ptrdiff_t(row) * s, v.begin() + std::ptrdiff_t(row + 1) * s);
    // Spikes: a reading far outside the two neighbouring rows' readings in
    // its column is a probe fault; it takes their mean.
    if (r > 2) {
        const int t = int(zScale / 50.0f + 0.5f);
        for (int row = 0; row < r; ++row) {
            const int a = row == 0 ? 1 : (row == r - 1 ? r - 3 : row - 1);
            const int b = row == 0 ? 2 : (row == r - 1 ? r - 2 : row + 1);
            for (int col = 0; col < s; ++col) {
                std::uint16_t& x = at(row, col);
                if (x == 0)
                    continue;
                const int p = at(a, col) ? at(a, col) : m;
                const int q = at(b, col) ? at(b, col) : m;
                const int lo = std::min(p, q), hi = std::max(p, q);
                if (x < lo - t || x > hi + t)
                    x = std::uint16_t((lo + hi) / 2);
            }
        }
    }
    int mx = 0, mn = 0;
    for (std::uint16_t x : v) {
        mx = std::max<int>(mx, x);
        if (x && (mn == 0 || x < mn))
            mn = x;
    }
    const float f = mx == mn ? 16383.0f : 16383.0f / float(mx - mn);
    std::vector<std::uint16_t> heights(v.size(), 0);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i])
            heights[i] = std::uint16_t(16384 - int(float(v[i] - mn) * f + 0.5f));
    pattern = Pattern(QString(), s, r, heights.data());
    if (pattern.data) {
        pattern.data->rise = float(mx - mn) / zScale;
        if (xExtent > 0)
            pattern.data->resolution = int(float(r) / xExtent);
    }
}
