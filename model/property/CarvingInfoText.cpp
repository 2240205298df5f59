#include "model/property/CarvingInfoText.h"
#include "model/board/Board.h"
#include "model/property/CarvingInfo.h"

namespace CarvingInfoText {

namespace {

enum Kind { Length, Integer, Flag, Feather };

struct Entry
{
    const char* name;
    Kind kind;
    bool CarvingInfo::*enabled;
    bool CarvingInfo::*set;
    Dim CarvingInfo::*length;
    int CarvingInfo::*number;
    bool CarvingInfo::*flag;
    bool CarvingInfo::*mixed;
};

#define LEN(n) {#n, Length, &CarvingInfo::n##Enabled, &CarvingInfo::n##Set, &CarvingInfo::n, nullptr, nullptr, nullptr}
#define INT(n, v) {#n, Integer, &CarvingInfo::n##Enabled, &CarvingInfo::n##Set, nullptr, &CarvingInfo::v, nullptr, nullptr}
#define FLAG(n) {#n, Flag, &CarvingInfo::n##Enabled, &CarvingInfo::n##Set, nullptr, nullptr, &CarvingInfo::n, nullptr}
#define TRI(n) {#n, Flag, &CarvingInfo::n##Enabled, &CarvingInfo::n##Set, nullptr, nullptr, &CarvingInfo::n, &CarvingInfo::n##Mixed}
const Entry entries[] = {
    LEN(width), LEN(height), LEN(depth), TRI(pierced), TRI(flatten), TRI(conform), LEN(inset),
    LEN(rise), INT(angle, angle), FLAG(cutOut), FLAG(invert), FLAG(hide), INT(clipType, clipType),
    INT(profile, profile), LEN(length), LEN(radius), INT(rotate, rotateBy), FLAG(hCenter), FLAG(vCenter),
    FLAG(mirrorH), FLAG(mirrorV), FLAG(mirrorBoth), INT(mergeType, mergeType), INT(optLevel, optLevel),
    {"feather", Feather, &CarvingInfo::featherEnabled, &CarvingInfo::featherSet, nullptr, nullptr, nullptr, nullptr},
    INT(draft, draft), FLAG(region), TRI(floorFeather),
};
#undef LEN
#undef INT
#undef FLAG
#undef TRI

int unitsPerMeasure(const Board& b) { return b.upm > 0 ? b.upm : 1; }

} // namespace

QStringList names()
{
    QStringList out;
    for (const Entry& e : entries)
        out.append(QString::fromLatin1(e.name));
    return out;
}

bool parse(const QString& text, const Board& board, CarvingInfo* info, QString* error)
{
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(eq).trimmed(), value = pair.mid(eq + 1).trimmed();
        const Entry* entry = nullptr;
        for (const Entry& e : entries)
            if (name == QLatin1String(e.name))
                entry = &e;
        bool ok = eq > 0 && entry;
        double v = ok ? value.toDouble(&ok) : 0;
        if (!ok) {
            if (error)
                *error = QStringLiteral("\"%1\" is no property setting (names: %2)").arg(pair, names().join(", "));
            return false;
        }
        info->*(entry->set) = true;
        switch (entry->kind) {
        case Length:
            info->*(entry->length) = Dim(v * unitsPerMeasure(board));
            break;
        case Integer:
            info->*(entry->number) = int(v);
            break;
        case Flag:
            info->*(entry->flag) = v != 0;
            break;
        case Feather:
            info->feather = float(v);
            break;
        }
        if (entry->length == &CarvingInfo::rise)
            info->riseIsDimension = true;
    }
    return true;
}

QStringList describe(const CarvingInfo& info, const Board& board)
{
    QStringList out;
    const char* unit = board.measureSystem == Centimeters ? "cm" : "in";
    for (const Entry& e : entries) {
        if (!(info.*(e.enabled)))
            continue;
        QString line = QString::fromLatin1(e.name) + QStringLiteral(": ");
        if (e.mixed && info.*(e.mixed))
            line += QStringLiteral("mixed");
        else if (!(info.*(e.set)))
            line += QStringLiteral("differs");
        else if (e.kind == Length)
            line += QString::number((info.*(e.length)).value() / unitsPerMeasure(board), 'f', 3) + QLatin1Char(' ')
                + QLatin1String(unit);
        else if (e.kind == Integer)
            line += QString::number(info.*(e.number));
        else if (e.kind == Flag)
            line += info.*(e.flag) ? QStringLiteral("yes") : QStringLiteral("no");
        else
            line += QString::number(double(info.feather), 'f', 3) + QStringLiteral(" in");
        out.append(line);
    }
    return out;
}

} // namespace CarvingInfoText
