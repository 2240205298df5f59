#pragma once
// The library's small modal dialogs. Each result field starts at -1 and
// stays so when the dialog is closed without a button; callers treat -1
// like cancel.
#include "library/ui/dialogs/SmallForms.h"

#include <QPixmap>

class GetNameDialog : public vgetnamedialog
{
    Q_OBJECT
public:
    GetNameDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl = {});
    // Without parent, with that caption; the name field has the focus.
    GetNameDialog(const QString& caption, bool modal);
};

class ConfirmDialog : public vconfirmdialog
{
    Q_OBJECT
public:
    enum Result { Ok = 1, Discard = 2, Cancel = 3 };
    // text may be rich text: names put into it must be escaped by the
    // caller (escaped()). An empty discard or cancel label hides that
    // button.
    ConfirmDialog(const QString& text, const QString& okLabel, const QString& discardLabel,
                  const QString& cancelLabel, QWidget* parent = nullptr, const char* name = nullptr,
                  bool modal = true);
    int result = -1;
public slots:
    void ok();
    void cancel();
    void discard();
};

class ReplaceDialog : public vreplacedialog
{
    Q_OBJECT
public:
    enum Result { Replace = 1, ReplaceAll = 2, Cancel = 3 };
    ReplaceDialog(const QString& itemName, const QString& categoryName, bool offerReplaceAll,
                  const QPixmap& oldPicture, const QPixmap& newPicture, QWidget* parent = nullptr,
                  const char* name = nullptr, bool modal = true);
    int result = -1;
public slots:
    void replace();
    void replaceAll();
    void cancel();
};

class TextEntryDialog : public VTextEntryDialog
{
    Q_OBJECT
public:
    TextEntryDialog(QWidget* parent, const QRect& rect);
    void setText(const QString& text);
};
