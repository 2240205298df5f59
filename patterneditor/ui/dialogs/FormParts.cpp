/*
 * Builds the tabbed body and the button row of a dialog from plain Qt widgets. patternPages()
 * comes first, as addHistogramPage() extends the tab widget it creates. Widgets are parented to
 * the dialog or its pages, which delete them, and get object names but no visible text.
 */
#include "patterneditor/ui/dialogs/FormParts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace formparts {

QVBoxLayout* patternPages(QDialog* dialog, QTabWidget** tabs, QWidget** settings)
{
    dialog->setFixedSize(420, 510);
    dialog->setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(dialog);
    *tabs = new QTabWidget(dialog);
    (*tabs)->setObjectName(QStringLiteral("settingTabs"));
    *settings = new QWidget(*tabs);
    (*settings)->setObjectName(QStringLiteral("settings"));
    (*tabs)->addTab(*settings, QString());
    layout->addWidget(*tabs);
    return layout;
}

QWidget* addHistogramPage(QTabWidget* tabs, QFrame** frame)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("histogram"));
    auto* layout = new QVBoxLayout(page);
    *frame = new QFrame(page);
    (*frame)->setObjectName(QStringLiteral("canvasFrame"));
    (*frame)->setFixedSize(350, 350);
    (*frame)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    layout->addWidget(*frame, 0, Qt::AlignCenter);
    tabs->addTab(page, QString());
    return page;
}

QHBoxLayout* helpOkCancelRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel)
{
    auto button = [dialog](const char* name) {
        auto* b = new QPushButton(dialog);
        b->setObjectName(QString::fromLatin1(name));
        // An auto-default button that has the focus takes Enter; otherwise OK does, as the
        // default.
        b->setAutoDefault(true);
        return b;
    };
    *help = button("buttonHelp");
    *ok = button("buttonOk");
    (*ok)->setDefault(true);
    *cancel = button("buttonCancel");
    // The row has no parent yet: the caller must add it to the dialog's layout.
    auto* row = new QHBoxLayout();
    row->addWidget(*help);
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    QObject::connect(*ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

} // namespace formparts
