#pragma once
// The form of the save-changes prompt: a centred message and the buttons
// Save (the default), Don't Save and Cancel.
#include <QDialog>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class VPromptToSaveDlg : public QDialog
{
    Q_OBJECT
public:
    explicit VPromptToSaveDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                              Qt::WindowFlags fl = {});

    QLabel* save_label;
    QPushButton* buttonOk;
    QPushButton* buttonNo;
    QPushButton* buttonCancel;

public slots:
    virtual void languageChange();

protected:
    QVBoxLayout* VPromptToSaveDlgLayout;
    QGridLayout* layout;
    QGridLayout* messageLayout;
    QGridLayout* buttonLayout;
};
