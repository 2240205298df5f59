#pragma once
// A vector pattern cut with a bit this program does not know by the time
// it is read: every road that reads one meets the "Unknown Bit" question.
// The bit exists only while the pattern is written (to a file, a drag's
// payload or a library item); one the user kept ("Continue") joins the
// bit list and is forgotten again when the OddBit goes, so that the next
// test meets the question too. Bits of one kind and size are one bit to
// the reader: each test takes a size of its own.
#include "bits/Bit.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/vector/SplineData.h"

#include <QFont>
#include <functional>

class OddBit
{
public:
    // A ballnose of `size` inches, named after it.
    explicit OddBit(float size)
        : name(QStringLiteral("%1\" Odd Ballnose").arg(double(size))), m_size(size)
    {
    }
    ~OddBit() { forget(); }
    OddBit(const OddBit&) = delete;
    OddBit& operator=(const OddBit&) = delete;

    // Runs `write` with the bit, while it exists.
    void withBit(const std::function<void(Bit*)>& write) const
    {
        Bit bit(name, Bit::Ballnose, m_size, 0);
        write(&bit);
    }
    // Runs `write` with the text pattern "ODD" (centreline rendering) whose
    // outlines carry the bit, while the bit exists.
    void withPattern(const std::function<void(const Pattern&)>& write) const
    {
        withBit([&](Bit* bit) { writePattern(bit, write); });
    }
    // The pattern as a pattern file.
    bool saveFile(const QString& path) const
    {
        bool saved = false;
        withPattern([&](const Pattern& p) { saved = p.save(path); });
        return saved;
    }
    // The pattern as a drag's payload.
    QByteArray payload() const
    {
        QByteArray bytes;
        withPattern([&](const Pattern& p) { bytes = PatternDrag(p).encodedData(PatternDrag::mimeType); });
        return bytes;
    }
    // The name of the bit a read pattern is cut with (empty: none).
    static QString bitOf(const Pattern& p)
    {
        const SplineData* s = p.data ? p.data->splines : nullptr;
        return s && s->bit() ? s->bit()->name : QString();
    }
    // A kept bit of this one's kind and size, taken off the bit list.
    void forget() const
    {
        for (Bit* b : Bit::bits())
            if (b->type == Bit::Ballnose && b->size == m_size && b->name == name) {
                delete b;
                return;
            }
    }

    const QString name;

private:
    static void writePattern(Bit* bit, const std::function<void(const Pattern&)>& write)
    {
        SplineData outlines;
        outlines.append(new VLinearSpline(QelMath::Point3d(0, 0, 0), QelMath::Point3d(2, 0, 0)));
        outlines.append(new VLinearSpline(QelMath::Point3d(2, 0, 0), QelMath::Point3d(2, 1, 0)));
        outlines.setCenterline(1);
        outlines.setBit(bit);
        Pattern p(QStringLiteral("Odd"), QStringLiteral("ODD"), &outlines, QList<QPoint>(3, QPoint()),
                  QFont(QStringLiteral("Sans"), 24), 1, 0, Pattern::Centerline, false);
        p.setItemName(QStringLiteral("Odd"), false);
        write(p);
    }

    float m_size;
};
