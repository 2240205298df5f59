#pragma once
// The forms of the library's small dialogs: one name, a question with up to
// three answers, a name clash in a batch save (old and new item side by
// side), and a borderless one-line editor.
#include <QDialog>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class vgetnamedialog : public QDialog
{
    Q_OBJECT
public:
    explicit vgetnamedialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags fl = {});
    QLabel* textLabel1;
    QLineEdit* name_textbox;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
public slots:
    virtual void languageChange();
};

class vconfirmdialog : public QDialog
{
    Q_OBJECT
public:
    explicit vconfirmdialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags fl = {});
    QLabel* m_text;
    QPushButton* m_ok;
    QPushButton* m_discard;
    QPushButton* m_cancel;
public slots:
    virtual void languageChange();
};

class vreplacedialog : public QDialog
{
    Q_OBJECT
public:
    explicit vreplacedialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags fl = {});
    QLabel* messageLabel;
    QFrame* pixmapFrame;
    QLabel* oldLabel;
    QLabel* newLabel;
    QLabel* oldPixmap;
    QLabel* newPixmap;
    QFrame* pixmapSeperator;
    QPushButton* replaceBtn;
    QPushButton* replaceAllBtn;
    QPushButton* cancelBtn;
public slots:
    virtual void languageChange();
};

class VTextEntryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VTextEntryDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                              Qt::WindowFlags fl = {});
    QLineEdit* lineEdit1;
public slots:
    virtual void languageChange();
};
