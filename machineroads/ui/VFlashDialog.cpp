/*
 * Builds the widgets and layouts of the memory-card dialog and gives them their texts; the
 * behaviour comes from the class derived from it. The constructor creates the groups from top to
 * bottom, then calls languageChange, which sets the visible texts and runs again whenever the
 * language changes. Widgets belong to their Qt parents, so nothing is deleted by hand. A new
 * widget with a text has to be created before that call and given its text in languageChange.
 */
#include "machineroads/ui/VFlashDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

VFlashDialog::VFlashDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VFlashDialog"));
    setSizeGripEnabled(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);

    flashCard = new QGroupBox(this);
    m_cardLayout = new QVBoxLayout(flashCard);
    m_filterRow = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    fileTypeFilter = new QGroupBox(flashCard);
    auto* filterGrid = new QGridLayout(fileTypeFilter);
    // A button group is exclusive by default, so checking one filter unchecks the others. None is
    // checked below, which leaves the list starting without a filter.
    filterGroup = new QButtonGroup(this);
    projectRad = new QRadioButton(fileTypeFilter);
    scanRad = new QRadioButton(fileTypeFilter);
    noneRad = new QRadioButton(fileTypeFilter);
    filterGrid->addWidget(projectRad, 0, 0);
    filterGrid->addWidget(scanRad, 1, 0);
    filterGrid->addWidget(noneRad, 2, 0);
    filterGroup->addButton(projectRad);
    filterGroup->addButton(scanRad);
    filterGroup->addButton(noneRad);
    noneRad->setChecked(true);
    left->addWidget(fileTypeFilter);
    left->addSpacing(8);
    freeSpaceLabel = new QLabel(flashCard);
    fileSizeLabel = new QLabel(flashCard);
    for (QLabel* l : {freeSpaceLabel, fileSizeLabel}) {
        l->setMaximumHeight(20);
        l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        left->addWidget(l);
    }
    m_filterRow->addLayout(left);
    fileList = new QTreeWidget(flashCard);
    fileList->setColumnCount(3);
    // The list is flat, so the space for expand arrows is left out.
    fileList->setRootIsDecorated(false);
    fileList->header()->setStretchLastSection(true);
    // With sorting on, Qt would move rows as they are inserted or their texts change. Off, they
    // stay in the order in which they were added.
    fileList->setSortingEnabled(false);
    m_filterRow->addWidget(fileList, 1);
    m_cardLayout->addLayout(m_filterRow);
    m_cardButtons = new QHBoxLayout;
    deleteBtn = new QPushButton(flashCard);
    firmwareBtn = new QPushButton(flashCard);
    formatBtn = new QPushButton(flashCard);
    downloadBtn = new QPushButton(flashCard);
    m_cardButtons->addWidget(deleteBtn);
    m_cardButtons->addStretch();
    m_cardButtons->addWidget(firmwareBtn);
    m_cardButtons->addStretch();
    m_cardButtons->addWidget(formatBtn);
    m_cardButtons->addStretch();
    m_cardButtons->addWidget(downloadBtn);
    m_cardLayout->addLayout(m_cardButtons);
    top->addWidget(flashCard);

    traceInfo = new QGroupBox(this);
    auto* traceGrid = new QGridLayout(traceInfo);
    textLabel1 = new QLabel(traceInfo);
    projectBox = new QLineEdit(traceInfo);
    projectBox->setReadOnly(true);
    textLabel2 = new QLabel(traceInfo);
    firmwareBox = new QLineEdit(traceInfo);
    firmwareBox->setReadOnly(true);
    traceGrid->addWidget(textLabel1, 0, 0);
    traceGrid->addWidget(projectBox, 0, 1);
    traceGrid->addWidget(textLabel2, 1, 0);
    traceGrid->addWidget(firmwareBox, 1, 1);
    top->addWidget(traceInfo);

    traceNotes = new QGroupBox(this);
    auto* notesLayout = new QVBoxLayout(traceNotes);
    notesBox = new QTextEdit(traceNotes);
    // Pasted text loses its formatting, so the notes are plain text.
    notesBox->setAcceptRichText(false);
    notesLayout->addWidget(notesBox);
    top->addWidget(traceNotes);

    fileSettings = new QGroupBox(this);
    auto* settings = new QVBoxLayout(fileSettings);
    multiBitBox = new QCheckBox(fileSettings);
    settings->addWidget(multiBitBox);
    // Puts the given widgets side by side as the next line of the group. The widgets already have
    // fileSettings as parent; only the layout is new, and addLayout takes it over.
    auto row = [&](std::initializer_list<QWidget*> widgets) {
        auto* r = new QHBoxLayout;
        for (QWidget* w : widgets)
            r->addWidget(w);
        settings->addLayout(r);
    };
    nameLabel = new QLabel(fileSettings);
    nameLabel->setMinimumWidth(55);
    nameBox = new QLineEdit(fileSettings);
    // The limit holds for setText as well as for typing: a project name of 30 characters given by
    // the upload command is cut to its first 24, and that is the name read back.
    nameBox->setMaxLength(24);
    typeLabel = new QLabel(fileSettings);
    typeLabel->setMinimumWidth(55);
    row({nameLabel, nameBox, typeLabel});
    qualityLabel = new QLabel(fileSettings);
    qualityLabel->setMinimumSize(55, 20);
    qualityBox = new QComboBox(fileSettings);
    // This label shares a line with the control it stands in for, as do the two like it below.
    // Nothing here hides either of the pair, so both are visible until other code chooses.
    qualityUnavailableLabel = new QLabel(fileSettings);
    row({qualityLabel, qualityBox, qualityUnavailableLabel});
    woodTypeLabel = new QLabel(fileSettings);
    woodTypeBox = new QComboBox(fileSettings);
    woodTypeUnavailableLabel = new QLabel(fileSettings);
    row({woodTypeLabel, woodTypeBox, woodTypeUnavailableLabel});
    timeLabel = new QLabel(fileSettings);
    timeLCDBox = new QLCDNumber(fileSettings);
    timeLCDBox->setSegmentStyle(QLCDNumber::Filled);
    timeLCDBox->setFrameShape(QFrame::Panel);
    timeLCDBox->setFrameShadow(QFrame::Plain);
    // Enough for a time such as 12:34:56, in which each colon takes a place of its own.
    timeLCDBox->setDigitCount(8);
    // Needed for the white background set below to be painted; the number display would otherwise
    // show its parent through.
    timeLCDBox->setAutoFillBackground(true);
    QPalette lcd = timeLCDBox->palette();
    lcd.setColor(QPalette::Window, Qt::white);
    lcd.setColor(QPalette::WindowText, Qt::black);
    // The filled segments are edged with the light and dark colours, so both are made black to
    // give flat, solid digits.
    lcd.setColor(QPalette::Light, Qt::black);
    lcd.setColor(QPalette::Dark, Qt::black);
    timeLCDBox->setPalette(lcd);
    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    timeLCDBox->setFont(arial);
    timeUnavailableLabel = new QLabel(fileSettings);
    row({timeLabel, timeLCDBox, timeUnavailableLabel});
    for (QLabel* l : {qualityUnavailableLabel, woodTypeUnavailableLabel, timeUnavailableLabel})
        l->setAlignment(Qt::AlignCenter);
    guivLabel = new QLabel(fileSettings);
    guivBox = new QLineEdit(fileSettings);
    row({guivLabel, guivBox});
    metaReadProgress = new QProgressBar(fileSettings);
    settings->addWidget(metaReadProgress);
    top->addWidget(fileSettings);

    auto* buttons = new QHBoxLayout;
    buttonHelp = new QPushButton(this);
    buttonOk = new QPushButton(this);
    // Enter presses OK unless another button has the focus.
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttons->addWidget(buttonHelp);
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    top->addLayout(buttons);

    // Comes after the last widget, since it uses their pointers unchecked, and before the resize,
    // because the minimum size depends on the texts.
    languageChange();
    resize(QSize(727, 419).expandedTo(minimumSizeHint()));
    // accept is virtual, so the pointer to QDialog's version still calls the override of a derived
    // dialog.
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VFlashDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    // The base class gets the event in any case, a language change included.
    QDialog::changeEvent(event);
}

