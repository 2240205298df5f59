/*
 * Builds the editor's form in code: the constructor creates the view, the groups and the buttons,
 * then calls languageChange() for titles, labels and tooltips. group() installs the vertical
 * layout that addLine() later appends to, and edit() and check() add one control per call, so call
 * order is row order. No editing logic runs here; OK and Cancel go to virtual slots that a
 * subclass implements.
 */
#include "modifiers/ui/trajectory/VPatternTrajectoryWidget.h"
#include "views/area/ViewArea.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// W needs a constructor that takes just a parent. The parent owns the widget and deletes it, so
// callers keep plain pointers.
template <class W>
W* make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A titled group (12-point title) whose two rows are the slots' controls.
QGroupBox* group(QWidget* parent, QHBoxLayout* row, const char* name)
{
    auto* g = make<QGroupBox>(parent, name);
    // Qt passes a font set on the box down to its children, so the 12 points would reach the
    // controls too; addLine() undoes that for them.
    QFont f = g->font();
    f.setPointSize(12);
    g->setFont(f);
    auto* grid = new QVBoxLayout(g);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    row->addWidget(g);
    return g;
}

// One slot's line: the control, and a unit label after it when given.
void addLine(QGroupBox* g, QWidget* control, QLabel* unit = nullptr)
{
    QFont f = control->font();
    // A widget without a parent has the application's default size, which replaces the inherited
    // 12 points; the rest of the control's font is kept.
    f.setPointSize(QWidget().font().pointSize());
    control->setFont(f);
    auto* line = new QHBoxLayout();
    line->setSpacing(4);
    line->addWidget(control);
    if (unit) {
        unit->setFont(f);
        line->addWidget(unit);
    }
    // The cast is unchecked: g must come from group(), which gives the box its QVBoxLayout.
    static_cast<QVBoxLayout*>(g->layout())->addLayout(line);
}

QLineEdit* edit(QGroupBox* g, const char* name, QLabel* unit = nullptr)
{
    auto* e = make<QLineEdit>(g, name);
    e->setMinimumWidth(48);
    addLine(g, e, unit);
    return e;
}

QCheckBox* check(QGroupBox* g, const char* name)
{
    auto* c = make<QCheckBox>(g, name);
    addLine(g, c);
    return c;
}

void separator(QWidget* parent, QHBoxLayout* row)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    row->addWidget(line);
}

} // namespace

