/*
 * Declares the base that TextDialog builds on: a form whose constructor creates and connects the
 * widgets, and whose virtual slots are the points where behaviour is added. User actions arrive in
 * the slots, and these read and change the public widgets directly.
 */
#pragma once
// The form of the text tool dialog: its widgets, their texts and the
// connections to its slots, which the dialog implements.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTextEdit;
class QVBoxLayout;
class QelSpinBox;

class VTextDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VTextDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                         Qt::WindowFlags flags = {});

    // Set once in the constructor and owned through Qt's parent chain, so they must not be deleted
    // by hand.
    QSplitter* splitter3;
    QGroupBox* groupBox3;
    QListWidget* fontList;
    QGroupBox* groupBox4;
    QTextEdit* textBox;
    QLabel* ptSizePixmapLabel;
    QLabel* charSpacingPixmapLabel;
    QLabel* lineSpacingPixmapLabel;
    QelSpinBox* ptSizeSpinBox;
    QelSpinBox* charSpacingSpinBox;
    QelSpinBox* lineSpacingSpinBox;
    QGroupBox* styleGroupBox;
    // Not a widget: it handles ids and exclusivity, while the group box draws the frame.
    QButtonGroup* styleButtonGroup;
    QPushButton* boldStyleButton;
    QPushButton* italicStyleButton;
    QPushButton* underlineStyleButton;
    QPushButton* strikeoutStyleButton;
    QGroupBox* justificationGroupBox;
    QButtonGroup* justificationButtonGroup;
    QPushButton* justifyLeft;
    QPushButton* justifyCenter;
    QPushButton* justifyRight;
    QGroupBox* baselineGroupBox;
    QelSpinBox* arcSpinBox;
    QCheckBox* warpToFitCheckBox;
    QGroupBox* RoutModeGroupBox;
    QComboBox* routModeComboBox;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void centerClicked();
    virtual void fontSelected(int index);
    virtual void leftClicked();
    virtual void styleToggled();
    virtual void rightClicked();
    virtual void textChanged();
    virtual void textClicked();
    virtual void modeSelected(int index);
    // TextDialog's slots of the same names take no argument, so they hide these two instead of
    // overriding them.
    virtual void charSpacingChanged(int value);
    virtual void lineSpacingChanged(int value);
    virtual void cursorPosChanged(int paragraph, int index);

protected:
    virtual void languageChange();
    bool eventFilter(QObject* watched, QEvent* event) override;
};
