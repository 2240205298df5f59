#pragma once
// The form of the tracing-image dialog: the message line, the picture's
// source buttons, the scale and size fields beside the crop view, and Help,
// OK and Cancel. Widgets and texts only: ImportTextureDialog does the work.
#include <QDialog>

class ImageEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class VImportTextureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VImportTextureDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QLabel* msgTextLabel;
    QGroupBox* groupBox1;
    QPushButton* filePushButton;
    QPushButton* clipboardPushButton;
    QGroupBox* buttonGroup2;
    QLineEdit* scaleEdit;
    QGroupBox* buttonGroup2_2;
    QLabel* widthTextLabel;
    QLabel* heightTextLabel;
    QLineEdit* widthEdit;
    QLineEdit* heightEdit;
    ImageEdit* _2dva;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void languageChange();
};
