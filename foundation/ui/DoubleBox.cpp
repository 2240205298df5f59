#include "foundation/ui/DoubleBox.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

DoubleBox::DoubleBox(int minimum, int maximum, int step, QWidget* parent, const char* name) : QSpinBox(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    init(minimum, maximum, step);
    connect(this, &QSpinBox::valueChanged, this, &DoubleBox::intValueChanged);
}

DoubleBox::DoubleBox(QWidget* parent, const char* name) : DoubleBox(1, 1, 1, parent, name) {}

void DoubleBox::init(int minimum, int maximum, int step)
{
    setMinimum(minimum);
    setMaximum(maximum);
    setSingleStep(step);
}

void DoubleBox::setScalar(double scalar)
{
    m_scalar = scalar;
    // Redisplay the same value with the new factor.
    lineEdit()->setText(textFromValue(value()));
}

void DoubleBox::intValueChanged(int value)
{
    emit dblValueChanged(value * m_scalar);
}

QString DoubleBox::textFromValue(int value) const
{
    return QStringLiteral("%1").arg(value * m_scalar, 0, 'f', m_places);
}

int DoubleBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || m_scalar == 0)
        return value();
    // Truncated toward zero, after allowing for the quotient's rounding
    // error: 0.7 at a scale of 0.1 is 7, not 6.9999... made 6.
    const double q = number / m_scalar;
    if (std::isnan(q))
        return value();
    // A number far past the range (more than an int holds once scaled)
    // is the nearest end of it, as a number just past it is.
    const double bounded = std::clamp(q, double(minimum()), double(maximum()));
    return int(bounded + (bounded < 0 ? -1e-9 : 1e-9) * std::max(1.0, std::fabs(bounded)));
}

QValidator::State DoubleBox::validate(QString& text, int& pos) const
{
    if (m_decimalInput) {
        const QString t = text.trimmed();
        if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("."))
            return QValidator::Intermediate;
        bool ok = false;
        t.toDouble(&ok);
        return ok ? QValidator::Acceptable : QValidator::Invalid;
    }
    // Whole numbers only, as a plain spin box admits them.
    return QSpinBox::validate(text, pos);
}
