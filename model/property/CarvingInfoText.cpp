/*
 * Converts between text and a CarvingInfo record through one table that ties a name to the members
 * holding its value, its enabled flag and, for some, its mixed flag. Reading splits the text,
 * looks the name up, turns the value into a double and lets Assign store it in the form the
 * field's type needs. Writing walks the same table in order and lets Show format what it finds.
 * Both directions scale lengths by the same board factor, so a length comes back in the unit it
 * was given in.
 */
#include "model/property/CarvingInfoText.h"
#include "model/board/Board.h"
#include "model/property/CarvingInfo.h"

#include <optional>
#include <variant>

namespace CarvingInfoText {

namespace {

// Properties that keep a flag apart from their value.
struct FlagPair
{
    // While this is false the value beside it means nothing; Show then reports no common value.
    bool CarvingInfo::*set;
    bool CarvingInfo::*value;
};

// Where an entry's value lives; lengths are Dim, the feather a float.
using Field = std::variant<std::optional<Dim> CarvingInfo::*, std::optional<int> CarvingInfo::*,
    std::optional<bool> CarvingInfo::*, std::optional<float> CarvingInfo::*, FlagPair>;

struct Entry
{
    const char* name;
    // Read by describe alone; parse neither checks nor sets it.
    bool CarvingInfo::*enabled;
    Field field;
    // Null for entries without a mixed state, so test the pointer before following it.
    bool CarvingInfo::*mixed;
};

// The value member is passed separately because it can differ from the name: "rotate" uses
// rotateEnabled but stores into rotateBy.
#define OPT(n, v) {#n, &CarvingInfo::n##Enabled, &CarvingInfo::v, nullptr}
#define TRI(n) {#n, &CarvingInfo::n##Enabled, &CarvingInfo::n, &CarvingInfo::n##Mixed}
#define PAIR(n) {#n, &CarvingInfo::n##Enabled, FlagPair{&CarvingInfo::n##Set, &CarvingInfo::n}, nullptr}
// The order here is the order of describe's lines and of names().
const Entry entries[] = {
    OPT(width, width), OPT(height, height), OPT(depth, depth), TRI(pierced), TRI(flatten), TRI(conform),
    OPT(inset, inset), OPT(rise, rise), OPT(angle, angle), PAIR(cutOut), OPT(invert, invert), OPT(hide, hide),
    OPT(clipType, clipType), OPT(profile, profile), OPT(length, length), OPT(radius, radius),
    OPT(rotate, rotateBy), PAIR(hCenter), PAIR(vCenter), OPT(mirrorH, mirrorH), OPT(mirrorV, mirrorV),
    OPT(mirrorBoth, mirrorBoth), OPT(mergeType, mergeType), OPT(optLevel, optLevel), OPT(feather, feather),
    OPT(draft, draft), PAIR(region), TRI(floorFeather),
};
#undef OPT
#undef TRI
#undef PAIR

// Show divides by this, so a board without a positive upm falls back to a factor of 1.
int unitsPerMeasure(const Board& b) { return b.upm > 0 ? b.upm : 1; }

QString yesNo(bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); }

// Writes a parsed number into an entry's field.
struct Assign
{
    CarvingInfo& info;
    double v;
    int upm;

    void operator()(std::optional<Dim> CarvingInfo::*m) const { info.*m = Dim(v * upm); }
    // The fraction is dropped, so 2.9 is stored as 2.
    void operator()(std::optional<int> CarvingInfo::*m) const { info.*m = int(v); }
    void operator()(std::optional<bool> CarvingInfo::*m) const { info.*m = v != 0; }
    void operator()(std::optional<float> CarvingInfo::*m) const { info.*m = float(v); }
    void operator()(FlagPair p) const
    {
        info.*(p.set) = true;
        info.*(p.value) = v != 0;
    }
};

// An entry's shared value as text; nothing where the selection differs.
struct Show
{
    const CarvingInfo& info;
    const Board& board;
    const char* unit;

    std::optional<QString> operator()(std::optional<Dim> CarvingInfo::*m) const
    {
        const std::optional<Dim>& x = info.*m;
        if (!x)
            return std::nullopt;
        // With upm 1000, "depth=0.25" is stored as 250 and printed here as "0.250 in".
        return QString::number(x->value() / unitsPerMeasure(board), 'f', 3) + QLatin1Char(' ') + QLatin1String(unit);
    }
    std::optional<QString> operator()(std::optional<int> CarvingInfo::*m) const
    {
        const std::optional<int>& x = info.*m;
        return x ? std::optional<QString>(QString::number(*x)) : std::nullopt;
    }
    std::optional<QString> operator()(std::optional<bool> CarvingInfo::*m) const
    {
        const std::optional<bool>& x = info.*m;
        return x ? std::optional<QString>(yesNo(*x)) : std::nullopt;
    }
    std::optional<QString> operator()(std::optional<float> CarvingInfo::*m) const
    {
        const std::optional<float>& x = info.*m;
        if (!x)
            return std::nullopt;
        return QString::number(double(*x), 'f', 3) + QStringLiteral(" in");
    }
    std::optional<QString> operator()(FlagPair p) const
    {
        return info.*(p.set) ? std::optional<QString>(yesNo(info.*(p.value))) : std::nullopt;
    }
};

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
    // Empty parts are skipped, so a trailing ';' is harmless and an empty text succeeds without a
    // change.
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(eq).trimmed(), value = pair.mid(eq + 1).trimmed();
        const Entry* entry = nullptr;
        for (const Entry& e : entries)
            if (name == QLatin1String(e.name))
                entry = &e;
        // Without '=' the index is -1, and with an empty name it is 0; both are refused here.
        bool ok = eq > 0 && entry;
        double v = ok ? value.toDouble(&ok) : 0;
        if (!ok) {
            if (error)
                *error = QStringLiteral("\"%1\" is no property setting (names: %2)").arg(pair, names().join(", "));
            // Pairs before the refused one have already been written to the record.
            return false;
        }
        std::visit(Assign{*info, v, unitsPerMeasure(board)}, entry->field);
        if (name == QLatin1String("rise"))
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
        // Tested before the value, so "mixed" wins over whatever the field holds.
        if (e.mixed && info.*(e.mixed))
            line += QStringLiteral("mixed");
        else
            line += std::visit(Show{info, board, unit}, e.field).value_or(QStringLiteral("differs"));
        out.append(line);
    }
    return out;
}

} // namespace CarvingInfoText
