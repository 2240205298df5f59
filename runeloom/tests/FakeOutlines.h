#pragma once
// A made-up font whose layout can be worked out by hand: every character is
// one glyph (its code) except 'W', which is two, and '_', which is none.
// A glyph's outline is a move to (0, 0) and a line to (5, -8); its advance
// is (10, 0). A line's ink box starts at x 0, spans 10 per character, and
// runs from y -8 to 0; the ascent is 12.
#include "runeloom/FontGlyph.h"

class FakeOutlines : public GlyphOutlineSource
{
public:
    QRect boundingRect(const QString& line) const override
    {
        return QRect(0, -8, 10 * int(line.size()), 9);
    }
    QList<quint32> glyphIndexes(const QString& text) const override
    {
        QList<quint32> out;
        for (QChar c : text) {
            if (c == QLatin1Char('_'))
                continue;
            out.append(c.unicode());
            if (c == QLatin1Char('W'))
                out.append(c.unicode() + 1000);
        }
        return out;
    }
    QList<QPointF> advances(const QList<quint32>& glyphs) const override
    {
        return QList<QPointF>(glyphs.size(), QPointF(10, 0));
    }
    QPainterPath outline(quint32) const override
    {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(5, -8);
        return p;
    }
    qreal ascent() const override { return 12; }
};
