/*
 * Judges a text by replaying it key by key through the length entry and comparing what the entry
 * rebuilt with what was typed. The two-argument validate does this work; the Qt override tries
 * variable names before it, and numberValue reads the worth out of the record it filled.
 */
#include "foundation/entry/FractionValidator.h"

#include <QRegularExpression>
#include <limits>

namespace {

// The largest whole part: the maximum plus a little, truncated, kept within
// the entry's 32-bit field.
int wholeLimit(double maximum)
{
    // The small addition keeps a maximum held as 23.9999999 at 24 when int() truncates.
    const double w = maximum + 0.001;
    // The negated comparison also catches NaN, whose conversion to int would be undefined.
    if (!(w < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    if (w < double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(w);
}

} // namespace

FractionValidator::FractionValidator(QObject* parent) : QValidator(parent) {}

bool FractionValidator::validName(const QString& text)
{
    static const QRegularExpression name(QStringLiteral("\\A[a-z]\\w*\\z"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(text).hasMatch();
}

QValidator::State FractionValidator::validate(QString& text, int&) const
{
    if (m_allowVars && validName(text))
        return Acceptable;
    lenEntry_t entry;
    return validate(text, &entry);
}

QValidator::State FractionValidator::validate(const QString& text, lenEntry_t* entry) const
{
    len_init(entry, wholeLimit(m_maximum), 99, 3, m_minimum < 0 ? 1u : 0u);
    const QByteArray typed = text.toLatin1();
    for (const QChar c : text) {
        const char key = c.toLatin1();
        const bool digitOrMinus = (key >= '0' && key <= '9') || key == '-';
        if (m_intOnly && !digitOrMinus)
            return Invalid;
        // The field never feeds a backspace: a pasted control character is no key.
        if (key == 8 || key == 0)
            return Invalid;
        if (len_process(entry, key) != 0)
            return Invalid;
    }

    const QByteArray echo(len_str(entry));
    qsizetype t = 0, e = 0;
    if (typed.startsWith('-') && echo.startsWith('-'))
        t = e = 1;
    // "0.5" comes back as ".5", because the point replaces the entry's initial zero; stepping over
    // the typed zero lets the two match.
    if (echo.mid(e).startsWith('.') && typed.mid(t).startsWith("0."))
        ++t;
    else if (typed.mid(t).startsWith('.') && echo.mid(e).startsWith("0."))
        ++e;
    // The entry drops some keys without refusing them: "1000" under a limit of 999 leaves "100",
    // and this comparison catches it. An empty text skips it, since the entry then still reads
    // "0".
    if (t < typed.size() && typed.mid(t) != echo.mid(e))
        return Invalid;
    return len_isValid(entry) ? Acceptable : Intermediate;
}

float FractionValidator::numberValue(const QString& text) const
{
    lenEntry_t entry;
    validate(text, &entry);
    return len_float(&entry);
}
