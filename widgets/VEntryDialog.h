#pragma once
// The form of the one-field entry pop-up: a length field and nothing else;
// Return accepts.
#include <QDialog>

class FractionEdit;
class QHBoxLayout;

class VEntryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VEntryDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                          Qt::WindowFlags fl = {});

    FractionEdit* entryBox;

public slots:
    virtual void languageChange();

protected:
    QHBoxLayout* VEntryDialogLayout;
};
