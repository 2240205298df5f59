/*
 * Builds the text dialog's widget tree and routes what the user does to virtual slots, which here
 * print only a warning. The constructor works in a fixed order: widgets with ranges and start
 * values first, then the texts through languageChange(), then the size, and the connections last,
 * so that none of the set-up calls reaches a slot. The lambdas call the slots virtually, so a
 * derived dialog gets its own versions without connecting again. The number fields and the warp
 * box are left unconnected here.
 */
#include "text/ui/VTextDialog.h"
#include "text/ui/QelSpinBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QPushButton* toggle(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setMaximumSize(32, 32);
    b->setIconSize(QSize(24, 24));
    return b;
}

// Scaled contents shrink a larger pixmap to the label: a 32 x 32 picture is drawn in at most 22 x
// 22. The pixmap itself has to be set by the derived dialog.
QLabel* picture(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMaximumSize(22, 22);
    l->setScaledContents(true);
    return l;
}

// Equal minimum and maximum widths pin the field at 100 pixels, so the number fields line up
// whatever their ranges.
QelSpinBox* number(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new QelSpinBox(parent, name);
    s->setRange(lo, hi);
    s->setMinimumSize(100, 30);
    s->setMaximumWidth(100);
    return s;
}

} // namespace

VTextDialog::VTextDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Without a name the dialog is still found as "VTextDialog", also when a derived class passes
    // null on.
    setObjectName(name ? QLatin1String(name) : QLatin1String("VTextDialog"));
    setModal(modal);
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("VTextDialogLayout"));
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);

    splitter3 = new QSplitter(Qt::Horizontal, this);
    splitter3->setObjectName(QStringLiteral("splitter3"));
    grid->addWidget(splitter3, 0, 0);

    // A widget created with the splitter as parent becomes its next pane, so the order of creation
    // puts the fonts left and everything else right.
    groupBox3 = new QGroupBox(splitter3);
    groupBox3->setObjectName(QStringLiteral("groupBox3"));
    auto* fontBox = new QVBoxLayout(groupBox3);
    fontList = new QListWidget(groupBox3);
    fontList->setObjectName(QStringLiteral("fontList"));
    fontList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fontList->setMinimumWidth(200);
    fontBox->addWidget(fontList);

    auto* right = new QWidget(splitter3);
    auto* layout13 = new QVBoxLayout(right);
    layout13->setObjectName(QStringLiteral("layout13"));
    layout13->setContentsMargins(11, 11, 11, 11);
    layout13->setSpacing(6);

    // Row 1: the text and the three number fields.
    auto* layout12 = new QHBoxLayout;
    layout12->setObjectName(QStringLiteral("layout12"));
    groupBox4 = new QGroupBox(right);
    groupBox4->setObjectName(QStringLiteral("groupBox4"));
    auto* textLayout = new QVBoxLayout(groupBox4);
    textBox = new QTextEdit(groupBox4);
    textBox->setObjectName(QStringLiteral("textBox"));
    textBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Pasted formatted text comes in as plain characters.
    textBox->setAcceptRichText(false);
    textLayout->addWidget(textBox);
    layout12->addWidget(groupBox4);
    // Created without a parent; addLayout() below hands it to layout12. The stretches at both ends
    // keep the three fields centred in height beside the text.
    auto* layout11 = new QVBoxLayout;
    layout11->setObjectName(QStringLiteral("layout11"));
    layout11->addStretch();
    auto* layout9 = new QGridLayout;
    layout9->setObjectName(QStringLiteral("layout9"));
    ptSizePixmapLabel = picture(right, "ptSizePixmapLabel");
    charSpacingPixmapLabel = picture(right, "charSpacingPixmapLabel");
    lineSpacingPixmapLabel = picture(right, "lineSpacingPixmapLabel");
    // Wider than the sizes that TextDialog takes: its tests type 15 and 513 here and see the field
    // turn red, while 16 and 512 are accepted.
    ptSizeSpinBox = number(right, "ptSizeSpinBox", 0, 999);
    ptSizeSpinBox->setValue(96);
    charSpacingSpinBox = number(right, "charSpacingSpinBox", -999, 999);
    lineSpacingSpinBox = number(right, "lineSpacingSpinBox", -999, 999);
    layout9->addWidget(ptSizePixmapLabel, 0, 0);
    layout9->addWidget(ptSizeSpinBox, 0, 1);
    layout9->addWidget(charSpacingPixmapLabel, 1, 0);
    layout9->addWidget(charSpacingSpinBox, 1, 1);
    layout9->addWidget(lineSpacingPixmapLabel, 2, 0);
    layout9->addWidget(lineSpacingSpinBox, 2, 1);
    layout11->addLayout(layout9);
    layout11->addStretch();
    layout12->addLayout(layout11);
    layout13->addLayout(layout12);

    // Row 2: style, alignment, baseline, rout mode.
    auto* layout9_2 = new QHBoxLayout;
    layout9_2->setObjectName(QStringLiteral("layout9_2"));
    styleGroupBox = new QGroupBox(right);
    styleGroupBox->setObjectName(QStringLiteral("styleButtonGroup"));
    styleGroupBox->setFocusPolicy(Qt::NoFocus);
    auto* styleRow = new QHBoxLayout(styleGroupBox);
    styleButtonGroup = new QButtonGroup(styleGroupBox);
    // Button groups are exclusive by default; bold and italic must be able to be on together.
    styleButtonGroup->setExclusive(false);
    boldStyleButton = toggle(styleGroupBox, "boldStyleButton");
    italicStyleButton = toggle(styleGroupBox, "italicStyleButton");
    underlineStyleButton = toggle(styleGroupBox, "underlineStyleButton");
    strikeoutStyleButton = toggle(styleGroupBox, "strikeoutStyleButton");
    // Disabled buttons send no clicks, but they still take ids 2 and 3 in the loop below.
    underlineStyleButton->setEnabled(false);
    strikeoutStyleButton->setEnabled(false);
    int id = 0;
    for (QPushButton* b : {boldStyleButton, italicStyleButton, underlineStyleButton, strikeoutStyleButton}) {
        styleButtonGroup->addButton(b, id++);
        styleRow->addWidget(b);
    }
    layout9_2->addWidget(styleGroupBox);

    justificationGroupBox = new QGroupBox(right);
    justificationGroupBox->setObjectName(QStringLiteral("justificationButtonGroup"));
    auto* justifyRow = new QHBoxLayout(justificationGroupBox);
    justificationButtonGroup = new QButtonGroup(justificationGroupBox);
    justifyLeft = toggle(justificationGroupBox, "justifyLeft");
    justifyCenter = toggle(justificationGroupBox, "justifyCenter");
    justifyRight = toggle(justificationGroupBox, "justifyRight");
    // Checked before the buttons join the group, which is left exclusive and takes this one as its
    // current button. It agrees with the alignment of 50 that TextDialog starts with.
    justifyCenter->setChecked(true);
    justifyLeft->setFocusPolicy(Qt::NoFocus);
    // Ids start again for the second group: left 0, centre 1, right 2.
    id = 0;
    for (QPushButton* b : {justifyLeft, justifyCenter, justifyRight}) {
        justificationButtonGroup->addButton(b, id++);
        justifyRow->addWidget(b);
    }
    layout9_2->addWidget(justificationGroupBox);

    baselineGroupBox = new QGroupBox(right);
    baselineGroupBox->setObjectName(QStringLiteral("baselineGroupBox"));
    auto* baseRow = new QVBoxLayout(baselineGroupBox);
    // The arc field and the warp box share one group box because TextDialog shows one of them at a
    // time: the box for text along a path, the field otherwise.
    arcSpinBox = number(baselineGroupBox, "arcSpinBox", -360, 360);
    arcSpinBox->setValue(0);
    warpToFitCheckBox = new QCheckBox(baselineGroupBox);
    warpToFitCheckBox->setObjectName(QStringLiteral("warpToFitCheckBox"));
    baseRow->addWidget(arcSpinBox);
    baseRow->addWidget(warpToFitCheckBox);
    layout9_2->addWidget(baselineGroupBox);

    RoutModeGroupBox = new QGroupBox(right);
    RoutModeGroupBox->setObjectName(QStringLiteral("RoutModeGroupBox"));
    auto* routRow = new QVBoxLayout(RoutModeGroupBox);
    routModeComboBox = new QComboBox(RoutModeGroupBox);
    routModeComboBox->setObjectName(QStringLiteral("routModeComboBox"));
    routModeComboBox->setEditable(false);
    routRow->addWidget(routModeComboBox);
    layout9_2->addWidget(RoutModeGroupBox);
    layout13->addLayout(layout9_2);

    // Row 3: the buttons.
    auto* layout5 = new QHBoxLayout;
    layout5->setObjectName(QStringLiteral("layout5"));
    layout5->addStretch();
    buttonOk = new QPushButton(right);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    // Nothing in this class enables the button; the derived dialog does so when there is text to
    // accept. Until then Return does not accept the dialog either, as a disabled default button is
    // not clicked.
    buttonOk->setEnabled(false);
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(right);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    layout5->addWidget(buttonOk);
    layout5->addWidget(buttonCancel);
    layout13->addLayout(layout5);

    // Needs every widget above to exist, and has to come before the resize because the texts enter
    // into the size hint. Called from a constructor, it runs this class's version even if a
    // derived class overrides it.
    languageChange();
    // 727 x 258 is a lower bound: with a size hint of 700 x 300 the dialog opens at 727 x 300.
    resize(QSize(727, 258).expandedTo(minimumSizeHint()));

    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    // Sent for clicks, not for setChecked(), so code can set the buttons without running the slot.
    // The id is dropped: the slot has to read the buttons' states.
    connect(styleButtonGroup, &QButtonGroup::idClicked, this, [this](int) { styleToggled(); });
    // The text box has no click signal: its viewport's clicks are watched.
    textBox->viewport()->installEventFilter(this);
    // Turns the cursor into a paragraph and an index within it: in "ab", "cd" on two lines, a
    // cursor before "d" gives 1 and 1.
    connect(textBox, &QTextEdit::cursorPositionChanged, this, [this] {
        const QTextCursor c = textBox->textCursor();
        cursorPosChanged(c.blockNumber(), c.positionInBlock());
    });
    // Also fires when code changes the row, and passes -1 when no item is current.
    connect(fontList, &QListWidget::currentRowChanged, this, [this](int row) { fontSelected(row); });
    // Fires for changes made by code too, so a slot that rewrites the text is entered again unless
    // it guards against that.
    connect(textBox, &QTextEdit::textChanged, this, [this] { textChanged(); });
    connect(justifyCenter, &QPushButton::clicked, this, [this] { centerClicked(); });
    connect(justifyLeft, &QPushButton::clicked, this, [this] { leftClicked(); });
    connect(justifyRight, &QPushButton::clicked, this, [this] { rightClicked(); });
    // Sent only for a choice by the user; code that calls setCurrentIndex() has to call
    // modeSelected() itself.
    connect(routModeComboBox, &QComboBox::activated, this, [this](int i) { modeSelected(i); });

    QWidget* order[] = {fontList, textBox, ptSizeSpinBox, charSpacingSpinBox, lineSpacingSpinBox,
                        boldStyleButton, italicStyleButton, underlineStyleButton, strikeoutStyleButton,
                        justifyLeft, justifyCenter, justifyRight, arcSpinBox, routModeComboBox,
                        buttonOk, buttonCancel, styleGroupBox};
    // Each call links one neighbouring pair, so the loop starts at 1 and runs front to back to
    // form a single chain.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The slot runs before the text box handles the release, and the event is then passed on so that
