/*
 * Declares an abstract form: it owns the layout and the widgets, and a subclass supplies the
 * reactions by implementing the pure slots. The constructor in the source file creates the widgets
 * and connects them to these slots, so a subclass overrides a slot and need not connect it again.
 */
#pragma once
// The form of the surfacing dialog: the library browser of surfaces,
// textures or materials, a preview, the noise and filter parameters of a
// material and the interval of a texture.
#include <QDialog>

// Only pointers appear below, so names are enough here; code that uses a member must include that
// widget's own header.
class QCheckBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class ColWidget;

class VSurfaceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VSurfaceDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags fl = Qt::WindowFlags());
    ~VSurfaceDialog() override;

    // The pointers are filled by the constructor and the widgets belong to their Qt parents, so
    // they must not be deleted through these members.
    QGroupBox* groupBox7;
    ColWidget* colWidget;
    QGroupBox* groupBox2;
    QLabel* preview;
    QFrame* perlinFrame;
    QToolButton* cloneButton;
    QToolButton* saveButton;
    QGroupBox* noiseOptionsGroupBox;
    QLabel* textLabel1;
    QSpinBox* gridHDensitySpinBox;
    QLabel* textLabel2;
    QSpinBox* gridVDensitySpinBox;
    QLabel* textLabel3;
    QSpinBox* octaveSpinBox;
    QLabel* textLabel4;
    QSpinBox* persistencePercentSpinBox;
    QCheckBox* useNoiseSmoothingCheckBox;
    QGroupBox* outputFiltersGroupBox;
    QLabel* textLabel6;
    QSpinBox* thresholdPercentSpinBox;
    QLabel* textLabel5;
    QSpinBox* scaleSpinBox;
    QCheckBox* useCosFilterCheckBox;
    QLabel* textLabel6_2;
    QSpinBox* blurSpinBox;
    QFrame* intervalFrame;
    QLabel* intervalLabel;
    QLineEdit* intervalEdit;
    QLabel* intervalUnitLabel;
    QPushButton* buttonHelp;
    QPushButton* clearButton;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    // An object can be made only of a subclass that implements each pure slot; help() has a body
    // and may be left as it is.
    virtual void clearSelection() = 0;
    virtual void help();
    virtual void hSamplesChanged(int) = 0;
    virtual void vSamplesChanged(int) = 0;
    virtual void octavesChanged(int) = 0;
    virtual void persistenceChanged(int) = 0;
    virtual void thresholdChanged(int) = 0;
    virtual void scaleChanged(int) = 0;
    // This int and the next are Qt::CheckState values, so ticked arrives as 2, not 1.
    virtual void useSmoothingChanged(int) = 0;
    virtual void useCosFilter(int) = 0;
    virtual void cloneClicked() = 0;
    virtual void saveClicked() = 0;
    virtual void blurChanged(int) = 0;

protected:
    QVBoxLayout* VSurfaceDialogLayout;

protected slots:
    // A subclass that overrides this is not reached from the form's constructor, which runs the
    // form's own version.
    virtual void languageChange();
};
