/*
 * Builds a two-page dialog around a read-only table, taking the page frame, the histogram page and
 * the button row from the shared formparts helpers. Those helpers fill in the member pointers
 * passed to them by address, so each call has to come before the first use of its members. The
 * table starts with one blank row for other code to fill.
 */
#include "patterneditor/ui/dialogs/VPatternDiagnosticsDialog.h"

#include "foundation/ui/FormParts.h"

#include <QFrame>
#include <QHeaderView>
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
    auto* layout = formparts::patternPages(this, &settingTabs, &settings);
    auto* page = new QVBoxLayout(settings);
    patTable = new QTableWidget(1, 2, settings);
    patTable->setObjectName(QStringLiteral("patTable"));
    // 400 high and at least 250 wide; wider as the page allows, so that a
    // long value (a large pattern's bounds) shows whole.
    patTable->setFixedHeight(400);
    patTable->setMinimumWidth(250);
    // Stops editing by the user only; code can still set the cells.
    patTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    patTable->verticalHeader()->hide();
    patTable->horizontalHeader()->setStretchLastSection(true);
    // Aligning to the top alone keeps the full page width for the table; adding a left or right
    // flag would hold it to its preferred width.
    page->addWidget(patTable, 0, Qt::AlignTop);
    histogram = formparts::addHistogramPage(settingTabs, &canvasFrame);

    layout->addLayout(formparts::helpOkCancelRow(this, &buttonHelp, &buttonOk, &buttonCancel));

    languageChange();
}

void VPatternDiagnosticsDialog::languageChange()
{
    setWindowTitle(tr("Pattern Diagnostics"));
    buttonHelp->setText(tr("&Help"));
    // Replaces the shortcut that setText made from "&Help", so it has to come second.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
    settingTabs->setTabText(settingTabs->indexOf(settings), tr("Pattern Settings"));
    settingTabs->setTabText(settingTabs->indexOf(histogram), tr("Histogram"));
}
