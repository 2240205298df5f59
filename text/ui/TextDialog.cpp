/*
 * Runs the text tool's dialog and keeps the board's preview in step with its fields. An edit
 * updates the text, spacing, font or alignment held here, and updatePreview() hands them all to
 * the generator; its result comes back as an event, on which drawPreview() builds previewSplines
 * and repaints the board. exec() holds the generator for one run, and without it edits change only
 * the fields. The spacing vector has to follow the text, so textChanged() compares each text with
 * lastText. Font samples are drawn separately, from a zero-interval timer.
 */
#include "text/ui/TextDialog.h"
#include "foundation/messages/QelMessageBox.h"
#include "relief/pattern/GlyphGenerator.h"
#include "relief/vector/SplineData.h"
#include "text/client/Runeloomerator.h"
#include "text/tool/TextSpacing.h"
#include "text/ui/FontList.h"
#include "text/ui/QelSpinBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <cmath>

// Both the text shown in an empty editor and the mark for "no text yet": the code compares against
// it, so typing exactly this counts as having entered nothing.
const QString TextDialog::s_defaultText = QStringLiteral("(Enter Text Here)");
int TextDialog::s_lockWaitMs = 30000;

namespace {

void paintEditor(QLineEdit* e, const QColor& c)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, c);
    e->setPalette(p);
}

// Shows a spacing value: a number normalised on white, anything else (the
// "---" of differing values) as it is on yellow; empty reads "0".
void display(QelSpinBox* box, QString text)
{
    // Both objects can raise changed(), which would lead to spacingEdited() and write the
    // displayed value into the selection. Blocking them lets a value be shown without being
    // applied.
    const QSignalBlocker b1(box), b2(box->editor());
    if (text.isEmpty())
        text = QStringLiteral("0");
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) {
        box->setValue(v);
        box->editor()->setText(QString::number(v));
        paintEditor(box->editor(), Qt::white);
    } else {
        // Only the editor's text changes here; the box keeps its last number, since "---" has
        // none.
        box->editor()->setText(text);
        paintEditor(box->editor(), Qt::yellow);
    }
}

QPixmap image(const char* name)
{
    return QPixmap(QStringLiteral(":/text/images/") + QLatin1String(name));
}

} // namespace

TextDialog::TextDialog(QWidget* parent, const char* name, bool modal)
    : VTextDialog(parent, name, modal)
{
    Q_INIT_RESOURCE(text_ui);
    defaultSpacing = QList<QPoint>(s_defaultText.size(), QPoint(0, 0));

    fontList->setItemDelegate(new FontListDelegate(fontList));
    // Has to come before setFont() below, which looks the family up in this list.
    FontList::fill(fontList);
    ptSizePixmapLabel->setPixmap(image("pointsize_32.png"));
    charSpacingPixmapLabel->setPixmap(image("charspacing_32.png"));
    lineSpacingPixmapLabel->setPixmap(image("linespacing_32.png"));
    boldStyleButton->setIcon(image("bold_32.png"));
    italicStyleButton->setIcon(image("italics_32.png"));
    underlineStyleButton->setIcon(image("underline_32.png"));
    strikeoutStyleButton->setIcon(image("strikethru_32.png"));
    justifyLeft->setIcon(image("justifyleft_32.png"));
    justifyCenter->setIcon(image("justifycenter_32.png"));
    justifyRight->setIcon(image("justifyright_32.png"));

    // The modes follow the combo's item texts (as the form translates them).
    for (int i = 0; i < routModeComboBox->count(); ++i) {
        const QString t = routModeComboBox->itemText(i);
        const int mode = t == VTextDialog::tr("Raster") ? 0 : t == VTextDialog::tr("Outline") ? 1
                       : t == VTextDialog::tr("Centerline")                              ? 2
                                                                                          : -1;
        // An item text that matches none of the three names gives -1 and enters neither map.
        if (mode >= 0) {
            modeIndexMap.insert(mode, i);
            indexModeMap.insert(i, mode);
        }
    }

    connect(fontList->verticalScrollBar(), &QScrollBar::valueChanged, this, &TextDialog::checkIcons);
    connect(ptSizeSpinBox, &QelSpinBox::changed, this, &TextDialog::ptSizeChanged);
    connect(lineSpacingSpinBox, &QelSpinBox::changed, this, &TextDialog::lineSpacingChanged);
    connect(charSpacingSpinBox, &QelSpinBox::changed, this, &TextDialog::charSpacingChanged);
    connect(arcSpinBox, &QelSpinBox::changed, this, &TextDialog::arcAngleChanged);
    connect(warpToFitCheckBox, &QCheckBox::clicked, this, &TextDialog::updateText);
    // Return in a number field gives the focus back to the text through textClicked().
    for (QelSpinBox* b : {ptSizeSpinBox, charSpacingSpinBox, lineSpacingSpinBox, arcSpinBox})
        connect(b, &QelSpinBox::returnPressed, this, &TextDialog::textClicked);

    setAlignment(50);
    setMode(Pattern::Raster);
    textBox->setAcceptRichText(false);
    setFont(textBox->font());
    setText(s_defaultText);
    setPtSize(96);
    lastText = textBox->toPlainText();

    // The dialog filters its own events: eventFilter() picks out the generator's results and
    // errors before normal handling.
    installEventFilter(this);
    underlineStyleButton->hide();
    strikeoutStyleButton->hide();
}

