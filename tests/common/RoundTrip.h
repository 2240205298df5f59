#pragma once
// The round-trip property of a stored format: whatever loads is saved; that
// loads again and saves to the very same bytes. Tests check it over fixtures
// and over objects made through the API; fuzz targets check it over every
// input that loads. No test framework here, so that both can use it.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <functional>

namespace roundtrip {

// One load and one save. `loaded` tells whether the input was taken; the
// saved bytes are null when the save failed; `error` says why either failed.
struct Saved
{
    bool loaded = false;
    QByteArray bytes;
    QString error;
};
using LoadSave = std::function<Saved(const QByteArray& input)>;

struct Outcome
{
    bool loaded = false; // the input loaded: the property applies
    bool holds = true;
    QString detail;      // why it does not hold
    QByteArray first, second;
};

// The first offset where two byte arrays differ, with the bytes around it.
inline QString firstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 8);
    return QStringLiteral("saves differ at offset %1 (sizes %2 and %3): ...%4 / ...%5")
        .arg(at)
        .arg(a.size())
        .arg(b.size())
        .arg(QString::fromLatin1(a.mid(from, 24).toHex(' ')), QString::fromLatin1(b.mid(from, 24).toHex(' ')));
}

// Whether bytes a writer saved load and save again to themselves; *detail
// says why not.
inline bool comesBack(const QByteArray& saved, const LoadSave& loadSave, QString* detail = nullptr)
{
    const Saved again = loadSave(saved);
    QString why;
    if (!again.loaded)
        why = QStringLiteral("what was saved does not load: ") + again.error;
    else if (again.bytes.isNull())
        why = QStringLiteral("what was saved loads, but its save failed: ") + again.error;
    else if (again.bytes != saved)
        why = firstDifference(saved, again.bytes);
    if (detail)
        *detail = why;
    return why.isEmpty();
}

// Load, save, load, save: the two saves must be the same bytes.
inline Outcome check(const QByteArray& input, const LoadSave& loadSave)
{
    Outcome o;
    const Saved one = loadSave(input);
    if (!one.loaded) {
        o.detail = one.error;
        return o;
    }
    o.loaded = true;
    o.first = one.bytes;
    if (one.bytes.isNull()) {
        o.holds = false;
        o.detail = QStringLiteral("it loaded, but its save failed: ") + one.error;
        return o;
    }
    const Saved two = loadSave(one.bytes);
    o.second = two.bytes;
    if (!two.loaded) {
        o.holds = false;
        o.detail = QStringLiteral("what was saved does not load: ") + two.error;
    } else if (two.bytes.isNull()) {
        o.holds = false;
        o.detail = QStringLiteral("what was saved loads, but its save failed: ") + two.error;
    } else if (two.bytes != one.bytes) {
        o.holds = false;
        o.detail = firstDifference(one.bytes, two.bytes);
    }
    return o;
}

} // namespace roundtrip
