/*
 * Builds the carving list's form and wraps it in a dock window. The form stacks the list above a
 * button row and takes its texts from languageChange, while the dock owns the form, starts its
 * button disabled and hands out the list inside it. Both constructors fall back to a fixed object
 * name when none is given.
 */
#include "dialogs/lists/VCarvListDialog.h"
#include "dialogs/lists/CarvList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

VCarvListDialog::VCarvListDialog(QWidget* parent, const char* name, Qt::WindowFlags fl) : QWidget(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VCarvListDialog"));
    VCarvListDialogLayout = new QVBoxLayout(this);
    VCarvListDialogLayout->setObjectName(QStringLiteral("VCarvListDialogLayout"));
    VCarvListDialogLayout->setContentsMargins(3, 3, 3, 3);
    VCarvListDialogLayout->setSpacing(6);
    carvList = new CarvList(this, "carvList");
    carvList->setFocusPolicy(Qt::ClickFocus);
    VCarvListDialogLayout->addWidget(carvList);
    layout3 = new QHBoxLayout();
    layout3->setObjectName(QStringLiteral("layout3"));
    layout3->setSpacing(6);
    // This spacer and the one after the button both expand, so they share the spare width and keep
    // the button near the middle.
    layout3->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    groupCarvingsButton = new QPushButton(this);
    groupCarvingsButton->setObjectName(QStringLiteral("groupCarvingsButton"));
    layout3->addWidget(groupCarvingsButton);
    layout3->addSpacerItem(new QSpacerItem(30, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    VCarvListDialogLayout->addLayout(layout3);
    // Needs the button to exist already, and must precede the resize, whose minimum size hint
    // depends on the button's text.
    languageChange();
    resize(QSize(193, 476).expandedTo(minimumSizeHint()));
}

VCarvListDialog::~VCarvListDialog() = default;

void VCarvListDialog::languageChange()
{
    setWindowTitle(tr("Carving List"));
    groupCarvingsButton->setText(tr("Group"));
}

CarvListDialog::CarvListDialog(QWidget* parent, const char* name) : QDockWidget(parent)
{
    setObjectName(QLatin1String(name ? name : "CarvListDialog"));
    m_form = new VCarvListDialog(this);
    m_form->groupCarvingsButton->setEnabled(false);
    setWidget(m_form);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    // The form's constructor has already set its title, so it can be copied here.
    setWindowTitle(m_form->windowTitle());
}

CarvListDialog::~CarvListDialog() = default;

CarvList* CarvListDialog::list() const
{
    return m_form->carvList;
}
