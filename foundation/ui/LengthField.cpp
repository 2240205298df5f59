#include "foundation/ui/LengthField.h"

#include <QRegularExpression>
#include <atomic>
#include <cmath>

namespace {

const LengthFieldMaker g_standIn;
// Not owned: an installed maker must outlive its use here.
std::atomic<const LengthFieldMaker*> g_maker{nullptr};

// Null when the field has no validator or one of another kind; the limit setters then do nothing.
DecimalFieldValidator* standInValidator(const QLineEdit* field)
{
    return qobject_cast<DecimalFieldValidator*>(const_cast<QValidator*>(field->validator()));
}

} // namespace

QValidator::State DecimalFieldValidator::validate(QString& text, int&) const
{
    static const QRegularExpression shape(QStringLiteral("^(-?)(\\d*)(\\.\\d*)?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return Invalid;
    if (!m.captured(1).isEmpty() && minimum >= 0)
        return Invalid;
    const QString whole = m.captured(2);
    // Only the whole part is compared: with a maximum of 999, "999.9" passes and "1000" is
    // refused. The 0.001 lets a maximum stored as 11.9999 count as 12.
    if (!whole.isEmpty() && whole.toDouble() > std::trunc(maximum + 0.001))
        return Invalid;
    if (whole.isEmpty() && m.captured(3).size() <= 1)
        return Intermediate; // "", "-", "." and "-." are on their way to a number
    return Acceptable;
}

QLineEdit* LengthFieldMaker::create(QWidget* parent, const char* name) const
{
    auto* field = new QLineEdit(parent);
    if (name)
        field->setObjectName(QLatin1String(name));
    field->setValidator(new DecimalFieldValidator(field));
    return field;
}

double LengthFieldMaker::value(const QLineEdit* field) const
{
    const QString t = field->text();
    if (t.isEmpty())
        return 0;
    // The trip through float rounds the value to single precision.
    return double(float(t.toDouble()));
}

bool LengthFieldMaker::valid(const QLineEdit* field) const
{
    QString t = field->text();
    int pos = 0;
    const QValidator* v = field->validator();
    return v && v->validate(t, pos) == QValidator::Acceptable;
}

void LengthFieldMaker::setValue(QLineEdit* field, double value, int precision) const
{
    if (precision <= 0)
        field->setText(QString::asprintf("%d", int(value + 0.5)));
    else
        field->setText(QString::asprintf("%.*f", precision, value));
}

void LengthFieldMaker::setMinLimit(QLineEdit* field, double minimum) const
{
    if (DecimalFieldValidator* v = standInValidator(field))
        v->minimum = minimum;
}

void LengthFieldMaker::setMaxLimit(QLineEdit* field, double maximum) const
{
    if (DecimalFieldValidator* v = standInValidator(field))
        v->maximum = maximum;
}

const LengthFieldMaker& LengthFieldMaker::instance()
{
    const LengthFieldMaker* m = g_maker.load();
    return m ? *m : g_standIn;
}

void LengthFieldMaker::install(const LengthFieldMaker* maker)
{
    g_maker.store(maker);
}