TextDialog::~TextDialog()
{
    if (generator)
        generator->stop();
}

int TextDialog::exec(TextToolHost* host)
{
    boardWin = host;
    // The outlines stay after a run so that result() can copy them, and are dropped only here,
    // when the next run starts.
    previewSplines.reset();
    fitScaleValid = false;
    m_errorShown = false;
    // Waits up to s_lockWaitMs for the generator. If that fails the dialog still opens after a
    // warning, but updatePreview() and drawPreview() return at once and no outlines are made.
    generator = Runeloomerator::tryLockInstance(s_lockWaitMs);
    if (!generator)
        QelMessageBox::warning(this, tr("Text Tool"), Runeloomerator::unavailableMessage());
    updatePreview();
    arcSpinBox->setVisible(!glyphMode);
    warpToFitCheckBox->setVisible(glyphMode);
    baselineGroupBox->setTitle(glyphMode ? tr("Glyph Mode") : tr("Arc"));
    const int result = QDialog::exec();
    if (generator) {
        // Nothing that is still on its way is wanted any more.
        generator->stop();
        // Has to come before runDeferred() below, whose texts were put off because the dialog held
        // the client.
        Runeloomerator::unlockInstance();
        // From here on the setters can be called between runs without starting a job.
        generator = nullptr;
    }
    // Texts read while the dialog held the client get their outlines now.
    const int made = GlyphGenerator::runDeferred();
    if (made > 0) {
        if (host)
            host->deferredTextMade(made);
        QelMessageBox::information(this, tr("Text Tool"),
                                   tr("The outlines of %n text(s) read while the text tool was open "
                                      "have been made.",
                                      nullptr, made));
    }
    boardWin = nullptr;
    // The board was only lent for the run.
    centerPixel.board = nullptr;
    return result;
}

void TextDialog::accept()
{
    // OK pressed before the outlines of the newest edit came back would hand
    // the board the new text with the outlines of an earlier one: let the
    // job in flight finish and take its outlines first.
    if (generator && generator->isRunning()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        generator->wait();
        QApplication::restoreOverrideCursor();
    }
    // Fetches the outlines directly: the event announcing them may still be queued, and the dialog
    // closes before it would be handled. If there are none to fetch, the earlier preview stays.
    if (generator)
        drawPreview();
    VTextDialog::accept();
}

int TextDialog::qt3Alignment() const
{
    return Runeloomerator::alignmentFlags(alignment);
}

void TextDialog::setQt3Alignment(int flags)
{
    setAlignment(Runeloomerator::alignmentCode(flags));
}

// Returns a copy that the caller owns, or null if no preview has been made. The transform is reset
// on the copy alone, so the preview itself stays as it is.
SplineData* TextDialog::rawTextSplines() const
{
    if (!previewSplines)
        return nullptr;
    auto* s = new SplineData(*previewSplines);
    s->setTransform(QelMath::Transform3d());
    return s;
}

TextToolResult TextDialog::result() const
{
    TextToolResult r;
    r.text = textBox->toPlainText();
    r.font = textFont;
    // textFont is kept at 20 points for the editor, so the real size comes from the spin box.
    // QFont refuses sizes below 1, hence the lower bound.
    r.font.setPointSize(qMax(1, ptSizeSpinBox->value()));
    r.spacing = spacing;
    r.alignment = qt3Alignment();
    r.arcDegrees = arcSpinBox->value();
    r.mode = renderMode;
    r.outlines.reset(rawTextSplines());
    return r;
}

