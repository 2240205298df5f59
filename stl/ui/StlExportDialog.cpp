/*
 * Keeps the target count and the error limit as numbers behind the form's text fields. The
 * constructor fills the fields, then runs the same parse slots that a later edit runs. A slider
 * move goes to the number and the field; a typed count goes to the number and the slider. The
 * event filter decides when typed text counts as entered.
 */
#include "stl/ui/StlExportDialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <climits>

StlExportDialog::StlExportDialog(unsigned int initialTriangles, unsigned int targetTriangles, double maxError,
                                 QWidget* parent, const char* name, bool modal, unsigned int flags)
    : VStlExportDialog(parent, name, modal, Qt::WindowFlags(int(flags)))
{
    _initialTrianglesEdit->setText(QString::number(initialTriangles));
    _targetTrianglesEdit->setText(QString::number(targetTriangles));
    _maxErrorEdit->setText(QString::number(maxError, 'g', 6));

    // The slider's range is an int; counts beyond it stop at its end.
    const int top = int(std::min<unsigned int>(initialTriangles, unsigned(INT_MAX)));
    _triangleSlider->setMinimum(1);
    _triangleSlider->setMaximum(std::max(1, top));
    // 1000 initial triangles give a single step of 10 and a page step of 100; small counts fall
    // back to 1.
    _triangleSlider->setSingleStep(initialTriangles > 100 ? int(initialTriangles / 100) : 1);
    _triangleSlider->setPageStep(initialTriangles > 10 ? int(initialTriangles / 10) : 1);

    targetTrianglesChanged();
    maxErrorChanged();

    _targetTrianglesEdit->installEventFilter(this);
    _maxErrorEdit->installEventFilter(this);
    // Connected last, so a starting target outside the slider's range is kept and not replaced by
    // the slider's end value.
    connect(_triangleSlider, &QSlider::valueChanged, this, &StlExportDialog::triangleSliderChanged);
}

StlExportDialog::~StlExportDialog() = default;

unsigned int StlExportDialog::initialTrianglesFor(int width, int height)
{
    if (width < 2 || height < 2)
        return 0;
    // A 101 x 51 map has 100 x 50 cells, so 10000 triangles.
    return 2u * unsigned(width - 1) * unsigned(height - 1);
}

void StlExportDialog::targetTrianglesChanged()
{
    bool ok = false;
    const unsigned int v = _targetTrianglesEdit->text().trimmed().toUInt(&ok, 10);
    // Text that is not a whole number, or does not fit an unsigned int, counts as 0.
    m_targetTriangles = ok ? v : 0;
    _triangleSlider->setValue(int(std::min<unsigned int>(m_targetTriangles, unsigned(INT_MAX))));
}

void StlExportDialog::triangleSliderChanged()
{
    m_targetTriangles = unsigned(_triangleSlider->value());
    _targetTrianglesEdit->setText(QString::number(m_targetTriangles));
}

void StlExportDialog::maxErrorChanged()
{
    bool ok = false;
    const double v = _maxErrorEdit->text().trimmed().toDouble(&ok);
    m_maxError = ok ? v : 0.0;
}

bool StlExportDialog::eventFilter(QObject* watched, QEvent* event)
{
    const bool target = watched == _targetTrianglesEdit, error = watched == _maxErrorEdit;
    if (target || error) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                target ? targetTrianglesChanged() : maxErrorChanged();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            target ? targetTrianglesChanged() : maxErrorChanged();
            // The field must still see its own focus loss.
            return false;
        }
    }
    return VStlExportDialog::eventFilter(watched, event);
}