// The order of the group() and separator() calls fixes the left-to-right order on screen. Texts
// are set once the widgets exist, and the size after the texts, since the size hint depends on
// them.
VPatternTrajectoryWidget::VPatternTrajectoryWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "VPatternTrajectoryWidget"));
    setFocusPolicy(Qt::ClickFocus);
    VPatternTrajectoryWidgetLayout = new QVBoxLayout(this);
    VPatternTrajectoryWidgetLayout->setContentsMargins(11, 11, 11, 11);
    VPatternTrajectoryWidgetLayout->setSpacing(6);

    patternTrajectoryView = new ViewArea(this, "patternTrajectoryView");
    patternTrajectoryView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    patternTrajectoryView->setMinimumSize(200, 120);
    VPatternTrajectoryWidgetLayout->addWidget(patternTrajectoryView);

    groupsLayout = new QHBoxLayout();
    groupsLayout->setSpacing(6);

    CountGroupBox_5 = group(this, groupsLayout, "CountGroupBox_5");
    auto* patRow = new QHBoxLayout();
    auto* addDel = new QVBoxLayout();
    addPatternButton = make<QPushButton>(CountGroupBox_5, "addPatternButton");
    delPatternButton = make<QPushButton>(CountGroupBox_5, "delPatternButton");
    for (QPushButton* b : {addPatternButton, delPatternButton}) {
        b->setMinimumSize(32, 32);
        addDel->addWidget(b);
    }
    patRow->addLayout(addDel);
    patternGroupBox = make<QGroupBox>(CountGroupBox_5, "patternGroupBox");
    auto* patButtons = new QVBoxLayout(patternGroupBox);
    patButtons->setContentsMargins(2, 2, 2, 2);
    patternButtons = new QButtonGroup(patternGroupBox);
    // Checking one slot button unchecks the other, and a click on the checked one leaves it
    // checked.
    patternButtons->setExclusive(true);
    pat1Button = make<QPushButton>(patternGroupBox, "pat1Button");
    pat2Button = make<QPushButton>(patternGroupBox, "pat2Button");
    // Ids start at 0: pat1Button gets 0 and pat2Button 1, one below the slot numbers 1 and 2.
    int id = 0;
    for (QPushButton* b : {pat1Button, pat2Button}) {
        b->setFixedSize(32, 32);
        b->setCheckable(true);
        b->setAutoFillBackground(true);
        QPalette p = b->palette();
        p.setColor(QPalette::Button, Qt::white);
        b->setPalette(p);
        b->setIconSize(QSize(28, 28));
        patternButtons->addButton(b, id++);
        patButtons->addWidget(b);
    }
    // An exclusive group starts with nothing checked, so slot 1 has to be selected here.
    pat1Button->setChecked(true);
    patRow->addWidget(patternGroupBox);
    // These buttons skip addLine(), so they keep the 12-point size inherited from the group box.
    static_cast<QVBoxLayout*>(CountGroupBox_5->layout())->addLayout(patRow);
    separator(this, groupsLayout);

    CountGroupBox = group(this, groupsLayout, "CountGroupBox");
    countEdit1 = edit(CountGroupBox, "countEdit1");
    countEdit2 = edit(CountGroupBox, "countEdit2");

    CountGroupBox_2 = group(this, groupsLayout, "CountGroupBox_2");
    // The labels come first because edit() takes them as arguments; their text is filled in by
    // languageChange().
    unitsLabel1 = make<QLabel>(CountGroupBox_2, "unitsLabel1");
    unitsLabel2 = make<QLabel>(CountGroupBox_2, "unitsLabel2");
    spacingEdit1 = edit(CountGroupBox_2, "spacingEdit1", unitsLabel1);
    spacingEdit2 = edit(CountGroupBox_2, "spacingEdit2", unitsLabel2);

    groupBox9 = group(this, groupsLayout, "groupBox9");
    centerCheckBox1 = check(groupBox9, "centerCheckBox1");
    centerCheckBox2 = check(groupBox9, "centerCheckBox2");
    separator(this, groupsLayout);

    CountGroupBox_3 = group(this, groupsLayout, "CountGroupBox_3");
    unitsLabel3 = make<QLabel>(CountGroupBox_3, "unitsLabel3");
    unitsLabel4 = make<QLabel>(CountGroupBox_3, "unitsLabel4");
    tangentEdit1 = edit(CountGroupBox_3, "tangentEdit1", unitsLabel3);
    tangentEdit2 = edit(CountGroupBox_3, "tangentEdit2", unitsLabel4);

    groupBox9_2 = group(this, groupsLayout, "groupBox9_2");
    projectedCheckBox1 = check(groupBox9_2, "projectedCheckBox1");
    projectedCheckBox2 = check(groupBox9_2, "projectedCheckBox2");

    CountGroupBox_4 = group(this, groupsLayout, "CountGroupBox_4");
    unitsLabel5 = make<QLabel>(CountGroupBox_4, "unitsLabel5");
    unitsLabel6 = make<QLabel>(CountGroupBox_4, "unitsLabel6");
    normalEdit1 = edit(CountGroupBox_4, "normalEdit1", unitsLabel5);
    normalEdit2 = edit(CountGroupBox_4, "normalEdit2", unitsLabel6);
    separator(this, groupsLayout);

    CountGroupBox_4_2 = group(this, groupsLayout, "CountGroupBox_4_2");
    hTiltEdit1 = edit(CountGroupBox_4_2, "hTiltEdit1");
    hTiltEdit2 = edit(CountGroupBox_4_2, "hTiltEdit2");
    CountGroupBox_4_3 = group(this, groupsLayout, "CountGroupBox_4_3");
    vTiltEdit1 = edit(CountGroupBox_4_3, "vTiltEdit1");
    vTiltEdit2 = edit(CountGroupBox_4_3, "vTiltEdit2");

    VPatternTrajectoryWidgetLayout->addLayout(groupsLayout);

    buttonsLayout = new QHBoxLayout();
    buttonsLayout->setSpacing(6);
    // The expanding spacer takes the free width and so pushes the three buttons to the right.
    buttonsLayout->addItem(new QSpacerItem(400, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    previewButton = make<QPushButton>(this, "previewButton");
    buttonCancel = make<QPushButton>(this, "buttonCancel");
    buttonOk = make<QPushButton>(this, "buttonOk");
    buttonOk->setAutoDefault(false);
    for (QPushButton* b : {previewButton, buttonCancel, buttonOk})
        buttonsLayout->addWidget(b);
    VPatternTrajectoryWidgetLayout->addLayout(buttonsLayout);

    // Runs this class's version even if a subclass overrides it, because the subclass part is not
    // built yet. It dereferences widgets from every group, so it must stay after their creation.
    languageChange();
    // Each dimension takes the larger value: a minimum hint of 900 x 240 would give 900 x 262.
    resize(QSize(882, 262).expandedTo(minimumSizeHint()));

    // The slots are pure virtual here, but the call is dispatched at click time, when the
    // subclass's override is in place. A subclass that connected these buttons to the same slots
    // again would run them twice per click.
    connect(buttonCancel, &QPushButton::clicked, this, &VPatternTrajectoryWidget::cancelPressed);
    connect(buttonOk, &QPushButton::clicked, this, &VPatternTrajectoryWidget::okPressed);
}

// Sets only texts and shortcuts, so a repeated call leaves field values and the selected slot as
// they are.
void VPatternTrajectoryWidget::languageChange()
{
    setWindowTitle(tr("Edit Pattern Along Trajectory"));
    CountGroupBox_5->setTitle(tr("Patterns"));
    CountGroupBox_5->setToolTip(tr("Choose Patterns"));
    addPatternButton->setText(tr("Add"));
    delPatternButton->setText(tr("Del"));
    patternGroupBox->setTitle(QString());
    pat1Button->setText(tr("1"));
    pat2Button->setText(tr("2"));
    CountGroupBox->setTitle(tr("Count"));
    CountGroupBox->setToolTip(tr("Number of Patterns"));
    CountGroupBox_2->setTitle(tr("Spacing"));
    CountGroupBox_2->setToolTip(tr("Space between patterns"));
    groupBox9->setTitle(tr(">|<"));
    groupBox9->setToolTip(tr("Center Patterns on trajectory"));
    CountGroupBox_3->setTitle(tr("Indent"));
    CountGroupBox_3->setToolTip(tr("Space before first pattern"));
    groupBox9_2->setTitle(tr("_|_"));
    groupBox9_2->setToolTip(tr("Offset before projection"));
    CountGroupBox_4->setTitle(tr("Offset"));
    CountGroupBox_4->setToolTip(tr("Perpendicular distance from curve"));
    CountGroupBox_4_2->setTitle(tr("H Tilt"));
    CountGroupBox_4_2->setToolTip(tr("Tilt side-to-side"));
    CountGroupBox_4_3->setTitle(tr("V Tilt"));
    CountGroupBox_4_3->setToolTip(tr("Tilt top-to-bottom"));
    for (QLabel* l : {unitsLabel1, unitsLabel2, unitsLabel3, unitsLabel4, unitsLabel5, unitsLabel6})
        l->setText(tr("in"));
    previewButton->setText(tr("Preview"));
    buttonCancel->setText(tr("&Cancel"));
    // Where mnemonics are enabled, setText() turns the & into an Alt shortcut, so clearing must
    // follow it; in the other order Alt+C would be back.
    buttonCancel->setShortcut(QKeySequence());
    buttonOk->setText(tr("&OK"));
    buttonOk->setShortcut(QKeySequence());
}
