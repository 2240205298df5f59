#pragma once
// The form of the "Pattern to STL Export Settings" dialog: widgets, layout,
// connections and texts. StlExportDialog gives it its values and keeps the
// slider and the target field in step.
#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

class VStlExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VStlExportDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                              Qt::WindowFlags fl = Qt::WindowFlags());
    ~VStlExportDialog() override;

    QLabel* textLabel1_4;
    QLabel* textLabel1_2;
    QLineEdit* _targetTrianglesEdit;
    QLabel* textLabel1_2_2;
    QLineEdit* _initialTrianglesEdit;
    QSlider* _triangleSlider;
    QLabel* textLabel1;
    QLineEdit* _maxErrorEdit;
    QLabel* textLabel1_3;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected:
    QVBoxLayout* VStlExportDialogLayout;
    QGridLayout* layout5;
    QHBoxLayout* Layout1;

protected slots:
    virtual void languageChange();
};