// textChanged() is called directly so that spacing and lastText are up to date on return. Should
// it run twice for one text, the second call finds t equal to lastText and leaves the spacing
// alone.
void TextDialog::setText(const QString& text)
{
    textBox->setPlainText(text.isEmpty() ? s_defaultText : text);
    textChanged();
}

// The explicit call covers a size equal to the current one, for which setValue() emits nothing;
// the check and the preview then still run. setArcDegrees() does the same.
void TextDialog::setPtSize(int size)
{
    ptSizeSpinBox->setValue(size);
    ptSizeChanged();
}

void TextDialog::setArcDegrees(int degrees)
{
    arcSpinBox->setValue(degrees);
    arcAngleChanged();
}

void TextDialog::setMode(Pattern::RenderMode mode)
{
    renderMode = mode;
    // Keeps the combo's move from coming back here through modeSelected(). No new preview is
    // requested, since the mode is not among the values passed to genFontGlyphs().
    const QSignalBlocker b(this);
    const QSignalBlocker c(routModeComboBox);
    routModeComboBox->setCurrentIndex(modeToIndex(mode));
}

// Setting the editor's text acts like typing: it raises changed(), and spacingEdited() applies the
// value to the current selection or cursor. A text equal to the one already there raises nothing.
void TextDialog::setCharSpacing(int value)
{
    charSpacingSpinBox->editor()->setText(QString::number(value));
}

void TextDialog::setLineSpacing(int value)
{
    lineSpacingSpinBox->editor()->setText(QString::number(value));
}

void TextDialog::setVisible(bool visible)
{
    // Only the step from hidden to shown prepares the dialog. The icon timer can be started before
    // the list is visible, because it fires only once the event loop runs again.
    if (visible && !isVisible()) {
        textClicked();
        startIconTimer();
        updateText();
    }
    VTextDialog::setVisible(visible);
}

void TextDialog::resizeEvent(QResizeEvent* event)
{
    VTextDialog::resizeEvent(event);
    // A larger list may bring rows into view that have no sample yet.
    startIconTimer();
}

void TextDialog::textChanged()
{
    QString t = textBox->toPlainText();
    if (t.isEmpty()) {
        t = s_defaultText;
        {
            const QSignalBlocker b(textBox);
            textBox->setPlainText(t);
            textBox->selectAll();
        }
        spacing = defaultSpacing;
        displayCharSpacing(QString());
        displayLineSpacing(QString());
    } else if (lastText == s_defaultText && t != s_defaultText) {
        // Typing into the selected placeholder replaces it; typing next to
        // it drops it.
        const qsizetype at = t.indexOf(s_defaultText);
        // "(Enter Text Here)A" becomes "A", with the cursor put at the end because setPlainText()
        // moves it to the start. If the placeholder was overwritten or changed inside, it is not
        // found and the text stays as typed.
        if (at >= 0) {
            t.remove(at, s_defaultText.size());
            const QSignalBlocker b(textBox);
            textBox->setPlainText(t);
            textBox->moveCursor(QTextCursor::End);
        }
    }
    buttonOk->setEnabled(t != s_defaultText && !t.trimmed().isEmpty());
    // follow() needs the old and the new text, so lastText moves on last. updateText() blocks the
    // text box's signals, so reformatting cannot lead back here while lastText is still old.
    if (t != lastText) {
        TextSpacing::follow(spacing, lastText, t);
        updateText();
        lastText = t;
    }
}

// Gives character positions with the end exclusive; a plain cursor gives start equal to end. The
// placeholder counts as position 0 even while it is selected.
void TextDialog::spacingRange(int* start, int* end) const
{
    if (textBox->toPlainText() == s_defaultText) {
        *start = *end = 0;
        return;
    }
    const QTextCursor c = textBox->textCursor();
    if (c.hasSelection()) {
        *start = c.selectionStart();
        *end = c.selectionEnd();
    } else {
        *start = *end = c.position();
    }
}

void TextDialog::displayCharSpacing(const QString& text)
{
    display(charSpacingSpinBox, text);
}

void TextDialog::displayLineSpacing(const QString& text)
{
    display(lineSpacingSpinBox, text);
}

