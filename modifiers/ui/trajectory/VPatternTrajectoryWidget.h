/*
 * Declares an abstract form that holds widgets but no editing state. The constructor creates the
 * widgets and connects OK and Cancel to the two pure virtual slots, so a subclass supplies the
 * behaviour and works on the controls directly through the public pointers.
 */
#pragma once
// The form of the pattern trajectory editor: the view that hosts the
// editing canvas above a row of titled groups, each with the control of
// pattern slot 1 above the control of slot 2, and the buttons.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ViewArea;

class VPatternTrajectoryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VPatternTrajectoryWidget(QWidget* parent = nullptr, const char* name = nullptr,
                                      Qt::WindowFlags flags = {});

    // The pointers have no initialisers here; the constructor assigns each one. Qt's parent-child
    // ownership deletes the widgets with the form, so nobody else should.
    ViewArea* patternTrajectoryView;
    QGroupBox* CountGroupBox_5;
    QPushButton* addPatternButton;
    QPushButton* delPatternButton;
    QGroupBox* patternGroupBox;
    QButtonGroup* patternButtons;
    QPushButton* pat1Button;
    QPushButton* pat2Button;
    QGroupBox* CountGroupBox;
    QLineEdit* countEdit1;
    QLineEdit* countEdit2;
    QGroupBox* CountGroupBox_2;
    QLineEdit* spacingEdit1;
    QLineEdit* spacingEdit2;
    // Labels 1 and 2 follow the spacing fields, 3 and 4 the tangent fields, 5 and 6 the normal
    // fields.
    QLabel* unitsLabel1;
    QLabel* unitsLabel2;
    QGroupBox* groupBox9;
    QCheckBox* centerCheckBox1;
    QCheckBox* centerCheckBox2;
    QGroupBox* CountGroupBox_3;
    QLineEdit* tangentEdit1;
    QLineEdit* tangentEdit2;
    QLabel* unitsLabel3;
    QLabel* unitsLabel4;
    QGroupBox* groupBox9_2;
    QCheckBox* projectedCheckBox1;
    QCheckBox* projectedCheckBox2;
    QGroupBox* CountGroupBox_4;
    QLineEdit* normalEdit1;
    QLineEdit* normalEdit2;
    QLabel* unitsLabel5;
    QLabel* unitsLabel6;
    QGroupBox* CountGroupBox_4_2;
    QLineEdit* hTiltEdit1;
    QLineEdit* hTiltEdit2;
    QGroupBox* CountGroupBox_4_3;
    QLineEdit* vTiltEdit1;
    QLineEdit* vTiltEdit2;
    QPushButton* previewButton;
    QPushButton* buttonCancel;
    QPushButton* buttonOk;

public slots:
    // Already connected to buttonOk and buttonCancel by the constructor.
    virtual void okPressed() = 0;
    virtual void cancelPressed() = 0;
    virtual void languageChange();

protected:
    QVBoxLayout* VPatternTrajectoryWidgetLayout;
    QHBoxLayout* groupsLayout;
    QHBoxLayout* buttonsLayout;
};
