#pragma once
// A spin box that keeps an integer value but shows and reads it as a
// decimal number: the value times a scale factor, with a set number of
// decimals. Callers change the factor when the unit of measure changes.
#include <QSpinBox>

class DoubleBox : public QSpinBox
{
    Q_OBJECT
public:
    DoubleBox(int minimum, int maximum, int step, QWidget* parent = nullptr, const char* name = nullptr);
    explicit DoubleBox(QWidget* parent = nullptr, const char* name = nullptr);

    void init(int minimum, int maximum, int step);
    void setScalar(double scalar);
    double getScalar() const { return m_scalar; }
    // Takes effect at the next redisplay.
    void setPlaces(int places) { m_places = places; }
    int getPlaces() const { return m_places; }
    // Whether typed text may hold decimals (the spin box's own check admits
    // whole numbers only).
    void setDecimalInput(bool on) { m_decimalInput = on; }

signals:
    void dblValueChanged(double value);

public slots:
    void intValueChanged(int value);

    QValidator::State validate(QString& text, int& pos) const override;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;

private:
    double m_scalar = 1.0;
    int m_places = 3;
    bool m_decimalInput = false;
};
