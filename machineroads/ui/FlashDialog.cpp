/*
 * Lists the files on a mounted card and lets the user inspect, delete, pick or overwrite them, or
 * format the card. One dialog serves several uses: configDisplay() and setType() hide, rename and
 * filter parts of the same form. reloadFiles() rebuilds the rows through makeItem(), and clicks
 * and arrow keys go through delayInput() to itemClicked(), which fills the detail boxes. Results
 * are left in members: m_selected is the address of the picked file, and m_replace that of a file
 * the new upload is to replace. Card calls run on the dialog's own thread, so slow reads are put
 * off or shown with progress.
 */
#include "machineroads/ui/FlashDialog.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/Version.h"
#include "machine/card/FlashFs.h"
#include "machine/card/TraceFileHeader.h"
#include "machineroads/ui/ChooseFirmwareDialog.h"
#include "machineroads/upload/CardDetails.h"
#include "machineroads/upload/CardFileState.h"
#include "machineroads/upload/CardRoads.h"
#include "machineroads/upload/ScanData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

// Carries the multi-bit choice from one dialog to the next within a run: accept() stores it and
// the constructor restores it.
bool FlashDialog::lastMultiBit = false;
// Set from outside to open the help; while it is empty the Help button does nothing.
std::function<void(int)> FlashDialog::showHelpTopic;

namespace {

QString recordName(const file_info& info)
{
    // The name may fill its whole field with no terminating zero, so the length is bounded by the
    // field size.
    return QString::fromLatin1(info.name, int(strnlen(info.name, sizeof info.name)));
}

} // namespace

// Sizes and dates are compared by their raw values because their texts sort wrongly: as text "10K"
// would come before "9K". Other columns compare without regard to case.
bool FlashDialog::FlashItem::operator<(const QTreeWidgetItem& o) const
{
    const auto* other = dynamic_cast<const FlashItem*>(&o);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (other && column == 1)
        return size < other->size;
    if (other && column == 2)
        return dateKey < other->dateKey;
    return QString::localeAwareCompare(text(column).toLower(), o.text(column).toLower()) < 0;
}

// The base is built without a parent and attached afterwards. Passing the window flags along
// matters, since setParent() with the parent alone would turn the dialog into an embedded child
// widget.
FlashDialog::FlashDialog(int uploadSize, QWidget* parent) : VFlashDialog(nullptr), m_itemTimer(new QTimer(this))
{
    if (parent) {
        setParent(parent, windowFlags());
        // Keeps the dialog within 90 percent of the parent's height; a parent 1000 pixels high
        // allows 900.
        setMaximumHeight(int(0.9 * parent->height()));
    }
    m_itemTimer->setSingleShot(true);
    connect(m_itemTimer, &QTimer::timeout, this, &FlashDialog::itemClicked);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setAllColumnsShowFocus(true);
    fileList->headerItem()->setTextAlignment(2, Qt::AlignRight);
    // The filter on the list catches Delete and the arrow keys there, and the one on the dialog
    // itself catches Return and Enter.
    fileList->installEventFilter(this);
    installEventFilter(this);
    nameBox->setText(tr("No file selected"));
    qualityBox->addItems({tr("Draft"), tr("Normal"), tr("Best"), tr("Optimal")});
    qualityBox->setCurrentIndex(1);
    qualityUnavailableLabel->hide();
    // Only the hardwood row is offered.
    woodTypeLabel->hide();
    woodTypeBox->hide();
    woodTypeBox->setEnabled(false);
    woodTypeUnavailableLabel->hide();
    timeLCDBox->setDigitCount(9);
    timeUnavailableLabel->hide();
    guivBox->setText(tr("No file selected"));
    // Set before the toggled signal is connected below, so restoring the choice does not trigger a
    // recalculation.
    multiBitBox->setChecked(lastMultiBit);
    connect(deleteBtn, &QPushButton::clicked, this, &FlashDialog::fileDelete);
    connect(formatBtn, &QPushButton::clicked, this, &FlashDialog::flashFormat);
    connect(firmwareBtn, &QPushButton::clicked, this, &FlashDialog::flashFirmware);
    connect(downloadBtn, &QPushButton::clicked, this, &FlashDialog::fileDownload);
    connect(filterGroup, &QButtonGroup::buttonClicked, this, [this] { reloadFiles(); });
    connect(fileList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) { itemDoubleClicked(i); });
    connect(fileList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { delayInput(i); });
    connect(fileList, &QTreeWidget::itemSelectionChanged, this, [this] { updateEnabled(); });
    connect(buttonHelp, &QPushButton::clicked, this, &FlashDialog::help);
    // activated fires for a choice by the user and not for setCurrentIndex(), so code that changes
    // these boxes has to call recalcTime() itself, as readMetadata() does.
    connect(qualityBox, &QComboBox::activated, this, [this] { recalcTime(); });
    connect(woodTypeBox, &QComboBox::activated, this, [this] { recalcTime(); });
    connect(multiBitBox, &QCheckBox::toggled, this, [this] { recalcTime(); });
    fileList->headerItem()->setText(2, tr("Date"));
    traceInfo->hide();
    traceNotes->hide();
    fileSettings->show();
    buttonCancel->hide();
    // Has to be set before showFreeSpace(), which compares it with the room on the card.
    m_uploadSize = uploadSize;
    showFreeSpace();
}

