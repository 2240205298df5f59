#pragma once
// The form of the progress window: a label and a Cancel button in a frame,
// then the progress bar.
#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class VProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VProgressDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags fl = {});

    QFrame* ctrlFrame;
    QLabel* label;
    QPushButton* cancelButton;
    QProgressBar* progressBar;

public slots:
    virtual void languageChange();

protected:
    QVBoxLayout* VProgressDialogLayout;
    QHBoxLayout* ctrlFrameLayout;
};
