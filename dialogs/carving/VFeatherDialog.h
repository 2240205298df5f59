#pragma once
// Two small forms without a class of their own. The feather control, shown
// after a feather command: flip the feather of the selection to its other
// side, or accept it. The wood-type notice about choosing the wood type for
// cut-out operations; it belongs to the form set, nothing opens it yet.
#include <QDialog>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class VFeatherDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VFeatherDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags fl = Qt::WindowFlags());
    ~VFeatherDialog() override;

    QPushButton* flipButton;
    QPushButton* buttonOk;

protected:
    QHBoxLayout* VFeatherDialogLayout;

protected slots:
    virtual void languageChange();
};

class VWoodTypeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VWoodTypeDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags fl = Qt::WindowFlags());
    ~VWoodTypeDialog() override;

    QLabel* textLabel1;
    QCheckBox* noMoreCheckBox;
    QPushButton* buttonOk;

protected:
    QVBoxLayout* VWoodTypeDialogLayout;

protected slots:
    virtual void languageChange();
};