void TextDialog::cursorPosChanged(int, int)
{
    textClicked();
    int start = 0, end = 0;
    spacingRange(&start, &end);
    const int size = int(spacing.size());
    const QTextCursor c = textBox->textCursor();
    // At the end of a line no letter gap follows, so 0 is shown. In "ab\ncd" with five entries,
    // position 2 shows the line spacing of entry 2, while position 5 lies past the vector and
    // shows 0.
    if (c.atBlockEnd() && !c.hasSelection()) {
        displayCharSpacing(QStringLiteral("0"));
        displayLineSpacing(QString::number(end == 0 || end >= size ? 0 : spacing[end].y()));
        return;
    }
    if (start >= size)
        return;
    // Turns the selection into an inclusive range of entries: with five entries, 1 to 4 becomes 1
    // to 3, and the single character 1 to 2 becomes entry 2, the gap after it. shown() then gives
    // "---" where the entries differ.
    TextSpacing::displayRange(size, &start, &end);
    displayCharSpacing(TextSpacing::shown(spacing, start, end, false));
    displayLineSpacing(TextSpacing::shown(spacing, start, end, true));
}

void TextDialog::charSpacingChanged()
{
    spacingEdited(charSpacingSpinBox, false);
}

void TextDialog::lineSpacingChanged()
{
    spacingEdited(lineSpacingSpinBox, true);
}

void TextDialog::spacingEdited(QelSpinBox* field, bool line)
{
    int v = 0;
    QLineEdit* e = field->editor();
    // Text that does not parse, such as "5x" or 101, turns the field red and leaves the spacing
    // untouched. An empty field parses as 0.
    if (!TextSpacing::parse(e->text(), &v)) {
        paintEditor(e, Qt::red);
        return;
    }
    paintEditor(e, Qt::white);
    int start = 0, end = 0;
    spacingRange(&start, &end);
    // The two kinds cover different entries. With four characters and 1 to 3 selected, line
    // spacing goes to entries 1 and 2, letter spacing to 2 and 3, the gaps inside and after the
    // selection.
    if (line)
        TextSpacing::setLine(spacing, start, end, v);
    else
        TextSpacing::setLetter(spacing, start, end, int(textBox->toPlainText().size()), v);
    updatePreview();
}

void TextDialog::textClicked()
{
    // selectAll() moves the cursor, which can lead through cursorPosChanged() back to this method;
    // the flag ends that loop.
    if (m_inTextClicked)
        return;
    m_inTextClicked = true;
    if (textBox->toPlainText() == s_defaultText) {
        textBox->selectAll();
        spacing = defaultSpacing;
        displayCharSpacing(QStringLiteral("0"));
        displayLineSpacing(QStringLiteral("0"));
    }
    textBox->setFocus();
    m_inTextClicked = false;
}

bool TextDialog::fontExist(const QString& family) const
{
    return !fontList->findItems(family, Qt::MatchExactly).isEmpty();
}

void TextDialog::setFont(const QFont& font)
{
    textFont = font;
    textFont.setStyleStrategy(QFont::ForceOutline);
    textFont.setPointSize(20);
    // Looks for the family itself, then for the one Qt would really use, then for Helvetica. If
    // none is listed, the list's selection stays as it was; textFont keeps the requested family in
    // each case.
    const QString family = fontExist(font.family()) ? font.family() : QFontInfo(font).family();
    QList<QListWidgetItem*> items = fontList->findItems(family, Qt::MatchExactly);
    if (items.isEmpty())
        items = fontList->findItems(QStringLiteral("Helvetica"), Qt::MatchExactly);
    if (!items.isEmpty()) {
        // Selecting the row must not come back through fontSelected(), which calls this method
        // again.
        const QSignalBlocker b(fontList);
        fontList->setCurrentItem(items.first());
        fontList->scrollToItem(items.first());
    }
    setFontUI();
    updateText();
}

void TextDialog::fontSelected(int index)
{
    const QListWidgetItem* item = fontList->item(index);
    if (!item || item->text().isNull())
        return;
    textFont.setFamily(item->text());
    setFont(textFont);
}

void TextDialog::setFontUI()
{
    // Without this a button set early could trigger styleToggled(), and getFontUI() would then
    // read buttons that still show the former font.
    const QSignalBlocker b(styleButtonGroup);
    boldStyleButton->setChecked(textFont.weight() > QFont::Normal);
    italicStyleButton->setChecked(textFont.italic());
    strikeoutStyleButton->setChecked(textFont.strikeOut());
    underlineStyleButton->setChecked(textFont.underline());
}

