#pragma once
// The form of the copy offset dialog: copies of the selected carvings along
// the board's x axis, further rows along its y axis, the spacing between
// them and an indent of the rows, with a preview of the face.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

class VOffsetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VOffsetDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                           Qt::WindowFlags fl = Qt::WindowFlags());
    ~VOffsetDialog() override;

    QGroupBox* groupBox1;
    QCheckBox* hCheckbox;
    QCheckBox* hReverseCheckbox;
    QLabel* hCountLabel;
    QSpinBox* hCountBox;
    QLabel* hSpacingLabel;
    QLineEdit* hSpacingBox;
    QLabel* hSpacingUnits;
    QGroupBox* groupBox2;
    QCheckBox* vCheckbox;
    QCheckBox* vReverseCheckbox;
    QLabel* vCountLabel;
    QSpinBox* vCountBox;
    QLabel* vSpacingLabel;
    QLineEdit* vSpacingBox;
    QLabel* vSpacingUnits;
    QCheckBox* vIndentCheckbox;
    QLineEdit* vIndentBox;
    QLabel* vIndentUnits;
    QCheckBox* vIndentAltCheckbox;
    QGroupBox* groupBox3;
    QWidget* preview;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void activate();
    virtual void drawPreview();
    virtual void help();

protected:
    QVBoxLayout* VOffsetDialogLayout;
    QHBoxLayout* mainLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
