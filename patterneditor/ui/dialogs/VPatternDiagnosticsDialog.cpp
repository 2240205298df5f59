#include "patterneditor/ui/dialogs/VPatternDiagnosticsDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

VPatternDiagnosticsDialog::VPatternDiagnosticsDialog(QWidget* parent, const char* name, bool modal)
    : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VPatternDiagnosticsDialog"));
    setModal(modal);
    setFixedSize(420, 510);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    settingTabs = new QTabWidget(this);
    settingTabs->setObjectName(QStringLiteral("settingTabs"));
    settings = new QWidget(settingTabs);
    settings->setObjectName(QStringLiteral("settings"));
    auto* page = new QVBoxLayout(settings);
    patTable = new QTableWidget(1, 2, settings);
    patTable->setObjectName(QStringLiteral("patTable"));
    patTable->setFixedSize(250, 400);
    patTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->addWidget(patTable, 0, Qt::AlignHCenter | Qt::AlignTop);
    settingTabs->addTab(settings, QString());
    histogram = new QWidget(settingTabs);
    histogram->setObjectName(QStringLiteral("histogram"));
    auto* histLayout = new QVBoxLayout(histogram);
    canvasFrame = new QFrame(histogram);
    canvasFrame->setObjectName(QStringLiteral("canvasFrame"));
    canvasFrame->setFixedSize(350, 350);
    canvasFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    histLayout->addWidget(canvasFrame, 0, Qt::AlignCenter);
    settingTabs->addTab(histogram, QString());
    layout->addWidget(settingTabs);

    auto* buttons = new QHBoxLayout();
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
    buttons->addWidget(buttonHelp);
    buttons->addStretch(1);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons);

    languageChange();
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VPatternDiagnosticsDialog::languageChange()
{
    setWindowTitle(tr("Pattern Diagnostics"));
    buttonHelp->setText(tr("&Help"));
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
    settingTabs->setTabText(settingTabs->indexOf(settings), tr("Pattern Settings"));
    settingTabs->setTabText(settingTabs->indexOf(histogram), tr("Histogram"));
}
