#pragma once
// What the independent writer (tests/data/dxf/ezdxf/make_drawings.py) wrote
// and read of each arc of a drawing of turns whose angles were printed with
// few digits, and what the two angle texts say of the arc's span, worked
// out there exactly from their digits (Python's decimals).
#include "dxf/reader/tests/ImportedDrawing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>

namespace dxftest {

struct WrittenTurn
{
    QString format;
    // Written as a circle: a to a + 360 before the printing.
    bool circle = false;
    // The writer's own reading of the printed file (360 for a circle).
    double span = 0;
    // End minus start as the texts give them, what rounding to their digits
    // leaves open, and whether that span lies within it of a whole turn.
    double textSpan = 0;
    double rounding = 0;
    bool textFull = false;

    // A full turn by what the file tells: written as one, or one its texts
    // cannot tell from one.
    bool full() const { return circle || textFull; }
    // The span the texts give, within a turn (degrees).
    double textSpanInTurn() const
    {
        const double s = std::fmod(textSpan, 360.0);
        return s < 0 ? s + 360 : s;
    }
    QString trace(int index) const
    {
        return QStringLiteral("arc %1 (%2, written as %3): texts span %4 (rounding %5), the writer reads %6")
            .arg(index + 1)
            .arg(format, circle ? QStringLiteral("a circle") : QStringLiteral("an arc"))
            .arg(textSpan, 0, 'g', 17)
            .arg(rounding, 0, 'g', 3)
            .arg(span, 0, 'g', 17);
    }
};

// The drawings of turns written with few digits, each with the writer's
// record of it: angles rounded before the writer wrote them, and every
// number of the ARCs printed again after.
struct TurnDrawing
{
    const char* drawing;
    const char* json;
};
inline constexpr TurnDrawing turnDrawings[] = {{"ezdxf/text-digit-turns.dxf", "ezdxf/text-digit-turns.json"},
                                               {"ezdxf/reprinted-turns.dxf", "ezdxf/reprinted-turns.json"}};

// The names a report gives on its line that starts so, before the words
// "which may come to a board as single points: " (each name's
// parenthesis left off).
inline QStringList namedOnPointLine(const QString& report, const QString& start)
{
    const QString head = QStringLiteral("which may come to a board as single points: ");
    QStringList names;
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(head); line.startsWith(start) && at >= 0)
        {
            static const QRegularExpression name(QStringLiteral("(?:^|, )([A-Za-z]+[0-9]+)"));
            for (const auto& m : name.globalMatch(line.mid(at + head.size())))
                names << m.captured(1);
        }
    return names;
}

// The names a report gives as smaller than a cell of a board.
inline QStringList namedAsSmall(const QString& report)
{
    return namedOnPointLine(report, QStringLiteral("Entities smaller than a cell"));
}

// The arcs a report names as shorter than a cell for their angles alone
// (their circles are not).
inline QStringList namedAsSlivers(const QString& report)
{
    return namedOnPointLine(report, QStringLiteral("Arcs whose two angles lie so close"));
}

inline QList<WrittenTurn> writtenTurns(const char* json)
{
    QFile f(fixture(json));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << json;
    QList<WrittenTurn> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject o = v.toObject();
        WrittenTurn w;
        w.format = o["format"].toString();
        w.circle = o["written"].toString() == QLatin1String("circle");
        w.span = o["span"].toDouble();
        w.textSpan = o["textSpan"].toDouble();
        w.rounding = o["rounding"].toDouble();
        w.textFull = o["textFull"].toBool();
        out << w;
    }
    return out;
}

} // namespace dxftest
