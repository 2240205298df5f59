#pragma once
// One load and one save of each relief record, as the round-trip property
// takes them (tests/common/RoundTrip.h): pattern records, ".ptr" streams,
// outlines, bits and packed path splines. Shared by the property tests and
// the fuzz targets.
#include "bits/Bit.h"
#include "foundation/io/Fio.h"
#include "relief/paths/PathSpline.h"
#include "relief/pattern/Pattern.h"
#include "relief/vector/SplineData.h"
#include "tests/common/RoundTrip.h"

#include <QBuffer>
#include <QDataStream>
#include <functional>
#include <memory>

namespace reliefrt {

// Reads with `read` from one stream and writes with `write` to a fresh one.
inline roundtrip::Saved viaFio(const QByteArray& input, const std::function<bool(Fio&)>& read,
                               const std::function<bool(Fio&)>& write)
{
    roundtrip::Saved s;
    QByteArray in = input;
    {
        QBuffer buffer(&in);
        Fio f(&buffer, Fio::Read);
        s.loaded = read(f) && !f.hasError();
        if (!s.loaded) {
            s.error = f.errorText();
            return s;
        }
    }
    QByteArray out("");
    QBuffer buffer(&out);
    Fio f(&buffer, Fio::Write);
    const bool ok = write(f) && !f.hasError();
    s.error = f.errorText();
    f.close();
    if (ok)
        s.bytes = out;
    return s;
}

// A pattern record in one stream (header and detail one after the other).
inline roundtrip::Saved pattern(const QByteArray& input)
{
    Pattern p;
    return viaFio(
        input, [&](Fio& f) { return (p = Pattern::load(&f)).data != nullptr; },
        [&](Fio& f) { return p.save(&f, nullptr); });
}

// The ".ptr" exchange stream.
inline roundtrip::Saved ptr(const QByteArray& input)
{
    roundtrip::Saved s;
    QDataStream in(input);
    std::unique_ptr<Pattern> p(Pattern::fromPtr(in, QStringLiteral("ptr")));
    s.loaded = p && p->data;
    if (!s.loaded) {
        s.error = QStringLiteral("not a pattern stream");
        return s;
    }
    QByteArray out("");
    QDataStream stream(&out, QIODevice::WriteOnly);
    p->toPtr(stream);
    if (stream.status() == QDataStream::Ok)
        s.bytes = out;
    else
        s.error = QStringLiteral("the stream could not be written");
    return s;
}

// An outline record.
inline roundtrip::Saved outline(const QByteArray& input)
{
    std::unique_ptr<SplineData> owned;
    return viaFio(
        input,
        [&](Fio& f) {
            bool known = false;
            owned.reset(SplineData::load(&f, &known));
            return owned != nullptr && !known;
        },
        [&](Fio& f) { return owned->save(&f); });
}

// A bit record. A bit read joins the process-wide list (or is one of it).
inline roundtrip::Saved bit(const QByteArray& input)
{
    Bit* b = nullptr;
    return viaFio(
        input, [&](Fio& f) { return (b = Bit::load(&f)) != nullptr; }, [&](Fio& f) { return b->save(&f); });
}

// A packed path spline.
inline roundtrip::Saved pathSpline(const QByteArray& input)
{
    PathSpline spline;
    return viaFio(
        input, [&](Fio& f) { return spline.load(&f); }, [&](Fio& f) { return spline.save(&f); });
}

// What a writer puts into a fresh stream; null when it fails.
inline QByteArray written(const std::function<bool(Fio&)>& write, QString* error = nullptr)
{
    QByteArray out("");
    QBuffer buffer(&out);
    Fio f(&buffer, Fio::Write);
    const bool ok = write(f) && !f.hasError();
    if (error)
        *error = f.errorText();
    f.close();
    return ok ? out : QByteArray();
}

} // namespace reliefrt
