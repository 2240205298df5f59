/*
 * Builds a two-page form for a pattern's size, depth, name and description, with the page frame,
 * histogram page and button row made by the shared formparts helpers. Edits in the three number
 * boxes and the name box run checkSettings, which a derived class must supply. The connections are
 * made last, when the widgets exist and have their texts.
 */
#include "patterneditor/ui/dialogs/VPatternSettingsDialog.h"

#include "foundation/ui/FormParts.h"
#include "widgets/FractionEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

VPatternSettingsDialog::VPatternSettingsDialog(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VPatternSettingsDialog"));
    setModal(modal);
    auto* layout = formparts::patternPages(this, &settingTabs, &settings);
    auto* page = new QGridLayout(settings);
    // Returns a plain QWidget pointer, which is why each caller casts back to the type it has just
    // created; the cast is valid only while the two types agree.
    auto named = [](QWidget* w, const char* objectName) {
        w->setObjectName(QString::fromLatin1(objectName));
        return w;
    };
    sizeLabel = static_cast<QLabel*>(named(new QLabel(settings), "sizeLabel"));
    widthBox = new FractionEdit(settings, "widthBox");
    sizeLabel2 = static_cast<QLabel*>(named(new QLabel(settings), "sizeLabel2"));
    heightBox = new FractionEdit(settings, "heightBox");
    sizeLable3 = static_cast<QLabel*>(named(new QLabel(settings), "sizeLable3"));
    depthLabel = static_cast<QLabel*>(named(new QLabel(settings), "depthLabel"));
    depthBox = new FractionEdit(settings, "depthBox");
    depthBox->setMinimumWidth(60);
    depthBox->setMaximumWidth(80);
    auto* sizeRow = new QHBoxLayout();
    // The list type is spelled out because the elements are pointers to different classes, from
    // which no common type would be deduced. The order in the list is the order on screen, left to
    // right.
    for (QWidget* w : std::initializer_list<QWidget*>{sizeLabel, widthBox, sizeLabel2, heightBox, sizeLable3,
                                                      depthLabel, depthBox})
        sizeRow->addWidget(w);
    page->addLayout(sizeRow, 0, 0, 1, 2);
    nameLabel = static_cast<QLabel*>(named(new QLabel(settings), "nameLabel"));
    nameBox = static_cast<QLineEdit*>(named(new QLineEdit(settings), "nameBox"));
    page->addWidget(nameLabel, 1, 0);
    page->addWidget(nameBox, 1, 1);
    descGroup = static_cast<QGroupBox*>(named(new QGroupBox(settings), "descGroup"));
    auto* descLayout = new QVBoxLayout(descGroup);
    descBox = static_cast<QTextEdit*>(named(new QTextEdit(descGroup), "descBox"));
    // Pasted text loses its formatting, so the description stays plain text.
    descBox->setAcceptRichText(false);
    descLayout->addWidget(descBox);
    page->addWidget(descGroup, 2, 0, 1, 2);

    histogram = formparts::addHistogramPage(settingTabs, &canvasFrame);

    layout->addLayout(formparts::helpOkCancelRow(this, &buttonHelp, &buttonOk, &buttonCancel));

    languageChange();
    // textChanged also fires when code sets the text, so filling the form runs checkSettings once
    // for each box whose text changes, with the others perhaps not yet filled. The description is
    // not in the list, and editing it triggers no check.
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{widthBox, depthBox, heightBox, nameBox})
        connect(edit, &QLineEdit::textChanged, this, [this] { checkSettings(); });
}

void VPatternSettingsDialog::languageChange()
{
    setWindowTitle(tr("Pattern Settings"));
    buttonHelp->setText(tr("&Help"));
    // F1 takes the place of the Alt shortcut that setText derived from "&Help".
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    // Drops the shortcut that the "&" has just created; placed before setText, this would have no
    // effect.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence());
    settingTabs->setTabText(settingTabs->indexOf(settings), tr("Pattern Settings"));
    settingTabs->setTabText(settingTabs->indexOf(histogram), tr("Histogram"));
    sizeLabel->setText(tr("Size:"));
    sizeLabel2->setText(tr(" x"));
    sizeLable3->setText(tr(" y"));
    depthLabel->setText(tr("Depth:"));
    nameLabel->setText(tr("Name:"));
    descGroup->setTitle(tr("Description (optional)"));
}
