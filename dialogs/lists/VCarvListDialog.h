#pragma once
// The form of the carving list: the list, and a "Group" button below it.
#include <QWidget>

class CarvList;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class VCarvListDialog : public QWidget
{
    Q_OBJECT
public:
    explicit VCarvListDialog(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags fl = Qt::WindowFlags());
    ~VCarvListDialog() override;

    CarvList* carvList;
    QPushButton* groupCarvingsButton;

protected:
    QVBoxLayout* VCarvListDialogLayout;
    QHBoxLayout* layout3;

protected slots:
    virtual void languageChange();
};

#include <QDockWidget>

// The dock window of the carving list: resizable, closable docked or
// floating, with the form's caption. The group button starts disabled; the
// main window enables it with its own group command.
class CarvListDialog : public QDockWidget
{
    Q_OBJECT
public:
    explicit CarvListDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CarvListDialog() override;

    VCarvListDialog* form() const { return m_form; }
    CarvList* list() const;

private:
    VCarvListDialog* m_form;
};
