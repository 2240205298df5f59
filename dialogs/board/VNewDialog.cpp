#include "dialogs/board/VNewDialog.h"
#include "dialogs/common/LengthField.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <iterator>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit* sizeField(QWidget* parent, const char* name)
{
    QLineEdit* e = lengthField::create(parent, name);
    e->setMinimumWidth(100);
    e->setMaximumHeight(30);
    return e;
}

QGridLayout* page(QWidget* tab, const char* name)
{
    auto* g = new QGridLayout(tab);
    g->setObjectName(QLatin1String(name));
    g->setContentsMargins(11, 11, 11, 11);
    g->setSpacing(6);
    return g;
}

} // namespace

VNewDialog::VNewDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl) : QDialog(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VNewDialog"));
    setModal(modal);

    VNewDialogLayout = new QVBoxLayout(this);
    VNewDialogLayout->setObjectName(QStringLiteral("VNewDialogLayout"));
    VNewDialogLayout->setContentsMargins(11, 11, 11, 11);
    VNewDialogLayout->setSpacing(6);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));

    BoardTab = new QWidget(tabWidget);
    BoardTab->setObjectName(QStringLiteral("BoardTab"));
    BoardTabLayout = page(BoardTab, "BoardTabLayout");
    widthLabel = label(BoardTab, "widthLabel");
    widthBox = sizeField(BoardTab, "widthBox");
    heightLabel = label(BoardTab, "heightLabel");
    heightBox = sizeField(BoardTab, "heightBox");
    depthLabel = label(BoardTab, "depthLabel");
    depthBox = sizeField(BoardTab, "depthBox");
    BoardTabLayout->addWidget(widthLabel, 0, 0);
    BoardTabLayout->addWidget(widthBox, 0, 1);
    BoardTabLayout->addWidget(heightLabel, 1, 0);
    BoardTabLayout->addWidget(heightBox, 1, 1);
    BoardTabLayout->addWidget(depthLabel, 2, 0);
    BoardTabLayout->addWidget(depthBox, 2, 1);
    tabWidget->addTab(BoardTab, QString());

    RotaryTab = new QWidget(tabWidget);
    RotaryTab->setObjectName(QStringLiteral("RotaryTab"));
    RotaryTabLayout = page(RotaryTab, "RotaryTabLayout");
    lengthLabel = label(RotaryTab, "lengthLabel");
    lengthBox = sizeField(RotaryTab, "lengthBox");
    diameterLabel = label(RotaryTab, "diameterLabel");
    diameterBox = sizeField(RotaryTab, "diameterBox");
    partOffLabel = label(RotaryTab, "partOffLabel");
    partOffBox = sizeField(RotaryTab, "partOffBox");
    RotaryTabLayout->addWidget(lengthLabel, 0, 0);
    RotaryTabLayout->addWidget(lengthBox, 0, 1);
    RotaryTabLayout->addWidget(diameterLabel, 1, 0);
    RotaryTabLayout->addWidget(diameterBox, 1, 1);
    RotaryTabLayout->addWidget(partOffLabel, 2, 0);
    RotaryTabLayout->addWidget(partOffBox, 2, 1);
    tabWidget->addTab(RotaryTab, QString());
    VNewDialogLayout->addWidget(tabWidget);

    systemLayout = new QHBoxLayout();
    systemLayout->setObjectName(QStringLiteral("systemLayout"));
    systemLabel = label(this, "systemLabel");
    scaleBox = new QComboBox(this);
    scaleBox->setObjectName(QStringLiteral("scaleBox"));
    scaleBox->addItem(QString());
    scaleBox->addItem(QString());
    systemLayout->addWidget(systemLabel);
    systemLayout->addWidget(scaleBox);
    systemLayout->addStretch(1);
    VNewDialogLayout->addLayout(systemLayout);

    line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    VNewDialogLayout->addWidget(line1);

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    buttonHelp = new QPushButton(this);
    buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    buttonHelp->setAutoDefault(true);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttonLayout->addWidget(buttonHelp);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(buttonOk);
    buttonLayout->addWidget(buttonCancel);
    VNewDialogLayout->addLayout(buttonLayout);

    languageChange();
    resize(QSize(283, 259).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, [this] { help(); });
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(tabWidget->widget(index)); });

    // The tab bar stands for the tab widget: ordering the whole widget would
    // carry the fields on its pages along with it.
    QWidget* order[] = {widthBox,   heightBox, depthBox, buttonOk, buttonCancel, buttonHelp,
                        tabWidget->tabBar(), scaleBox};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

VNewDialog::~VNewDialog() = default;

void VNewDialog::languageChange()
{
    setWindowTitle(tr("New..."));
    widthLabel->setText(tr("Length:"));
    heightLabel->setText(tr("Width:"));
    depthLabel->setText(tr("Thickness:"));
    tabWidget->setTabText(tabWidget->indexOf(BoardTab), tr("Board"));
    lengthLabel->setText(tr("Length:"));
    diameterLabel->setText(tr("Diameter:"));
    partOffLabel->setText(tr("Part-Off Dia:"));
    tabWidget->setTabText(tabWidget->indexOf(RotaryTab), tr("Rotary"));
    systemLabel->setText(tr("Measurement System:"));
    scaleBox->setItemText(0, tr("in"));
    scaleBox->setItemText(1, tr("cm"));
    buttonHelp->setText(tr("Help"));
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