QString FlashDialog::notes() const
{
    return notesBox->toPlainText();
}

// Chooses which kind of file the dialog deals with: 'S' for scans, 'l' for traces with their
// report boxes, and other letters for the ordinary form with its settings. The letter also steers
// the filter in reloadFiles() and the overwrite question in accept().
void FlashDialog::setType(unsigned char letter)
{
    if (letter == m_type)
        return;
    m_type = letter;
    if (letter == 'S') {
        fileList->headerItem()->setText(2, tr("Status"));
        traceInfo->hide();
        traceNotes->hide();
        fileSettings->hide();
        buttonOk->setText(tr("OK"));
        buttonCancel->setText(tr("Cancel"));
    } else if (letter == 'l') {
        fileList->headerItem()->setText(2, tr("Status"));
        traceInfo->show();
        traceNotes->show();
        fileTypeFilter->hide();
        freeSpaceLabel->hide();
        fileSizeLabel->hide();
        downloadBtn->hide();
        fileSettings->hide();
        buttonOk->setText(tr("Send Reports"));
        buttonCancel->setText(tr("Don't Send"));
    } else {
        fileList->headerItem()->setText(2, tr("Date"));
        fileSettings->show();
        traceInfo->hide();
        traceNotes->hide();
        buttonOk->setText(tr("OK"));
        buttonCancel->setText(tr("Cancel"));
    }
    buttonCancel->show();
    // A hidden dialog needs no reload here because show() fills the list anyway.
    if (isVisible())
        reloadFiles();
}

void FlashDialog::configDisplay(DisplayType type)
{
    multiBitBox->hide();
    m_display = type;
    switch (type) {
    case DisplayType::Manage:
        setWindowTitle(tr("Flash Manager"));
        fileSettings->show();
        nameBox->setReadOnly(true);
        guivBox->setReadOnly(true);
        // Managing has nothing to confirm, so the accept button goes and the cancel button takes
        // over the text OK.
        buttonOk->hide();
        buttonCancel->setText(tr("OK"));
        break;
    case DisplayType::Upload:
        setWindowTitle(tr("Upload Project"));
        fileTypeFilter->hide();
        firmwareBtn->hide();
        formatBtn->hide();
        downloadBtn->hide();
        metaReadProgress->hide();
        buttonOk->setText(tr("Upload"));
        fileSettings->setTitle(QStringLiteral("File to Upload"));
        guivBox->setText(QString::fromLatin1(Version::s_version));
        guivBox->setEnabled(false);
        setSizeGripEnabled(false);
        // At least 325 by 275 pixels, more if the layout needs it; the size reached is then fixed.
        resize(QSize(325, 275).expandedTo(minimumSizeHint()));
        setFixedSize(size());
        break;
    case DisplayType::Download:
        setWindowTitle(tr("Download Scanned Pattern"));
        fileTypeFilter->hide();
        // The filter box is hidden here, but reloadFiles() still reads its buttons, so this is
        // what limits the list to scans.
        scanRad->setChecked(true);
        freeSpaceLabel->hide();
        fileSizeLabel->hide();
        for (QPushButton* b : {deleteBtn, firmwareBtn, formatBtn, downloadBtn})
            b->hide();
        buttonOk->setText(tr("Download Scan"));
        break;
    }
}

