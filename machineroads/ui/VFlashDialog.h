/*
 * Holds the controls of one dialog that serves uploads, downloads, card management and machine
 * error traces, shown, hidden or relabelled for each. The pointers are public and have no initial
 * value here, so the constructor must set them before use.
 */
#pragma once
// The memory-card dialog's controls and layout; FlashDialog arranges them
// for each use and implements the slots.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QHBoxLayout;
class QVBoxLayout;

class VFlashDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VFlashDialog(QWidget* parent = nullptr);

    QGroupBox* flashCard;
    QGroupBox* fileTypeFilter;
    QButtonGroup* filterGroup;
    QRadioButton* projectRad;
    QRadioButton* scanRad;
    QRadioButton* noneRad;
    QLabel* freeSpaceLabel;
    QLabel* fileSizeLabel;
    // Column 0 is the name, 1 the size, 2 the date or a status such as "Incomplete" or "Read Error
    // (...)".
    QTreeWidget* fileList;
    QPushButton* deleteBtn;
    QPushButton* firmwareBtn;
    QPushButton* formatBtn;
    QPushButton* downloadBtn;
    QGroupBox* traceInfo;
    QLabel* textLabel1;
    QLineEdit* projectBox;
    QLabel* textLabel2;
    QLineEdit* firmwareBox;
    QGroupBox* traceNotes;
    QTextEdit* notesBox;
    QGroupBox* fileSettings;
    QCheckBox* multiBitBox;
    QLabel* nameLabel;
    QLineEdit* nameBox;
    QLabel* typeLabel;
    QLabel* qualityLabel;
    QComboBox* qualityBox;
    QLabel* qualityUnavailableLabel;
    QLabel* woodTypeLabel;
    QComboBox* woodTypeBox;
    QLabel* woodTypeUnavailableLabel;
    QLabel* timeLabel;
    // Shows text, not a number: 3725 seconds reads "1:02:05", and intValue() gives 0.
    QLCDNumber* timeLCDBox;
    QLabel* timeUnavailableLabel;
    QLabel* guivLabel;
    QLineEdit* guivBox;
    QProgressBar* metaReadProgress;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    // Reads "OK" in the Flash Manager, so identify it by pointer, not caption.
    QPushButton* buttonCancel;

protected:
    QVBoxLayout* m_cardLayout;
    QHBoxLayout* m_filterRow;
    QHBoxLayout* m_cardButtons;

    virtual void languageChange();
    // Qt announces a newly installed translator here, as a LanguageChange event.
    void changeEvent(QEvent* event) override;
};
