/*
 * Turns the dialog's controls into colorChanged() signals that carry the rotation. The colour mode
 * is not in the signal: followers read m_colorOK when it arrives, so it must be stored before each
 * emit. Showing the dialog saves the controls' state for reject() to restore.
 */
#include "patterneditor/ui/dialogs/ColorizationDlg.h"

#include "patterneditor/ui/canvas/CanvasView.h"

#include <QCheckBox>
#include <QDial>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

ColorizationDlg::ColorizationDlg(QWidget* parent, const char* name, bool modal)
    : VColorizationDlg(parent, name, modal)
{
    connect(colorizationBox, &QSpinBox::valueChanged, this, &ColorizationDlg::valueChanged);
    connect(noColorBox, &QCheckBox::stateChanged, this, &ColorizationDlg::colorizationOK);
    connect(resetButton, &QPushButton::clicked, this, &ColorizationDlg::reset);
    reset();
}

int ColorizationDlg::offset() const
{
    return colorizationDial->value();
}

void ColorizationDlg::follow(CanvasView* view)
{
    QPointer<CanvasView> guard(view);
    // With view as the context object, the connection ends when the view is destroyed. Nothing is
    // applied at the time of the call; the view waits for the next signal.
    connect(this, &ColorizationDlg::colorChanged, view, [this, guard](int offset) {
        if (!guard)
            return;
        guard->setColorization(m_colorOK);
        guard->buildColorTable(offset);
    });
}

void ColorizationDlg::showEvent(QShowEvent* e)
{
    m_savedValue = colorizationDial->value();
    m_savedNoColor = noColorBox->isChecked();
    VColorizationDlg::showEvent(e);
}

void ColorizationDlg::valueChanged(int value)
{
    emit colorChanged(value);
}

void ColorizationDlg::colorizationOK(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    m_colorOK = state == Qt::Unchecked;
    emit colorChanged(colorizationDial->value());
}

void ColorizationDlg::reset()
{
    m_savedValue = 0;
    m_colorOK = true;
    colorizationDial->setValue(0);
    noColorBox->setChecked(false);
    // Emitted even if both controls already stood at their defaults, when they would signal
    // nothing themselves.
    emit colorChanged(0);
}

void ColorizationDlg::reject()
{
    // A changed checkbox passes through colorizationOK(), which also puts m_colorOK back.
    noColorBox->setChecked(m_savedNoColor);
    colorizationDial->setValue(m_savedValue);
    VColorizationDlg::reject();
}
