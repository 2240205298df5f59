#pragma once
// "Feather Control": offered after a feather width is applied, so that the
// user can flip which side of the outline the feather falls on. "Flip
// Feather" acts at once (the opener connects flipFeather_btn's clicked());
// "Accept" closes.
#include <QDialog>

class QPushButton;

class VFeatherDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VFeatherDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    QPushButton* flipFeather_btn;
    QPushButton* accept_btn;

protected:
    virtual void languageChange();
};
