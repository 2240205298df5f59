#pragma once
// The form of the pattern settings dialog: size, depth, name and
// description on the first page, the frame of the depth curve on the
// second, Help, OK and Cancel below.
#include <QDialog>

class FractionEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

class VPatternSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VPatternSettingsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QTabWidget* settingTabs;
    QWidget* settings;
    QLabel* sizeLabel;
    FractionEdit* widthBox;
    QLabel* sizeLabel2;
    FractionEdit* heightBox;
    QLabel* sizeLable3;
    QLabel* depthLabel;
    FractionEdit* depthBox;
    QLabel* nameLabel;
    QLineEdit* nameBox;
    QGroupBox* descGroup;
    QTextEdit* descBox;
    QWidget* histogram;
    QFrame* canvasFrame;

public slots:
    virtual void checkSettings() = 0;
    virtual void languageChange();
};
