// links: relief
// Pattern records and ".ptn" files. The first byte picks the way in:
//  0 several patterns from one stream (tags shared between them), the first
//    discarded before the next is read;
//  1 a header stream and a detail stream (split at the second byte's share
//    of the rest): loadHeader, loadDetail, unloadDetail and loadDetail again;
//  2 a ".ptn" file on disk, header and detail;
//  3 a pattern dropped from elsewhere (drag-and-drop payload).
// A pattern read whole saves as one record; that reads again and saves to
// the same bytes. A map read measures turned as the filter measures it.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "relief/pattern/Filter.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {

// A map read is measured turned (only where the hull of its non-zero cells
// lets a bound lie) as the filter measures it cell by cell.
void turned(const Pattern& p)
{
    if (!p.data || p.data->splines || !p.data->hasSamples())
        return;
    const int w = p.data->w, h = p.data->h;
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > 40000)
        return;
    const uint16_t* map = p.data->heights.get();
    for (const float degrees : {7.0f, 33.0f, 90.0f, 211.0f}) {
        const QRect want = Filter::rotate(degrees, map, w, h, nullptr, 0, 0, false);
        const QRect got = Filter::rotatedBounds(degrees, map, w, h);
        fuzz::require(got == want, "a turned measure is the filter's",
                      QStringLiteral("%1 x %2 at %3").arg(w).arg(h).arg(double(degrees)));
    }
    // Fitted to a box as it is turned: the turn, then the fit (and floor).
    Pattern turning(p);
    for (const int degrees : {7, 90, 211}) {
        if (renderCache)
            renderCache->clear();
        const Pattern plain = turning.rotate(degrees, false);
        const int bw = plain.data->w + 1, bh = std::max(1, plain.data->h - 1);
        for (const bool floored : {false, true}) {
            const Pattern got = turning.rotateFitted(degrees, false, bw, bh, floored);
            if (!got.data) { // the turn measured to the box: the turn alone
                fuzz::require(!floored && turning.rotateDim(degrees) == QSize(bw, bh), "no fit only where the turn measures to the box",
                              QStringLiteral("%1 x %2 at %3").arg(w).arg(h).arg(degrees));
                continue;
            }
            const Pattern want = floored ? plain.scaleToSizeFloored(bw, bh) : plain.scaleToSize(bw, bh);
            const bool same = got.data && got.data->w == want.data->w && got.data->h == want.data->h
                              && std::equal(got.data->heights.get(), got.data->heights.get() + size_t(bw) * bh,
                                            want.data->heights.get());
            fuzz::require(same, "a turn fitted as it is read is the turn then the fit",
                          QStringLiteral("%1 x %2 at %3 to %4 x %5").arg(w).arg(h).arg(degrees).arg(bw).arg(bh));
        }
    }
}

void use(const Pattern& p)
{
    if (p.data) {
        (void)p.boundsRect();
        (void)p.data->width();
        (void)p.data->height();
        turned(p);
    }
}

void comesBack(const Pattern& p)
{
    QString error;
    const QByteArray saved = reliefrt::written([&](Fio& w) { return p.save(&w, nullptr); }, &error);
    QString detail = error;
    fuzz::require(!saved.isNull() && roundtrip::comesBack(saved, reliefrt::pattern, &detail),
                  "a pattern comes back as it was saved", detail);
}

void fromOneStream(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    for (int i = 0; i < 3 && !f.hasError(); ++i) {
        auto p = std::make_unique<Pattern>(Pattern::load(&f));
        use(*p);
        if (p->data && !f.hasError())
            comesBack(*p);
        p.reset(); // a later record may refer back to this one's data
    }
}

void headerAndDetail(const QByteArray& rest, unsigned split)
{
    const qsizetype at = rest.size() * qsizetype(split) / 255;
    QByteArray header = rest.left(at), detail = rest.mid(at);
    Pattern item;
    {
        QBuffer buffer(&header);
        Fio f(&buffer, Fio::Read);
        if (!item.loadHeader(&f))
            return;
    }
    (void)item.itemThumb();
    for (int round = 0; round < 2; ++round) {
        QByteArray copy = detail;
        QBuffer buffer(&copy);
        Fio f(&buffer, Fio::Read);
        Pattern sharer(item);
        if (!item.loadDetail(&f))
            return;
        use(item);
        use(sharer);
        if (round == 0)
            item.unloadDetail();
    }
}

void fromFile(const QByteArray& bytes)
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("input.ptn"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return;
    file.close();
    Pattern p;
    if (p.load(path, true)) {
        use(p);
        comesBack(p);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 2)
        return 0;
    switch (data[0] % 4) {
    case 0:
        fromOneStream(fuzz::bytes(data + 1, size - 1));
        break;
    case 1:
        headerAndDetail(fuzz::bytes(data + 2, size - 2), data[1]);
        break;
    case 2:
        fromFile(fuzz::bytes(data + 1, size - 1));
        break;
    default: {
        QMimeData mime;
        mime.setData(QString::fromLatin1(PatternDrag::mimeType), fuzz::bytes(data + 1, size - 1));
        Pattern p;
        if (PatternDrag::decode(&mime, &p)) {
            use(p);
            comesBack(p);
        }
        break;
    }
    }
    return 0;
}
