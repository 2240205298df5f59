#pragma once
// The length entry fields of the dialogs, behind a small seam. The
// program's own field, with the keystroke rules of lengths (fractions such
// as "1 3/8", limits checked as the user types), belongs to the application
// shell, and the shell sits above the dialogs: it installs a maker for its
// field at start-up. Until one is installed (tests, tools) a plain decimal
// field stands in, keeping the same contract: the same limits on typing,
// the value of an empty text is 0, values read in single precision, and
// shown with a given number of decimals.
#include <QLineEdit>
#include <QValidator>

class LengthFieldMaker
{
public:
    virtual ~LengthFieldMaker() = default;

    virtual QLineEdit* create(QWidget* parent, const char* name) const;
    // The number the text stands for; 0 for an empty text.
    virtual double value(const QLineEdit* field) const;
    // The text is a complete, acceptable value.
    virtual bool valid(const QLineEdit* field) const;
    // Shows the value with `precision` decimals (the rounded whole number
    // for a precision of 0 or less).
    virtual void setValue(QLineEdit* field, double value, int precision) const;
    // A minimum of 0 or more keeps a minus sign from being typed; the whole
    // part of what is typed may not exceed the maximum.
    virtual void setMinLimit(QLineEdit* field, double minimum) const;
    virtual void setMaxLimit(QLineEdit* field, double maximum) const;

    // The installed maker, or the stand-in.
    static const LengthFieldMaker& instance();
    // Installs a maker (not owned); null goes back to the stand-in.
    static void install(const LengthFieldMaker* maker);
};

// The stand-in's validator: an optional minus sign (only while the minimum
// is below 0), digits and one decimal point.
class DecimalFieldValidator : public QValidator
{
    Q_OBJECT
public:
    explicit DecimalFieldValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& text, int& pos) const override;

    double minimum = -999;
    double maximum = 999;
};

// Short forms for the dialogs.
namespace lengthField {
inline QLineEdit* create(QWidget* parent, const char* name)
{
    return LengthFieldMaker::instance().create(parent, name);
}
inline double value(const QLineEdit* f)
{
    return LengthFieldMaker::instance().value(f);
}
inline bool valid(const QLineEdit* f)
{
    return LengthFieldMaker::instance().valid(f);
}
inline void setValue(QLineEdit* f, double v, int precision)
{
    LengthFieldMaker::instance().setValue(f, v, precision);
}
inline void setMinLimit(QLineEdit* f, double v)
{
    LengthFieldMaker::instance().setMinLimit(f, v);
}
inline void setMaxLimit(QLineEdit* f, double v)
{
    LengthFieldMaker::instance().setMaxLimit(f, v);
}
} // namespace lengthField