// it still does. An override has to call this version, or textClicked() no longer comes.
bool VTextDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textBox->viewport() && event->type() == QEvent::MouseButtonRelease)
        textClicked();
    return QDialog::eventFilter(watched, event);
}

void VTextDialog::languageChange()
{
    setWindowTitle(tr("Text Tool"));
    groupBox3->setTitle(tr("Font"));
    groupBox4->setTitle(tr("Text"));
    // At this scale the starting size of 96 stands for 0.75 inch.
    ptSizeSpinBox->setToolTip(tr("@ 128 pt/inch"));
    charSpacingSpinBox->setToolTip(tr("Spacing between letters(px)"));
    lineSpacingSpinBox->setToolTip(tr("Spacing between lines(px)"));
    styleGroupBox->setTitle(tr("Style"));
    for (QPushButton* b : {boldStyleButton, italicStyleButton, underlineStyleButton, strikeoutStyleButton,
                           justifyLeft, justifyCenter, justifyRight})
        b->setText(QString());
    justificationGroupBox->setTitle(tr("Align"));
    baselineGroupBox->setTitle(QString());
    warpToFitCheckBox->setText(tr("Warp to fit"));
    RoutModeGroupBox->setTitle(tr("Rout Mode"));
    // Clearing first keeps a repeated call from doubling the entries, though it also resets the
    // choice. The order matters: TextDialog maps the index to a render mode, and index 1,
    // "Outline", gives Pattern::Vector.
    routModeComboBox->clear();
    routModeComboBox->addItem(tr("Raster"));
    routModeComboBox->addItem(tr("Outline"));
    routModeComboBox->addItem(tr("Centerline"));
    buttonOk->setText(tr("OK"));
    // Has to follow setText(), which sets a shortcut from any "&" in the translated text.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("Cancel"));
    buttonCancel->setShortcut(QKeySequence());
}

// The signature is joined into the format string of qWarning(), so it must be a literal without
// "%". The second argument carries parameter types without names, and the commas inside its
// parentheses do not split it.
#define QEL_FORM_SLOT(signature, call)                                                             \
    void VTextDialog::call                                                                         \
    {                                                                                              \
        qWarning("VTextDialog::" signature ": Not implemented yet");                               \
    }

QEL_FORM_SLOT("centerClicked()", centerClicked())
QEL_FORM_SLOT("fontSelected(int)", fontSelected(int))
QEL_FORM_SLOT("leftClicked()", leftClicked())
QEL_FORM_SLOT("styleToggled()", styleToggled())
QEL_FORM_SLOT("rightClicked()", rightClicked())
QEL_FORM_SLOT("textChanged()", textChanged())
QEL_FORM_SLOT("textClicked()", textClicked())
QEL_FORM_SLOT("modeSelected(int)", modeSelected(int))
QEL_FORM_SLOT("charSpacingChanged(int)", charSpacingChanged(int))
QEL_FORM_SLOT("lineSpacingChanged(int)", lineSpacingChanged(int))
QEL_FORM_SLOT("cursorPosChanged(int,int)", cursorPosChanged(int, int))
