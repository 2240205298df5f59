#pragma once
// The form of the image import wizard: a crop page ("Select Crop") with the
// picture's source buttons and the crop view, and a size-and-options page
// ("3D View") with the size fields, the raise/lower slider, Invert, Floor
// Edges and the 3D preview. Widgets and texts only: AImportDialog does the
// work.
#include <QWizard>
#include <QWizardPage>
#include <functional>

class ImageEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class ViewArea;

// A wizard page whose Next or Finish its dialog enables, and whose leaving
// its dialog may refuse.
class ImportWizardPage : public QWizardPage
{
    Q_OBJECT

public:
    using QWizardPage::QWizardPage;
    bool isComplete() const override { return m_complete; }
    void setComplete(bool complete);
    bool validatePage() override { return leaving ? leaving() : true; }

    std::function<bool()> leaving;

private:
    bool m_complete = true;
};

class VAImportDialog : public QWizard
{
    Q_OBJECT

public:
    enum { CropPage = 0, ViewPage = 1 };

    explicit VAImportDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    ImportWizardPage* TwoDPage;
    QLabel* textLabel1;
    QGroupBox* groupBox1;
    QPushButton* filePushButton;
    QPushButton* clipboardPushButton;
    ImageEdit* _2dva;

    ImportWizardPage* WizardPage;
    QLabel* errorTextLabel;
    QGroupBox* buttonGroup2_2;
    QLabel* widthTextLabel;
    QPushButton* lockAspectButton;
    QLabel* heightTextLabel;
    QLineEdit* widthEdit;
    QLineEdit* heightEdit;
    QLabel* depthTextLabel;
    QLineEdit* depthEdit;
    QLabel* depthUnitsLabel;
    QGroupBox* buttonGroup2;
    QLabel* raiseLowerTextLabel;
    QSlider* raiseLowerSlider;
    QPushButton* raisePushButton;
    QPushButton* centerPushButton;
    QPushButton* lowerPushButton;
    QPushButton* invertPushButton;
    QCheckBox* roundEdgesCheckBox;
    ViewArea* preview;

public slots:
    virtual void languageChange();
};
