#pragma once
// The form of the pattern diagnostics dialog: the table of the pattern's
// properties on the first page, an empty Histogram page, Help, OK and
// Cancel.
#include <QDialog>

class QFrame;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QWidget;

class VPatternDiagnosticsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VPatternDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QTabWidget* settingTabs;
    QWidget* settings;
    QTableWidget* patTable;
    QWidget* histogram;
    QFrame* canvasFrame;

public slots:
    virtual void checkSettings() = 0;
    virtual void languageChange();
};