void FlashDialog::show()
{
    // The list is filled before the window appears. A name that can be edited is selected
    // afterwards, so typing replaces it at once.
    reloadFiles();
    VFlashDialog::show();
    if (nameBox->isEnabled() && !nameBox->isReadOnly())
        nameBox->selectAll();
    nameBox->setFocus();
    updateEnabled();
}

QString FlashDialog::timeText(int s)
{
    // Always hours, minutes and seconds, as the label says: "13:26" under
    // it would read as thirteen hours.
    const int hours = s / 3600, minutes = (s / 60) % 60, seconds = s % 60;
    return QString::asprintf("%d:%02d:%02d", hours, minutes, seconds);
}

QString FlashDialog::dateText(quint32 t, qint64 now)
{
    return cardDateText(t, now);
}

// Builds one row from a directory record, reading the file itself where the record is not enough.
// cardError is settled for each kind of file, and a nonzero value replaces the state or date text
// at the end.
FlashDialog::FlashItem* FlashDialog::makeItem(int address, const file_info& info)
{
    auto* item = new FlashItem;
    item->address = address;
    item->size = int(info.size);
    item->type = info.type;
    item->dateKey = info.time;
    QString name = recordName(info);
    QString date = dateText(info.time, QDateTime::currentSecsSinceEpoch());
    if (info.type == FLASH_TYPE_SCAN) {
        ScanData scan;
        if (scan.read(address, false)) {
            name += QStringLiteral(" 2D %1\" x %2\"").arg(scan.yExtent, 0, 'f', 2).arg(scan.xExtent, 0, 'f', 2);
            // The column shows a status for scans, so the sort key becomes 0 or 1 and complete
            // scans sort apart from incomplete ones.
            item->dateKey = scan.incomplete ? 1 : 0;
            date = scan.incomplete ? tr("Incomplete") : tr("Complete");
        }
        // Taken even when the read failed, since that is when the reason is needed for the row.
        item->cardError = scan.cardError;
    } else if (info.type == FLASH_TYPE_TRACE) {
        file_handle fh;
        char bytes[TraceFileHeader::Size];
        int n = TraceFileHeader::Size;
        bool read = false;
        item->cardError = cardFileDamage(address);
        // A file already known to be damaged is not opened, and so falls to the substitute texts
        // below.
        if (item->cardError == 0 && flash_open(address, &fh) == 0) {
            // n goes in as the size wanted and comes back as the size read, so a file shorter than
            // a header is caught here although the read itself succeeded.
            read = flash_read(&fh, bytes, &n) == 0 && n == TraceFileHeader::Size;
            flash_close(&fh);
        }
        if (read) {
            const TraceFileHeader header(bytes);
            // One buffer serves all three fields, because each is copied into a QString before the
            // next call overwrites it.
            char buf[65];
            name = QString::fromLatin1(header.getDescription(buf, 64));
            item->project = QString::fromLatin1(header.getProject(buf, 32));
            item->firmware = QString::fromLatin1(header.getVersion(buf, 20));
        } else {
            // A trace too short to say: its project is its name, its firmware not known.
            item->project = QStringLiteral("proj %1").arg(name);
            item->firmware = tr("Unknown");
        }
        date = tr("Unsent");
    } else {
        item->cardError = cardFileDamage(address);
    }
    // A file the card does not read whole says so where a sound one shows
    // its state or date; its name stays as the card holds it, which an
    // upload over it compares. Beside it, what tells such a row from
    // another of the name (two copies of one program: a replace cut off,
    // or a cleared bit in a name): whether it is part deleted (a delete of
    // it was cut off), when it was written and its size in bytes.
    if (item->cardError != 0) {
        bool part = false;
        // Has to be known before the two texts below are made, since both read partDeleted. If the
        // query itself fails, the file is not called part deleted.
        item->partDeleted = flash_partdeleted(address, &part) == 0 && part;
        date = unreadableText(*item, info.time);
        // Puts the written time back as the sort key, since the scan branch may have replaced it
        // with 0 or 1.
        item->dateKey = qint64(info.time);
        item->setToolTip(2, tr("The memory card cannot read this file: %1").arg(unreadableWhy(*item)));
    }
    item->setText(0, name);
    // Rounds up to whole kilobytes, so 1025 bytes show as 2K and only an empty file shows 0K. The
    // sum is done in 64 bits so that adding 1023 cannot overflow.
    item->setText(1, QString::number((qint64(info.size) + 1023) / 1024) + QLatin1Char('K'));
    item->setText(2, date);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

bool FlashDialog::confirm(const QString& caption, const QString& text, const QString& yes)
{
    // Cancel is button 0 and the action is button 1, so every answer other than an explicit yes
    // counts as a refusal.
    return QelMessageBox::warning(this, caption, text, tr("Cancel"), yes, QString(), 0, 0) == 1;
}

void FlashDialog::critical(const QString& caption, const QString& text)
{
    QelMessageBox::critical(this, caption, text);
}

void FlashDialog::reloadFiles()
{
    // 0xFF stands for no particular type: the loop below then takes everything except traces. A
    // dialog set to 'l' overrides the radio buttons.
    unsigned char filter = scanRad->isChecked() ? 'S' : (projectRad->isChecked() ? '9' : 0xFF);
    if (m_type == 'l')
        filter = 'l';
    fileList->clear();
    // The rows are gone and their addresses may no longer hold, so no file counts as picked until
    // the next click.
    m_selected = 0;
    int end = 0;
    for (const CardFile& f : cardFiles(&end)) {
        const auto type = static_cast<unsigned char>(f.info.type);
        if (type == filter || (filter == 0xFF && type != FLASH_TYPE_TRACE))
            fileList->addTopLevelItem(makeItem(f.address, f.info));
    }
    fileList->setSortingEnabled(true);
    showFreeSpace();
    // FLASH_EOF is the normal end of the directory. With another code the rows found up to that
    // point stay in the list and the error is reported.
    if (end != FLASH_EOF)
        critical(tr("Flash Error"), tr("Error reading flash device: ") + QString::fromLatin1(flash_errstr(end)));
    updateEnabled();
}

void FlashDialog::showFreeSpace()
{
    // An unmounted card counts as having no room, which avoids asking it for its free space.
    const int free = flash_mounted() ? flash_freespace() : 0;
    freeSpaceLabel->setText(tr("Available: %1 KBytes").arg((qint64(free) + 1023) / 1024));
    if (m_uploadSize <= 0) {
        fileSizeLabel->setText(tr("File Size: 0 KBytes"));
    } else {
        fileSizeLabel->setText(tr("File Size: %1 KBytes").arg((qint64(m_uploadSize) + 1023) / 1024));
        // Compared in bytes and not in the rounded figures: 1500 free and 2000 needed both show as
        // 2 KBytes, yet the file does not fit and the label turns red.
        if (free < m_uploadSize)
            freeSpaceLabel->setStyleSheet(QStringLiteral("color: red"));
    }
}

// Showing a file may mean reading it from the card, so the work waits 300 ms. Each new click or
// key restarts the wait, and moving quickly through the list reads only the row it stops on.
void FlashDialog::delayInput(QTreeWidgetItem* item)
{
    m_itemTimer->stop();
    m_pending = item;
    m_itemTimer->start(300);
}

void FlashDialog::itemClicked()
{
    auto* item = dynamic_cast<FlashItem*>(m_pending);
    // Cleared at once so that a timer firing after a double click has already been handled finds
    // nothing to show.
    m_pending = nullptr;
    if (!item) {
        updateEnabled();
        return;
    }
    nameBox->setText(item->text(0));
    // While uploading, a click only borrows the name for the new file; the other boxes describe
    // the board and have to stay.
    if (m_display == DisplayType::Upload)
        return;
    typeLabel->setText(tr("Unknown"));
    projectBox->setText(item->project);
    firmwareBox->setText(item->firmware);
    fileSizeLabel->setText(tr("File Size: %1 KBytes").arg((qint64(item->size) + 1023) / 1024));
    m_selected = item->address;
    // Times of the file shown before must go first, because readMetadata() writes only the ones it
    // finds.
    std::memset(m_times, 0, sizeof m_times);
    if (item->cardError != 0) {
        showUnreadable(item);
    } else if (item->type == FLASH_TYPE_PROJECT) {
        // This text also acts as a marker: readMetadata() overwrites it when the program holds a
        // version. If it is still there afterwards, quality and time are shown as unavailable.
        const QString unknown = tr("<1.132, Some info unavailable.");
        guivBox->setText(unknown);
        guivBox->setEnabled(true);
        readMetadata(item->address);
        const bool known = guivBox->text() != unknown;
        qualityBox->setVisible(known);
        timeLCDBox->setVisible(known);
        qualityUnavailableLabel->setText(tr("Unavailable"));
        timeUnavailableLabel->setText(tr("Unavailable"));
        qualityUnavailableLabel->setVisible(!known);
        timeUnavailableLabel->setVisible(!known);
    } else if (item->type == FLASH_TYPE_SCAN) {
        qualityBox->hide();
        timeLCDBox->hide();
        qualityUnavailableLabel->setText(tr("Quality does not apply to Scans"));
        timeUnavailableLabel->setText(tr("Time does not apply to Scans"));
        qualityUnavailableLabel->show();
        timeUnavailableLabel->show();
        guivBox->setText(tr("Version does not apply to Scans"));
    }
    updateEnabled();
}

QString FlashDialog::readErrorText()
{
    return tr("Read Error");
}

QString FlashDialog::unreadableText(const FlashItem& item, quint32 time)
{
    const QString date = dateText(time, QDateTime::currentSecsSinceEpoch());
    const QString bytes = tr("%1 bytes").arg(item.size);
    return item.partDeleted ? tr("%1 (part deleted, %2, %3)").arg(readErrorText(), date, bytes)
                            : tr("%1 (%2, %3)").arg(readErrorText(), date, bytes);
}

QString FlashDialog::unreadableWhy(const FlashItem& item)
{
    const QString why = QString::fromLatin1(flash_errstr(item.cardError));
    return item.partDeleted ? tr("%1; it is part deleted (a delete of it was cut off)").arg(why) : why;
}

void FlashDialog::showUnreadable(const FlashItem* item)
{
    // Nothing of a damaged file is shown as if it were read: not a version,
    // quality or time from its bytes, nor the words for an old program.
    guivBox->setText(tr("Cannot be read: %1").arg(unreadableWhy(*item)));
    guivBox->setEnabled(true);
    qualityBox->hide();
    timeLCDBox->hide();
    const QString state = item->partDeleted ? tr("Part deleted") : tr("File damaged");
    qualityUnavailableLabel->setText(state);
    timeUnavailableLabel->setText(state);
    qualityUnavailableLabel->show();
    timeUnavailableLabel->show();
}

int FlashDialog::readMetadata(int address)
{
    ProgramDetails d;
    const int rc = readCardProgramDetails(address, &d, [this](int done, int total) {
        // A maximum of 0 would turn the bar into Qt's endless busy display, so the range is at
        // least 1.
        metaReadProgress->setMaximum(std::max(total, 1));
        metaReadProgress->setValue(done);
    });
    // A negative value means the program did not give this detail, and the box keeps what it had.
    if (d.quality >= 0)
        qualityBox->setCurrentIndex(d.quality);
    for (int q = 0; q < 4; ++q)
        if (d.times[q] > 0)
            m_times[0][q] = m_times[1][q] = int(d.times[q]);
    if (d.hasVersion)
        guivBox->setText(QString::fromLatin1(d.version.left(6)).section(QChar(0), 0, 0));
    if (d.boardKind >= 0)
        typeLabel->setText(boardKindText(d.boardKind));
    recalcTime();
    return rc;
}

void FlashDialog::itemDoubleClicked(QTreeWidgetItem* item)
{
    // In these two uses a double click must not close the dialog; it acts as a single click
    // without the delay.
    if (m_type == 'l' || m_display == DisplayType::Upload) {
        m_pending = item;
        itemClicked();
        return;
    }
    if (auto* f = dynamic_cast<FlashItem*>(item)) {
        nameBox->setText(f->text(0));
        // Set before accept(), because the 300 ms wait that normally leads to this assignment has
        // not run out yet.
        m_selected = f->address;
        accept();
    }
}

void FlashDialog::updateEnabled()
{
    int selected = 0, scans = 0;
    for (QTreeWidgetItem* i : fileList->selectedItems()) {
        ++selected;
        if (auto* f = dynamic_cast<FlashItem*>(i); f && f->type == FLASH_TYPE_SCAN)
            ++scans;
    }
    deleteBtn->setEnabled(selected > 0);
    traceInfo->setEnabled(selected > 0);
    // A download handles a single file, so one scan selected together with anything else leaves
    // the button off.
    downloadBtn->setEnabled(selected == 1 && scans == 1);
    if (selected == 0) {
        projectBox->clear();
        firmwareBox->clear();
    }
    recalcTime();
}

void FlashDialog::recalcTime()
{
    // Rows 0 and 1 are the wood types, and multi-bit adds 2: wood type 0 with multi-bit and
    // quality 1 reads m_times[2][1]. An empty box reports index -1, which max and clamp turn into
    // 0.
    const int row = std::max(woodTypeBox->currentIndex(), 0) + (multiBitBox->isChecked() ? 2 : 0);
    const int s = m_times[row][std::clamp(qualityBox->currentIndex(), 0, 3)];
    timeLCDBox->display(timeText(s));
}

// Tells whether there is any time of at least a second, looking at rows 0 and 2 only, which are
// those of the first wood type. It refreshes the display as well.
bool FlashDialog::testTimes()
{
    bool any = false;
    for (int q = 0; q < 4; ++q)
        any = any || m_times[0][q] >= 1 || m_times[2][q] >= 1;
    recalcTime();
    return any;
}

// Clears the details without redrawing the time or the size; the callers follow with
// reloadFiles(), which updates both.
void FlashDialog::resetFileData()
{
    m_uploadSize = 0;
    nameBox->setText(QStringLiteral(" "));
    qualityBox->setCurrentIndex(1);
    woodTypeBox->setCurrentIndex(0);
    std::memset(m_times, 0, sizeof m_times);
    guivBox->setText(QStringLiteral(" "));
    // Nothing of the file that was picked stays: not its kind, nor the
    // words for a file that cannot be read.
    typeLabel->clear();
    qualityUnavailableLabel->hide();
    timeUnavailableLabel->hide();
    qualityUnavailableLabel->setText(tr("Unavailable"));
    timeUnavailableLabel->setText(tr("Unavailable"));
    qualityBox->show();
    timeLCDBox->show();
}

void FlashDialog::fileDelete()
{
    // A pending click would point at a row that reloadFiles() is about to free.
    m_itemTimer->stop();
    const QList<QTreeWidgetItem*> rows = fileList->selectedItems();
    if (rows.isEmpty())
        return;
    const QString what = rows.size() == 1 ? QLatin1Char('"') + rows.last()->text(0) + QLatin1Char('"')
                                          : tr("the %1 selected files").arg(rows.size());
    if (!confirm(tr("Confirm Delete"), tr("Are you sure you want to delete %1 from the flash card?").arg(what),
                 tr("Delete")))
        return;
    for (QTreeWidgetItem* i : rows) {
        // The cast holds because the rows are made by makeItem().
        const int rc = flash_delete(static_cast<FlashItem*>(i)->address);
        if (rc != 0) {
            critical(tr("Flash Error"), tr("Error writing to flash device: ") + cardWriteErrorText(rc));
            // Stops at the first failure. Files deleted before it stay deleted, and the reload
            // below shows what the card really holds.
            break;
        }
    }
    // During an upload the boxes describe the board to be sent, so they must survive the deletion
    // of a card file.
    if (m_display != DisplayType::Upload)
        resetFileData();
    reloadFiles();
    updateEnabled();
}

// Returns false only when the user refuses, and otherwise leaves in m_replace the address of the
// old file, or 0 if there is none. The comparison is exact, including case, and the first row that
// matches decides.
bool FlashDialog::overwriteFile()
{
    const QString name = nameBox->text();
    for (int i = 0; i < fileList->topLevelItemCount(); ++i) {
        auto* item = static_cast<FlashItem*>(fileList->topLevelItem(i));
        if (item->text(0) != name)
            continue;
        if (!confirm(tr("Confirm Overwrite File"),
                     tr("Are you sure you want to overwrite %1.").arg(QLatin1Char('"') + name + QLatin1Char('"')),
                     tr("Overwrite")))
            return false;
        // The old file goes only once the new one is complete (the caller
        // deletes it then), so a failed upload loses nothing.
        m_replace = item->address;
        return true;
    }
    m_replace = 0;
    return true;
}

void FlashDialog::accept()
{
    lastMultiBit = multiBitBox->isChecked();
    // The question applies only where a file is about to be written under this name. Returning
    // without the base call keeps the dialog open, so the user can enter another name.
    if (m_display != DisplayType::Manage && m_type != 0xFF && m_type != 'S' && m_type != 'l' && !overwriteFile())
        return;
    VFlashDialog::accept();
}

void FlashDialog::flashFormat()
{
    if (!confirm(tr("Confirm Flash Card Format"),
                 tr("Are you sure you want to format your flash card.  All files will be lost."),
                 tr("Erase and Format")))
        return;
    // Formatting needs the card unmounted. Each step runs only if the one before it succeeded, so
    // rc holds the first error and that is the one reported.
    int rc = flash_unmount();
    if (rc == 0)
        rc = flash_format(reinterpret_cast<const void*>(1));
    if (rc == 0)
        rc = flash_mount();
    if (rc != 0)
        critical(tr("Flash Error"), tr("Error formatting flash card: ") + QString::fromLatin1(flash_errstr(rc)));
    resetFileData();
    reloadFiles();
}

void FlashDialog::flashFirmware()
{
    // The chooser's constructor reads the card's firmware and its checksum, which is the slow
    // part; the normal cursor has to be back before exec() waits for the user.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ChooseFirmwareDialog chooser(this);
    chooser.setObjectName(QStringLiteral("chooseFirmware"));
    QApplication::restoreOverrideCursor();
    chooser.exec();
}

void FlashDialog::fileDownload()
{
    const int address = m_selected;
    // Calls the base class directly, which skips the overwrite question and leaves lastMultiBit
    // alone. The signal follows once the dialog has been accepted, with the address taken
    // beforehand.
    VFlashDialog::accept();
    emit scanDownloadRequested(address);
}

void FlashDialog::help()
{
    if (showHelpTopic)
        showHelpTopic(2);
}

bool FlashDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == this) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            accept();
    } else if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            // Files are deleted only when the key was released in the list. A release that reaches
            // the dialog from elsewhere, such as the name box, is swallowed without deleting.
            if (watched == fileList)
                fileDelete();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            const bool answer = VFlashDialog::eventFilter(watched, event);
            // Acting on the release means the list has already moved, so currentItem() is the new
            // row. It may be null in an empty list, which itemClicked() handles.
            delayInput(fileList->currentItem());
            return answer;
        }
    }
    return VFlashDialog::eventFilter(watched, event);
}
