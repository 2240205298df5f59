#include "relief/pattern/PatternDrag.h"

#include "foundation/io/Fio.h"
#include "relief/pattern/Pattern.h"

#include <QBuffer>
#include <QDataStream>
#include <cstring>

const char* const PatternDrag::mimeType = "application/vnd.qeltech.pat";

PatternDrag::PatternDrag(const Pattern& pattern, QWidget*, const char* name)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    QBuffer buffer(&m_payload);
    Fio f(&buffer, Fio::Write);
    const bool ok = pattern.save(&f, nullptr);
    if (!f.close() || !ok)
        m_payload.clear();
    setData(QString::fromLatin1(mimeType), m_payload);
}

PatternDrag::~PatternDrag() = default;

const char* PatternDrag::format(int i) const
{
    return i == 0 ? mimeType : nullptr;
}

QByteArray PatternDrag::encodedData(const char* type) const
{
    return type && std::strcmp(type, mimeType) == 0 ? m_payload : QByteArray();
}

bool PatternDrag::canDecode(const QMimeData* source)
{
    return source && source->hasFormat(QString::fromLatin1(mimeType));
}

bool PatternDrag::decode(const QMimeData* source, Pattern* target, const Answers& answers, Notices* notices)
{
    return canDecode(source) && decode(source->data(QString::fromLatin1(mimeType)), target, answers, notices);
}

bool PatternDrag::decode(const QByteArray& payload, Pattern* target, const Answers& answers, Notices* notices)
{
    QByteArray bytes = payload;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    f.setAnswers(answers);
    Pattern p = Pattern::load(nullptr, &f, true, true);
    if (notices)
        *notices += f.notices();
    if (!p.data)
        return false;
    if (target)
        *target = p;
    return true;
}

// ---- the exchange stream ----

namespace {

// Larger maps in an exchange stream are refused before anything is allocated.
constexpr qint64 maxExchangeSamples = qint64(1) << 28;
// The largest rise value (in 1/128 inch) the stream carries: up to 2^24 the
// float rise holds it exactly, so that it is written back as it was read
// (131072 inches, far beyond any board).
constexpr qint32 maxRiseValue = qint32(1) << 24;

// The rise as the stream stores it: trunc(rise * 128 + 0.5), kept within
// what the stream can carry.
qint32 riseValue(float rise)
{
    const double v = double(rise) * 128 + 0.5;
    return v >= 0 && v < double(maxRiseValue) + 1 ? qint32(v) : (v > 0 ? maxRiseValue : 0);
}

} // namespace

void Pattern::toPtr(QDataStream& out) const
{
    const int w = data ? data->width() : 0;
    const int h = data ? data->height() : 0;
    const float rise = data ? data->rise : 0.0f;
    out << qint32(1) << qint32(w) << qint32(h) << riseValue(rise);
    QByteArray row(2 * qsizetype(w), '\0');
    for (int y = h - 1; y >= 0; --y) {
        if (data->hasSamples()) {
            const uint16_t* s = data->heights.get() + size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                row[2 * x] = char(s[x] >> 8);
                row[2 * x + 1] = char(s[x]);
            }
        }
        out.writeRawData(row.constData(), int(row.size()));
    }
}

Pattern* Pattern::fromPtr(QDataStream& in, const QString& name)
{
    qint32 version, w, h, rise;
    in >> version >> w >> h >> rise;
    if (in.status() != QDataStream::Ok || quint32(version) > 1)
        return nullptr;
    // Sizes come from outside: refuse negative, oversized or half-empty maps
    // (a 0 side would loop or allocate on the other's say-so), a map the
    // stream cannot hold, and a rise that is negative or beyond what the
    // stream carries back.
    if (!storedSizeOk(w, h) || rise < 0 || rise > maxRiseValue || qint64(w) * h > maxExchangeSamples)
        return nullptr;
    QIODevice* dev = in.device();
    const qint64 bytes = 2 * qint64(w) * h;
    if (dev && !dev->isSequential() && dev->bytesAvailable() < bytes)
        return nullptr;
    std::vector<uint16_t> map(std::max<size_t>(size_t(w) * size_t(h), 1));
    QByteArray row(2 * qsizetype(w), '\0');
    for (int y = h - 1; y >= 0; --y) {
        if (in.readRawData(row.data(), int(row.size())) != row.size())
            return nullptr;
        uint16_t* s = map.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            s[x] = uint16_t((uchar(row[2 * x]) << 8) | uchar(row[2 * x + 1]));
    }
    if (in.status() != QDataStream::Ok)
        return nullptr;
    Pattern p(name, w, h, map.data());
    p.data->rise = float(quint32(rise)) / 128;
    auto* trimmed = new Pattern(p.trim());
    trimmed->name = name;
    return trimmed;
}
