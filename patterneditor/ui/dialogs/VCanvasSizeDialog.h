#pragma once
// The form of the canvas-size dialog: the pattern's and the canvas's length
// and width in inches on one page, a line saying why a size cannot be
// taken, OK and Cancel.
#include <QDialog>

class FractionEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class VCanvasSizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VCanvasSizeDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QTabWidget* tabWidget;
    QWidget* pieceTab;
    QLabel* widthLabel_2;
    FractionEdit* patWidthBox;
    QLabel* heightLabel_2;
    FractionEdit* patHeightBox;
    QLabel* widthLabel;
    FractionEdit* widthBox;
    QLabel* heightLabel;
    FractionEdit* heightBox;
    // Why the size typed cannot be taken (hidden while it can).
    QLabel* limitLabel;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void languageChange();
};