// The reverse of setFontUI(), except that the weight becomes either Bold or Normal, so a weight in
// between does not survive a toggle.
void TextDialog::getFontUI()
{
    textFont.setWeight(boldStyleButton->isChecked() ? QFont::Bold : QFont::Normal);
    textFont.setItalic(italicStyleButton->isChecked());
    textFont.setStrikeOut(strikeoutStyleButton->isChecked());
    textFont.setUnderline(underlineStyleButton->isChecked());
}

void TextDialog::styleToggled()
{
    getFontUI();
    updateText();
}

// The codes are 48 for left, 49 for right and 50 for centre; any other value becomes 48. The text
// is laid out again only on a change, but the buttons are set each time.
void TextDialog::setAlignment(int value)
{
    if (value != 49 && value != 50)
        value = 48;
    if (value != alignment) {
        alignment = value;
        updateText();
    }
    justifyRight->setChecked(value == 49);
    justifyCenter->setChecked(value == 50);
    justifyLeft->setChecked(value == 48);
}

void TextDialog::leftClicked()
{
    setAlignment(48);
}

void TextDialog::centerClicked()
{
    setAlignment(50);
}

void TextDialog::rightClicked()
{
    setAlignment(49);
}

void TextDialog::modeSelected(int index)
{
    setMode(indexToMode(index));
}

void TextDialog::updateText()
{
    {
        // Format changes also count as text changes, so signals are blocked while the whole
        // document is reformatted. The block ends before updatePreview(), and the user's cursor
        // and selection are put back.
        const QSignalBlocker b(textBox);
        const QTextCursor saved = textBox->textCursor();
        QTextCursor all(textBox->document());
        all.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setFont(textFont);
        all.mergeCharFormat(f);
        QTextBlockFormat bf;
        bf.setAlignment(alignment == 49 ? Qt::AlignRight : alignment == 48 ? Qt::AlignLeft : Qt::AlignHCenter);
        all.mergeBlockFormat(bf);
        textBox->document()->setDefaultFont(textFont);
        textBox->setTextCursor(saved);
    }
    updatePreview();
}

// Checks the editor's text and not the box's value, which may lag behind typing. Sizes 16 to 512
// are accepted; 15, "-20" and an empty field, read as 0, turn it red and the last preview stays.
void TextDialog::ptSizeChanged()
{
    QLineEdit* e = ptSizeSpinBox->editor();
    const QString t = e->text().isEmpty() ? QStringLiteral("0") : e->text();
    bool ok = false;
    const unsigned v = t.toUInt(&ok);
    const bool valid = ok && v >= 16 && v <= 512;
    paintEditor(e, valid ? Qt::white : Qt::red);
    if (valid)
        updatePreview();
}

void TextDialog::arcAngleChanged()
{
    QLineEdit* e = arcSpinBox->editor();
    // Unlike in the size field, an empty text is valid here, as 0 lies within -360 to 360.
    const QString t = e->text().isEmpty() ? QStringLiteral("0") : e->text();
    bool ok = false;
    const int v = t.toInt(&ok);
    const bool valid = ok && v >= -360 && v <= 360;
    paintEditor(e, valid ? Qt::white : Qt::red);
    if (valid)
        updatePreview();
}

void TextDialog::updatePreview()
{
    if (!generator)
        return;
    // Only starts the work: the outlines are collected by drawPreview() when the ResultEvent
    // reaches this dialog, or by accept() if OK comes first.
    generator->genFontGlyphs(this, textBox->toPlainText(), spacing, textFont.family(), ptSizeSpinBox->value(),
                             boldStyleButton->isChecked() ? 75 : 50,
                             italicStyleButton->isChecked() ? QStringLiteral("Italic") : QString(),
                             underlineStyleButton->isChecked(), strikeoutStyleButton->isChecked(), alignment,
                             arcSpinBox->value());
}

