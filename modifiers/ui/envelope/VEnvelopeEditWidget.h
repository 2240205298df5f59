#pragma once
// The form of the envelope editor: the view that hosts the editing canvas
// above a row of buttons.
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ViewArea;

class VEnvelopeEditWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VEnvelopeEditWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    ViewArea* envelopeEditView;
    QPushButton* previewButton;
    QPushButton* resetButton;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void okPressed() = 0;
    virtual void cancelPressed() = 0;
    virtual void resetPressed() = 0;
    virtual void languageChange();

protected:
    QVBoxLayout* VEnvelopeEditWidgetLayout;
    QHBoxLayout* layout8;
};
