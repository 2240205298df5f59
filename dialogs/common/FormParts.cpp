/*
 * Builds the shared frame of a form: setUp makes the outer layout on the dialog, buttonRow returns
 * a row that the caller still has to add to it, and tabOrder links widgets that exist already.
 */
#include "dialogs/common/FormParts.h"

namespace formparts {

QVBoxLayout* setUp(QDialog* dialog, const char* name, const char* formName, bool modal, bool sizeGrip)
{
    dialog->setObjectName(QLatin1String(name ? name : formName));
    dialog->setModal(modal);
    dialog->setSizeGripEnabled(sizeGrip);
    auto* layout = new QVBoxLayout(dialog);
    layout->setObjectName(QLatin1String(formName) + QLatin1String("Layout"));
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    return layout;
}

QHBoxLayout* buttonRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel)
{
    // The row starts without a parent; adding it to a layout gives it an owner. The buttons
    // already belong to the dialog.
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
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // The first widget has no predecessor: A, B, C gives the pairs A-B and B-C.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace formparts
