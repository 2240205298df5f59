/*
 * Builds the new-board form: a board page and a rotary page of three sizes each, a choice of unit
 * and the buttons. The constructor creates the widgets, has languageChange() put the texts in, and
 * connects the signals last. OK, Help and a change of page are passed to pure virtual methods, so
 * a derived class decides what they do, while Cancel rejects the dialog directly.
 */
#include "dialogs/board/VNewDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the size fields of both pages the same limits: at least 100 pixels wide and at most 30
// high.
QLineEdit* sizeField(QWidget* parent, const char* name)
{
    QLineEdit* e = lengthField::create(parent, name);
    e->setMinimumWidth(100);
    e->setMaximumHeight(30);
    return e;
}

// A page of three sizes, each a label and its field.
QGridLayout* page(QWidget* tab, const char* name, std::initializer_list<std::pair<QLabel*, QLineEdit*>> rows)
{
    // Constructing the layout with the tab as parent also installs it there, so a tab must not
    // have a layout already.
    auto* g = new QGridLayout(tab);
    g->setObjectName(QLatin1String(name));
    g->setContentsMargins(11, 11, 11, 11);
    g->setSpacing(6);
    int row = 0;
    // The label uses the current row and the field the same one before row++ moves on: the first
    // pair lands at (0, 0) and (0, 1), the second at (1, 0) and (1, 1).
    for (const auto& [label, field] : rows) {
        g->addWidget(label, row, 0);
        g->addWidget(field, row++, 1);
    }
    return g;
}

} // namespace

VNewDialog::VNewDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl) : QDialog(parent, fl)
{
    using formparts::make;
    VNewDialogLayout = formparts::setUp(this, name, "VNewDialog", modal, false);

    tabWidget = make<QTabWidget>(this, "tabWidget");

    BoardTab = make<QWidget>(tabWidget, "BoardTab");
    widthLabel = make<QLabel>(BoardTab, "widthLabel");
    // Shown under the caption "Length:", with heightBox as "Width:"; the names do not match what
    // the user reads.
    widthBox = sizeField(BoardTab, "widthBox");
    heightLabel = make<QLabel>(BoardTab, "heightLabel");
    heightBox = sizeField(BoardTab, "heightBox");
    depthLabel = make<QLabel>(BoardTab, "depthLabel");
    depthBox = sizeField(BoardTab, "depthBox");
    BoardTabLayout =
        page(BoardTab, "BoardTabLayout", {{widthLabel, widthBox}, {heightLabel, heightBox}, {depthLabel, depthBox}});
    tabWidget->addTab(BoardTab, QString());

    RotaryTab = make<QWidget>(tabWidget, "RotaryTab");
    lengthLabel = make<QLabel>(RotaryTab, "lengthLabel");
    lengthBox = sizeField(RotaryTab, "lengthBox");
    diameterLabel = make<QLabel>(RotaryTab, "diameterLabel");
    diameterBox = sizeField(RotaryTab, "diameterBox");
    partOffLabel = make<QLabel>(RotaryTab, "partOffLabel");
    partOffBox = sizeField(RotaryTab, "partOffBox");
    RotaryTabLayout = page(RotaryTab, "RotaryTabLayout",
                           {{lengthLabel, lengthBox}, {diameterLabel, diameterBox}, {partOffLabel, partOffBox}});
    tabWidget->addTab(RotaryTab, QString());
    VNewDialogLayout->addWidget(tabWidget);

    systemLayout = new QHBoxLayout();
    systemLayout->setObjectName(QStringLiteral("systemLayout"));
    systemLabel = make<QLabel>(this, "systemLabel");
    scaleBox = make<QComboBox>(this, "scaleBox");
    // Two empty items for languageChange() to name: index 0 becomes inches and index 1
    // centimetres.
    scaleBox->addItem(QString());
    scaleBox->addItem(QString());
    systemLayout->addWidget(systemLabel);
    systemLayout->addWidget(scaleBox);
    systemLayout->addStretch(1);
    VNewDialogLayout->addLayout(systemLayout);

    line1 = make<QFrame>(this, "line1");
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    VNewDialogLayout->addWidget(line1);

    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VNewDialogLayout->addLayout(buttonLayout);

    // Runs this class's version even if a derived class overrides it, because the derived part is
    // not yet constructed.
    languageChange();
    resize(QSize(283, 259).expandedTo(minimumSizeHint()));

    // The lambda looks up okPressed() at the time of the click, when the derived class's version
    // is in place. Nothing here closes the dialog on OK, so that method has to do so.
    connect(buttonOk, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, [this] { help(); });
    // Connected after both addTab() calls on purpose: adding the first page already emits
    // currentChanged, and handling it here would call a pure virtual method during construction.
    // With no current page the index is -1 and tabChanged() gets null.
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(tabWidget->widget(index)); });

    // The tab bar stands for the tab widget: ordering the whole widget would
    // carry the fields on its pages along with it.
    formparts::tabOrder(
        {widthBox, heightBox, depthBox, buttonOk, buttonCancel, buttonHelp, tabWidget->tabBar(), scaleBox});
}

VNewDialog::~VNewDialog() = default;

void VNewDialog::languageChange()
{
    setWindowTitle(tr("New..."));
    widthLabel->setText(tr("Length:"));
    heightLabel->setText(tr("Width:"));
    depthLabel->setText(tr("Thickness:"));
    // Finding the tab by its page keeps the title right even if the pages are added in another
    // order.
    tabWidget->setTabText(tabWidget->indexOf(BoardTab), tr("Board"));
    lengthLabel->setText(tr("Length:"));
    diameterLabel->setText(tr("Diameter:"));
    partOffLabel->setText(tr("Part-Off Dia:"));
    tabWidget->setTabText(tabWidget->indexOf(RotaryTab), tr("Rotary"));
    systemLabel->setText(tr("Measurement System:"));
    scaleBox->setItemText(0, tr("in"));
    scaleBox->setItemText(1, tr("cm"));
    buttonHelp->setText(tr("Help"));
    // Has to come after setText(), which resets the shortcut from the text.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
