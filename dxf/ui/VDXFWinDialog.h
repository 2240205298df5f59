/*
 * Declares two dialogs whose widgets are public members, so that a derived class or other code can
 * connect and fill them directly. The constructors create the widgets and lay them out; after that
 * the members are plain pointers into Qt's parent-child tree, which deletes them with the dialog.
 * Code using them should neither delete them nor keep them beyond the dialog's life.
 */
#pragma once
// The widgets and texts of the drawing import window; the window itself
// (DXFWinDialog) makes the connections and sets up what depends on the
// workspace.
#include <QDialog>

// Forward declarations are enough for the pointer members; code that calls into a widget has to
// include its header. DoubleBox and ViewArea are declared outside the namespace, DXFImportList
// inside it, and moving one would name a different type.
class DoubleBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class ViewArea;

namespace dxf {

class DXFImportList;

class VDXFWinDialog : public QDialog
{
    Q_OBJECT
public:
    // Without a name the object name falls back to the class name. The parent, if given, owns the
    // dialog.
    explicit VDXFWinDialog(QWidget* parent = nullptr, const char* name = nullptr);

    QFrame* _importFrame;
    QSplitter* listWinSplitter;
    DXFImportList* dxfImportList;
    ViewArea* dxfViewArea;
    QLabel* selectedSizeLabel;
    QToolButton* undoToolButton;
    QToolButton* redoToolButton;
    QGroupBox* groupBox7_2;
    QButtonGroup* viewToolButtonGroup;
    QToolButton* pointerButton;
    QToolButton* panButton;
    QToolButton* zoomButton;
    QButtonGroup* zoomToolButtonGroup;
    QToolButton* zoomToSelectionButton;
    QToolButton* zoomToWindowButton;
    QToolButton* zoomToBoardButton;
    QTabWidget* toolTabWidget;
    // The four pages of toolTabWidget, declared in the order of their tabs.
    QWidget* scale;
    QWidget* autoconnect;
    QWidget* edit;
    QWidget* shapes;
    QGroupBox* groupBox6;
    QComboBox* importedUnitsCombo;
    QGroupBox* groupBox7;
    QLineEdit* scaleEdit;
    QGroupBox* groupBox8;
    QLabel* xScaleTextLabel;
    QLabel* yScaleTextLabel;
    QLineEdit* xWorkingModelSizeEdit;
    QLineEdit* yWorkingModelSizeEdit;
    QComboBox* previewUnitsCombo;
    QPushButton* autoConnectButton;
    QSlider* thresholdSlider;
    QLabel* thresholdLabel;
    // Thousandths of the preview unit, shown as the unit's value.
    DoubleBox* thresholdDoubleBox;
    QLabel* thresholdUnitLabel;
    QLabel* itemCntLabel;
    QLCDNumber* itemCntlCD;
    QLabel* closedCntLabel;
    QLCDNumber* closedCntlCD;
    QToolButton* addBoardButton;
    QCheckBox* autoMoveCheckBox;
    // A group box with a title, despite the name.
    QGroupBox* boardFrame;
    QToolButton* prevBoardButton;
    QToolButton* nextBoardButton;
    QLabel* textLabel5;
    QLabel* textLabel6;
    QLabel* textLabel7;
    QLabel* lengthLabel;
    QLabel* widthLabel;
    // The texts of the two sums: labels 2 and 3 stand in the length row, 1 and 4 in the width row.
    QLabel* textLabel1;
    QLabel* textLabel2;
    QLabel* textLabel3;
    QLabel* textLabel4;
    QLineEdit* lengthLineEdit;
    QLineEdit* widthLineEdit;
    QLineEdit* horizontalMarginLineEdit;
    QLineEdit* verticalMarginLineEdit;
    QLineEdit* totalLengthLineEdit;
    QLineEdit* totalWidthLineEdit;
    QLabel* boardLengthLabel;
    QLabel* boardWidthLabel;
    QToolButton* cloneBoardButton;
    QPushButton* applyBoardButton;
    QToolButton* deleteBoardButton;
    QToolButton* flipHorizontalButton;
    QToolButton* flipVerticalButton;
    QToolButton* rotateButton;
    QToolButton* splitButton;
    QPushButton* okButton;
    QPushButton* saveButton;
    QPushButton* cancelButton;
    QFrame* _splashFrame;
    // Belongs to _splashFrame and is empty after construction.
    QVBoxLayout* splashFrameLayout;
    QVBoxLayout* VDXFWinDialogLayout;
};

// Shows long import messages.
class DXFImportInfoDialog : public QDialog
{
    Q_OBJECT
public:
    // Modal unless the caller passes false.
    explicit DXFImportInfoDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    QTextEdit* textEdit1;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
};

} // namespace dxf
