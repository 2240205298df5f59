/*
 * Builds the parts that dialogs share: the outer layout, button rows, tab order and tabbed pages.
 * Widgets get fixed object names and are handed back through pointer arguments, while the layout,
 * row or page is the return value. The dialog's own layout comes from either setUp or
 * patternPages, and the button rows are then added to it by the caller.
 */
#include "foundation/ui/FormParts.h"

#include <QFrame>
#include <QTabWidget>

namespace formparts {

// `formName` must not be null: it stands in for a missing `name` and always names the layout. With
// no name and "FindForm", the dialog is "FindForm" and its layout "FindFormLayout".
QVBoxLayout* setUp(QDialog* dialog, const char* name, const char* formName, bool modal, bool sizeGrip)
{
    dialog->setObjectName(QLatin1String(name ? name : formName));
    dialog->setModal(modal);
    dialog->setSizeGripEnabled(sizeGrip);
    // Passing the dialog installs the layout on it. A widget takes only one layout, so call this
    // once per dialog.
    auto* layout = new QVBoxLayout(dialog);
    layout->setObjectName(QLatin1String(formName) + QLatin1String("Layout"));
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    return layout;
}

// A null `help` or `cancel` leaves that button out; `ok` is required. Nothing is connected here,
// so the caller wires the clicks.
QHBoxLayout* buttonRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel)
{
    // Has no parent yet; it belongs to the caller until added to a layout.
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("buttonLayout"));
    row->setSpacing(6);
    const auto button = [&](const char* name) {
        auto* b = make<QPushButton>(dialog, name);
        b->setAutoDefault(true);
        return b;
    };
    if (help) {
        *help = button("buttonHelp");
        row->addWidget(*help);
    }
    // Keeps Help at the left edge and pushes the others to the right; added even without Help, so
    // that OK stays on the right.
    row->addStretch(1);
    *ok = button("buttonOk");
    (*ok)->setDefault(true);
    row->addWidget(*ok);
    if (cancel) {
        *cancel = button("buttonCancel");
        row->addWidget(*cancel);
    }
    return row;
}

void tabOrder(std::initializer_list<QWidget*> widgets)
{
    // The first widget has nothing before it, so {a, b, c} links a to b and b to c, and a list of
    // one links nothing.
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}


// The first tab is added with an empty label and an empty page; the caller fills in both.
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

// Appends the page after the tabs already there, again with an empty label. The frame has a fixed
// size, so it is centred rather than stretched.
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

// Unlike buttonRow, all three pointers are required, and OK and Cancel are already connected. Help
// is left for the caller to connect.
QHBoxLayout* helpOkCancelRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel)
{
    auto button = [dialog](const char* name) {
        auto* b = make<QPushButton>(dialog, name);
        b->setAutoDefault(true);
        return b;
    };
    *help = button("buttonHelp");
    *ok = button("buttonOk");
    (*ok)->setDefault(true);
    *cancel = button("buttonCancel");
    // The buttons already belong to the dialog; the row itself still has to be added to a layout
    // by the caller.
    auto* row = new QHBoxLayout();
    row->addWidget(*help);
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    // QDialog::accept is virtual, so a dialog's override runs on the click. Connecting OK to it
    // again would call it twice.
    QObject::connect(*ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

} // namespace formparts
