#pragma once
// The form of the vector group editor: the view that hosts the editing
// canvas above the row of the selection mode, the bit, Hide, Reset, OK and
// Cancel.
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class ViewArea;

class VVectorGroupWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VVectorGroupWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    ViewArea* vectorGroupView;
    QGroupBox* modeButtonGroup;
    QButtonGroup* modeButtons;
    QRadioButton* toggleRadioButton;
    QRadioButton* alternatingRadioButton;
    QRadioButton* allRadioButton;
    QComboBox* bitComboBox;
    QPushButton* hidePushButton;
    QPushButton* resetPushButton;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void okPressed() = 0;
    virtual void cancelPressed() = 0;
    virtual void languageChange();
    virtual void hideToggled(bool on) = 0;
    virtual void resetPressed() = 0;

protected:
    QVBoxLayout* VVectorGroupWidgetLayout;
    QHBoxLayout* layout8;
};
