#pragma once
// The form of the path offset dialog: the distance of an offset path, the
// side it lies on, and how the gaps between offset segments are closed.
#include <QDialog>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class VPathOffsetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VPathOffsetDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                               Qt::WindowFlags fl = Qt::WindowFlags());
    ~VPathOffsetDialog() override;

    QLabel* distanceLabel;
    QLineEdit* distanceBox;
    QLabel* unitsLabel;
    QPushButton* flipButton;
    QLabel* filletLabel;
    QComboBox* filletBox;
    // Why the board shows no offset for the values entered; hidden while
    // it shows one.
    QLabel* noteLabel;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void setDistance();
    virtual void setFlip();
    virtual void setFillet();

protected:
    QVBoxLayout* VPathOffsetDialogLayout;
    QGridLayout* fieldsLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