void VFlashDialog::languageChange()
{
    setWindowTitle(tr("Upload To Flash"));
    flashCard->setTitle(tr("Flash Card"));
    fileTypeFilter->setTitle(tr("File Type Filter"));
    projectRad->setText(tr("Project"));
    scanRad->setText(tr("Scan"));
    noneRad->setText(tr("None"));
    fileList->setHeaderLabels({tr("File Name"), tr("Size"), tr("Date")});
    deleteBtn->setText(tr("Delete"));
    deleteBtn->setWhatsThis(tr("Delete the selected file from the Flash Card"));
    firmwareBtn->setText(tr("Firmware"));
    firmwareBtn->setWhatsThis(tr("Choose firmware to use on the Flash Card"));
    formatBtn->setText(tr("Format"));
    formatBtn->setWhatsThis(tr("Format the Flash Card"));
    downloadBtn->setText(tr("Download Scan"));
    downloadBtn->setWhatsThis(tr("Download a scan file from the Flash Card"));
    traceInfo->setTitle(tr("Trace Info"));
    textLabel1->setText(tr("Project:"));
    textLabel2->setText(tr("Firmware:"));
    traceNotes->setTitle(tr("Additional Notes"));
    fileSettings->setTitle(tr("File Data"));
    multiBitBox->setText(tr("(TEST) Perform multi-bit raster optimization"));
    nameLabel->setText(tr("File Name:"));
    qualityLabel->setText(tr("Quality:"));
    qualityUnavailableLabel->setText(tr("Unavailable"));
    woodTypeLabel->setText(tr("Wood Type:"));
    // Clearing the box loses its selection, so the index is saved and put back: Softwood, 1, is
    // still 1 after a change of language. On the first call the box is empty and gives -1, which
    // becomes 0.
    const int wood = woodTypeBox->currentIndex();
    woodTypeBox->clear();
    // The order matters: chooseUpload uses the index of the chosen entry as the first index into
    // the table of times, so hardwood must stay 0 and softwood 1.
    woodTypeBox->addItems({tr("Hardwood / Plywood"), tr("Softwood")});
    woodTypeBox->setCurrentIndex(std::max(wood, 0));
    woodTypeUnavailableLabel->setText(tr("Unavailable"));
    timeLabel->setText(tr("Estimated finish time (Hrs:Min:Sec):"));
    timeUnavailableLabel->setText(tr("Unavailable"));
    guivLabel->setText(tr("GUI Vedaravi Version:"));
    buttonHelp->setText(tr("Help"));
    // After the text: a button's text sets its shortcut to the text's own.
    buttonHelp->setShortcut(QKeySequence(Qt::Key_F1));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
