/*
 * Declares an abstract form whose slots a derived class must implement; the widgets are public so
 * that it can read and set them directly.
 */
#pragma once
// The form of the keyhole dialog: the slot's depth, direction and length.
#include <QDialog>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class VKeyholeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VKeyholeDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags fl = Qt::WindowFlags());
    ~VKeyholeDialog() override;

    QLabel* depthLabel;
    QLineEdit* depthBox;
    QLabel* depthUnitLabel;
    QLabel* directionLabel;
    QComboBox* directionComboBox;
    QLabel* lengthLabel;
    QLineEdit* lengthBox;
    QLabel* lengthUnitLabel;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    // The form's constructor ties only validateDepth() to a signal; a derived class decides when
    // the other two slots run.
    virtual void updateDepthLimits() = 0;
    virtual void validateDepth(const QString&) = 0;
    virtual void recheckDepth(const QString&) = 0;

protected:
    QVBoxLayout* VKeyholeDialogLayout;
    QGridLayout* fieldsLayout;
    QVBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