bool TextDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == Runeloomerator::ResultEvent) {
            drawPreview();
            return true;
        }
        if (event->type() == FontHelperErrorEvent::eventType()) {
            // Said once per run of the dialog; the preview stays as it was.
            if (generator && !m_errorShown) {
                m_errorShown = true;
                QelMessageBox::warning(this, tr("Text Tool"), static_cast<FontHelperErrorEvent*>(event)->message);
            }
            return true;
        }
        // Swallowed so that Return does not press the dialog's default button and close it.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
    }
    return VTextDialog::eventFilter(watched, event);
}

void TextDialog::drawPreview()
{
    if (!boardWin || !generator)
        return;
    // Takes ownership of the outlines. When there are none, the preview on the board stays.
    std::unique_ptr<SplineData> r(generator->fontSplines());
    if (!r)
        return;
    // In glyph mode the outlines follow pathPoints; otherwise they are turned by angle, scaled to
    // the fitted box and centred on centerPixel.
    if (glyphMode) {
        r->setBendGlyphs(warpToFitCheckBox->isChecked());
        previewSplines = std::make_unique<SplineData>(r->pathTransformed(pathPoints, qt3Alignment()));
    } else {
        const QelMath::Quaternion turn(QelMath::Vector3d(0, 0, -1), angle * M_PI / 180);
        if (!fitScaleValid) {
            // The scale that fits the box is taken from the first preview of
            // a run and kept for the later ones.
            QelMath::Transform3d t;
            t.rotate(turn);
            r->setTransform(t);
            // Measured after turning but before scaling: a fitWidth of 200 over a box 50 wide
            // gives a scale of 4. Text added later keeps that 4 and grows wider instead of being
            // squeezed. A zero width or height on either side gives 1, which also avoids dividing
            // by zero.
            const QelMath::Rect2d box = r->getBoundingBox();
            fitScaleX = fitWidth != 0 && box.width() != 0 ? fitWidth / box.width() : 1;
            fitScaleY = fitHeight != 0 && box.height() != 0 ? fitHeight / box.height() : 1;
            fitScaleValid = true;
        }
        QelMath::Transform3d t;
        t.rotate(turn);
        t.scale(QelMath::Vector3d(fitScaleX, fitScaleY, 1));
        r->setTransform(t);
        // Measured again with the scale applied, so that the final centre is moved: left 10 and
        // width 40 give cx = 30, and a centerPixel.x of 100 then shifts the outlines by 70.
        const QelMath::Rect2d box = r->getBoundingBox();
        const double cx = box.left + box.width() / 2, cy = box.top + box.height() / 2;
        previewSplines = std::make_unique<SplineData>(
            r->translated(QelMath::Vector3d(centerPixel.x - cx, centerPixel.y - cy, 0)));
    }
    boardWin->updateGL();
}

void TextDialog::checkIcons()
{
    startIconTimer();
}

// An iconTimer of 0 means that none is running, so repeated scrolling or resizing starts no second
// one. The zero interval lets it fire whenever the event loop is idle.
void TextDialog::startIconTimer()
{
    if (!iconTimer)
        iconTimer = startTimer(0);
}

void TextDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != iconTimer) {
        killTimer(event->timerId());
        return;
    }
    // Samples for the items in view, a few milliseconds' worth at a time,
    // so that the list stays responsive while it scrolls.
    QElapsedTimer slice;
    slice.start();
    const QModelIndex top = fontList->indexAt(QPoint(0, 0));
    // Starts at the row at the top of the view and stops at the first one out of view. An empty
    // list gives an invalid index, so the loop is skipped and the timer ends.
    for (int row = top.isValid() ? top.row() : fontList->count(); row < fontList->count(); ++row) {
        auto* item = static_cast<FontListItem*>(fontList->item(row));
        if (!item->visibleInList())
            break;
        if (!item->iconDrawn) {
            FontListIcon* picture = FontListIcon::get(item);
            // The size is measured once per item and kept even when its picture goes to another
            // item, because the search tries several fonts.
            if (item->sampleSize < 1)
                item->sampleSize = FontList::sampleSize(item->family(), picture->size());
            FontList::drawSample(*picture, item->family(), item->sampleSize);
            item->setIcon(*picture);
        }
        // Leaves the timer running, so the next tick goes on; rows already done are skipped
        // through iconDrawn. Checking after the drawing means that a slow font still gets
        // finished.
        if (slice.elapsed() > 8)
            return;
    }
    // Reached when the rows in view are done; scrolling, resizing or showing the dialog starts the
    // timer again.
    killTimer(iconTimer);
    iconTimer = 0;
}
