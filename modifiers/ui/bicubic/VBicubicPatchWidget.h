#pragma once
// The form of the bicubic patch panel: the view that hosts the editing
// canvas above a row of buttons.
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ViewArea;

class VBicubicPatchWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VBicubicPatchWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    ViewArea* bicubicPatchView;
    QPushButton* previewButton;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void okPressed() = 0;
    virtual void cancelPressed() = 0;
    virtual void doPreview() = 0;
    virtual void languageChange();

protected:
    QVBoxLayout* VBicubicPatchWidgetLayout;
    QHBoxLayout* layout8;
};
