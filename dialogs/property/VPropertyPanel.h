#pragma once
// The form of the property input bar: the check boxes, labels, length
// fields and the aspect button of the selected carvings' properties, and the
// feather choices.
#include "dialogs/property/PropertyControls.h"
#include <QWidget>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class VPropertyPanel : public QWidget, public PropertyControls
{
    Q_OBJECT
public:
    explicit VPropertyPanel(QWidget* parent = nullptr, const char* name = nullptr);

    // The feather drop-down (its entries are the controls' feather
    // actions).
    QToolButton* featherCombo;

    // The form's controls for the bar's logic.
    const PropertyControls& controls() const { return *this; }

protected:
    virtual void languageChange();
};
