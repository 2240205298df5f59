/*
 * Edits the one or two pattern bundles that a trajectory repeats along a carving's path, with a
 * canvas for dragging and a panel of numeric fields. The panel works on its own trajectory object,
 * and the canvas reads it back through the panel when it draws. An edit changes a bundle, marks
 * the trajectory dirty and repaints, and the drawing pass then recalculates the placements before
 * it outlines them. Confirming hands the object to the carving, while cancelling leaves it for the
 * panel's destructor to delete. The editing session has to exist before a trajectory is shown, and
 * it is ended before the panel goes away.
 */
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "modifiers/trajectory/PathFunctions.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "modifiers/ui/canvas/EditorSession.h"
#include "curves/path/SmPath.h"
#include "relief/vector/SplineData.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLDrawSink.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

// ------------------------------------------------------------------ canvas

PatternTrajectoryWin::PatternTrajectoryWin(ViewArea* area, PatternTrajectoryWidget* panel, EditorHost* host,
                                           const char* name, Qt::WindowFlags flags)
    : EditWin2d(area, host, name, flags), m_panel(panel)
{
}

// A left press without modifiers is tested against the handles that drawBundle registered with
// pickSphere. A hit starts the DragBundle mode, which mouseMove and mouseRelease recognise later.
// Other presses, including a left press that misses the handles, go to the base class.
ViewObject::InputMode PatternTrajectoryWin::mousePress(QMouseEvent* e)
{
    // No menu and no drag from the right button.
    if (e->button() == Qt::RightButton)
        return Taken;
    if (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier && board()) {
        const BoardPixel at = mapCoord(int(e->position().x()), int(e->position().y()));
        // The pick index is negative or out of range when nothing usable lies under the pointer,
        // so both bounds are tested before the list is read. The id test must come before the cast
        // below, since data is known to be a PatternBundle just for entries registered as
        // PickBundle.
        if (at.pickIndex >= 0 && size_t(at.pickIndex) < picks().size()
            && picks()[size_t(at.pickIndex)].id == PickBundle) {
            m_dragged = static_cast<PatternBundle*>(picks()[size_t(at.pickIndex)].data);
            return InputMode(DragBundle);
        }
    }
    return EditWin2d::mousePress(e);
}

// During a handle drag the pointer position is mapped onto face 0 of the board and passed to the
// panel, which changes the bundle's offsets. The event counts as handled even when the pointer is
// off the board, so the base class does not act on a bundle drag.
bool PatternTrajectoryWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    if (int(mode) != DragBundle)
        return EditWin2d::mouseMove(e, mode, last);
    const BoardPixel at = mapCoord(int(e->position().x()), int(e->position().y()), board(), 0);
    if (at.board == board() && at.face == 0 && m_dragged) {
        // Set on the first real move rather than on the press, so a plain click keeps the full
        // drawing. While it is set, drawBoard asks for the preview form of the update and
        // drawBundle stops after the first placement.
        m_dragging = true;
        m_panel->moveBundle(m_dragged, int(at.x.value()), int(at.y.value()));
    }
    return true;
}

bool PatternTrajectoryWin::mouseRelease(QMouseEvent* e, InputMode mode)
{
    // Every copy is placed again once the mouse is up (a drag, or a pattern
    // carving moved or turned with the ordinary tools).
    m_dragging = false;
    m_dragged = nullptr;
    if (PatternTrajectory* t = m_panel->trajectory())
        t->dirty = true;
    // The flag has been cleared and the trajectory marked dirty by now, so this is the full
    // update. It also refreshes the derived count or spacing field, which the updates during a
    // drag skip.
    m_panel->updateTrajectory(false);
    update(false);
    if (int(mode) == DragBundle)
        return true;
    return EditWin2d::mouseRelease(e, mode);
}

// The base class draws the board first, then the bundle outlines go on top in the board's face
// coordinates. The outlines are left out while the preview is shown, when there is no trajectory,
// and on a board other than the trajectory's own.
bool PatternTrajectoryWin::drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty,
                                     float tz, const Quat& rotation)
{
    enableTexture(false);
    const bool drawn = EditWin2d::drawBoard(board, tag, stepX, stepY, refine, tx, ty, tz, rotation);
    // The same matrix positions the outlines and is passed on to pickSphere, so the handle that is
    // drawn and the spot that can be picked stay together.
    const GlMat face = calcFaceMatrix(board, 0, tx, ty, tz, rotation);
    endDraw();
    PatternTrajectory* t = m_panel->trajectory();
    if (m_panel->previewShown() || !t || !board || t->board != board)
        return drawn;
    // A pattern carving resized, turned or flipped with the board tools
    // makes its bundle's copies stale.
    t->checkBundles(TopFace);
    pushMatrix();
    multMatrix(face);
    // Just above the face, so that the board's surface never hides them.
    translate(0, 0, 0.5);
    setLineType(1);
    setLineWidth(3);
    // Must follow checkBundles, so that copies found stale there are placed again before they are
    // drawn below.
    m_panel->updateTrajectory(m_dragging);
    drawBundle(m_panel->bundle(1), face.data(), Magenta);
    drawBundle(m_panel->bundle(2), face.data(), LightBlue);
    popMatrix();
    return drawn;
}

// Outlines one bundle's placements. The first is drawn in the bundle's own colour and carries the
// handle, and the rest are yellow. A null bundle, meaning an empty slot, draws nothing.
void PatternTrajectoryWin::drawBundle(PatternBundle* b, const double* faceMatrix, int colour)
{
    if (!b)
        return;
    setLineType(0);
    int lineColour = colour;
    bool first = true;
    for (const SplineData* s : b->placements) {
        // Unlit, so that the copies show their colours as named.
        if (lightingOn())
            setLighting(false);
        s->update();
        GLDrawSink sink(*this);
        sink.setLineWidth(3);
        setColor(lineColour);
        s->draw(sink);
        if (first) {
            // The placement handle, and the tilt's direction and size.
            const QelMath::Rect2d box = s->getBoundingBox();
            const QelMath::Point2d c = box.center();
            const float r = 4 / glScale();
            endDraw();
            setColor(colour);
            drawSphere(r, float(c.x), float(c.y), 1.0f);
            // The bundle pointer travels with the pick entry, and mousePress casts it back to know
            // which bundle is being dragged.
            pickSphere(r, float(c.x), float(c.y), 1.0f, PickBundle, b, faceMatrix);
            if (b->hTilt != 0 || b->vTilt != 0) {
                // The placement's own rotation about z is subtracted from the tilt direction, so
                // the green line allows for the way the outline is turned on the path.
                const double z = s->transform().rotation().eulerAngles().z;
                const double a = std::atan2(double(b->vTilt), double(b->hTilt)) - z;
                // 20000 is 100 squared plus 100 squared, the sum at the limits of the two tilt
                // fields, so the length runs from 0 to 1. Both tilts at 100 give 1, and a
                // horizontal tilt of 100 alone gives the square root of 0.5, about 0.71.
                const double length = std::sqrt((double(b->hTilt) * b->hTilt + double(b->vTilt) * b->vTilt) / 20000);
                // Half the shorter side of the box is the radius for full tilt. For a box of 60 by
                // 40 it is 20, and with a tilt of 0 and 50 the length factor is about 0.35, so the
                // line is about 7 long.
                const double m = std::min(std::fabs(box.width()), std::fabs(box.height())) / 2;
                drawSpan(Dim(c.x), Dim(c.y), Dim(c.x - m * length * std::cos(a)), Dim(c.y + m * length * std::sin(a)),
                         Green, QString(), TextAlign(0), -1, nullptr);
                setColor(Green);
                // The circle marks where the line would end at full tilt. A very small radius can
                // give n as 0 or 1, and then no segment is drawn.
                const int n = int(std::floor(2 * M_PI * m / glScale()));
                std::vector<float> loop;
                for (int k = 0; k < n; ++k) {
                    const double ang = 2 * M_PI * k / n;
                    loop.push_back(float(c.x + m * std::cos(ang)));
                    loop.push_back(float(c.y + m * std::sin(ang)));
                }
                for (size_t k = 0; n > 1 && k < loop.size(); k += 2) {
                    // The modulo joins the last point back to the first and closes the circle. The
                    // list holds x and y alternately, hence the steps of two.
                    const size_t j = (k + 2) % loop.size();
                    drawLine(1.0f, int(loop[k]), int(loop[k + 1]), 1, int(loop[j]), int(loop[j + 1]), 1, 0);
                }
            }
            first = false;
        }
        // One outline is enough to follow the mouse. The remaining copies return when the button
        // is released.
        if (m_dragging)
            break;
        lineColour = Yellow;
    }
    endDraw();
}

// ------------------------------------------------------------------- panel

PatternTrajectoryWidget::PatternTrajectoryWidget(Carving* carving, EditorHost* host, QWidget* parent,
                                                 const char* name, Qt::WindowFlags flags)
    : VPatternTrajectoryWidget(parent, name, flags), m_carving(carving), m_host(host)
{
    // The order matters from here on. The session takes the canvas, and createTrajectory needs
    // both the session to show its board and a checked slot button for updateUi to read.
    m_canvas = new PatternTrajectoryWin(patternTrajectoryView, this, host);
    m_session = std::make_unique<EditorSession>(host, this, patternTrajectoryView, m_canvas,
                                                QStringLiteral("PatternTrajectory"));
    m_boardWin = m_session->activeWin();
    // The earlier visibility is remembered so that the destructor hides the library again just
    // when this panel was the one to open it.
    if (m_host) {
        // The user picks the patterns in the library while the panel is open.
        m_libraryWasHidden = !m_host->patternLibraryVisible();
        m_host->setPatternLibraryVisible(true);
    }
    connect(addPatternButton, &QPushButton::clicked, this, &PatternTrajectoryWidget::addPattern);
    connect(delPatternButton, &QPushButton::clicked, this, &PatternTrajectoryWidget::delPattern);
    connect(previewButton, &QPushButton::clicked, this, &PatternTrajectoryWidget::doPreview);
    pat1Button->setChecked(true);
    createTrajectory();

    const Board* active = m_boardWin ? m_boardWin->board() : nullptr;
    const QString unit = active && active->measureSystem == Centimeters ? tr("cm") : tr("in");
    for (QLabel* l : {unitsLabel1, unitsLabel2, unitsLabel3, unitsLabel4, unitsLabel5, unitsLabel6})
        l->setText(unit);

    // The smallest spacing allowed is one board unit, 1/upm in the displayed unit, so an upm of
    // 100 gives 0.01. The lower limit of 1 keeps the divisor from being zero.
    const double u = m_trajectory->board ? std::max(1, m_trajectory->board->upm) : 1;
    const QLocale c = QLocale::c();
    auto real = [this, &c](QLineEdit* e, double lo, double hi) {
        auto* v = new QDoubleValidator(lo, hi, 3, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        // The C locale makes the validators expect a decimal point, matching how the text is
        // written with QString::number and read with QLocale::c.
        v->setLocale(c);
        e->setValidator(v);
    };
    for (int slot = 1; slot <= 2; ++slot) {
        const SlotControls k = controls(slot);
        k.count->setValidator(new QIntValidator(1, 99, k.count));
        real(k.spacing, 1 / u, 9999);
        real(k.tangent, 0, 9999);
        real(k.normal, -9999, 9999);
        k.hTilt->setValidator(new QIntValidator(-100, 100, k.hTilt));
        k.vTilt->setValidator(new QIntValidator(-100, 100, k.vTilt));
        connect(k.count, &QLineEdit::textChanged, this, &PatternTrajectoryWidget::countChanged);
        connect(k.spacing, &QLineEdit::textChanged, this, &PatternTrajectoryWidget::spacingChanged);
        connect(k.center, &QCheckBox::toggled, this, &PatternTrajectoryWidget::centerToggled);
        connect(k.tangent, &QLineEdit::textChanged, this, &PatternTrajectoryWidget::tangentOffsetChanged);
        connect(k.projected, &QCheckBox::toggled, this, &PatternTrajectoryWidget::projectedToggled);
        connect(k.normal, &QLineEdit::textChanged, this, &PatternTrajectoryWidget::normalOffsetChanged);
        connect(k.hTilt, &QLineEdit::textChanged, this, &PatternTrajectoryWidget::tiltChanged);
        connect(k.vTilt, &QLineEdit::textChanged, this, &PatternTrajectoryWidget::tiltChanged);
    }
    connect(patternButtons, &QButtonGroup::idClicked, this, [this](int) { updateUi(); });
}

// Ends the session before the carving is touched, puts the pattern library back as it was, and
// settles who owns the trajectory. After a cancel the carving does not hold this object, so it is
// deleted here.
PatternTrajectoryWidget::~PatternTrajectoryWidget()
{
    m_session.reset();
    if (m_carving)
        m_carving->setDirty();
    if (m_host && m_libraryWasHidden)
        m_host->setPatternLibraryVisible(false);
    // One the carving holds, or took and its board keeps (undone since), is
    // not the editor's.
    const Board* b = m_carving ? m_carving->board() : nullptr;
    if (!m_carving || (m_carving->trajectory != m_trajectory && !(b && b->adopted(m_trajectory))))
        delete m_trajectory;
}

PatternTrajectoryWidget::SlotControls PatternTrajectoryWidget::controls(int slot) const
{
    if (slot == 1)
        return {countEdit1, spacingEdit1, centerCheckBox1, tangentEdit1, projectedCheckBox1,
                normalEdit1, hTiltEdit1,  vTiltEdit1,      pat1Button};
    return {countEdit2, spacingEdit2, centerCheckBox2, tangentEdit2, projectedCheckBox2,
            normalEdit2, hTiltEdit2,  vTiltEdit2,      pat2Button};
}

int PatternTrajectoryWidget::selectedSlot() const
{
    return pat1Button->isChecked() ? 1 : 2;
}

// Finds the slot from the control whose signal is being handled, so it gives a meaningful answer
// just inside a slot invoked by a signal. A sender that is not one of the second slot's controls
// counts as slot 1.
int PatternTrajectoryWidget::senderSlot() const
{
    const QObject* s = sender();
    const SlotControls k = controls(2);
    for (const QObject* o : std::initializer_list<const QObject*>{k.count, k.spacing, k.center, k.tangent,
                                                                  k.projected, k.normal, k.hTilt, k.vTilt})
        if (o == s)
            return 2;
    return 1;
}

// Puts the bundle's pattern image on its button. An empty slot, a missing image or a null image
// clears the icon.
void PatternTrajectoryWidget::showThumbnail(int slot)
{
    QPushButton* b = controls(slot).button;
    PatternBundle* bundle = this->bundle(slot);
    QImage* thumb = bundle ? bundle->pattern.thumbnail(false) : nullptr;
    b->setIcon(thumb && !thumb->isNull() ? QIcon(QPixmap::fromImage(*thumb)) : QIcon());
}

// Starts from a copy when the carving already has a trajectory, so that edits do not reach the
// carving's own object before OK. Slots are filled by position, so a trajectory with a single
// bundle opens with it in slot 1 whichever slot it was made in.
void PatternTrajectoryWidget::createTrajectory()
{
    if (m_carving && m_carving->trajectory) {
        m_trajectory = new PatternTrajectory(*m_carving->trajectory);
        if (!m_trajectory->bundles.empty())
            m_bundle1 = m_trajectory->bundles[0].get();
        if (m_trajectory->bundles.size() > 1)
            m_bundle2 = m_trajectory->bundles[1].get();
    } else {
        m_trajectory = new PatternTrajectory(m_carving);
    }
    showThumbnail(1);
    showThumbnail(2);
    // Every render of the editing board but the preview's own ends the
    // preview: the canvas draws the outlines again.
    if (m_trajectory->board)
        connect(m_trajectory->board, &Board::rendered, this, [this] { m_previewShown = false; });
    // The board is shown before updateUi, which recalculates the trajectory and repaints the
    // canvas.
    m_session->showBoard(m_trajectory->board);
    updateUi();
}

void PatternTrajectoryWidget::repaintCanvas()
{
    m_canvas->update(true);
}

// To be called after each change to a bundle. Marking alone does not recalculate; the next
// updateTrajectory, usually from drawing, does that. If the preview was on, the board is rendered
// again first so that the merged copies give way to the outlines.
void PatternTrajectoryWidget::markTrajectoryDirty()
{
    if (m_previewShown && m_trajectory->board)
        m_trajectory->board->render();
    m_previewShown = false;
    m_trajectory->dirty = true;
}

// Creates a hidden carving from the library's selected pattern and makes it the bundle of the
// selected slot. Without a selected pattern that has samples, or without a board and path, it just
// repaints.
void PatternTrajectoryWidget::addPattern()
{
    Pattern p;
    Board* board = m_trajectory->board;
    if (m_host && board && m_trajectory->pathCarving && m_host->selectedPattern(&p) && p.data
        && p.data->hasSamples()) {
        Undo* undo = board->undoStack();
        // The checkpoint is taken before the carving is created and passed to finalizeAfter once
        // all steps are done, so it has to stay ahead of everything that changes the board.
        UndoEvent* start = undo ? undo->checkPoint(QString()) : nullptr;
        m_host->clearSelectedPattern();
        double x0 = 0, y0 = 0;
        if (SmPath* path = m_trajectory->pathCarving->getSmPath(); path && path->sampleCount() > 0)
            path->getPoint(0, x0, y0);
        const int pw = p.data->width(), ph = p.data->height();
        // The corner is moved back by half the size so that the pattern is centred on the start of
        // the path. With a start at 200, 100 and a pattern of 40 by 20, the corner is at 180, 90.
        // Without path samples the centre is at 0, 0.
        auto* c = new Carving(board, TopFace, p, Dim(x0 - pw * 0.5), Dim(y0 - ph * 0.5), Dim(pw), Dim(ph), Dim(0));
        c->hide(true, false);
        c->setFeather(0);
        c->setFloorFeather(false);
        // The Add button is enabled just for an empty slot, so this does not overwrite the pointer
        // to an existing bundle.
        slotBundle(selectedSlot()) = m_trajectory->addBundle(c);
        showThumbnail(selectedSlot());
        updateUi();
        markTrajectoryDirty();
        if (undo && start)
            undo->finalizeAfter(start);
    }
    repaintCanvas();
}

void PatternTrajectoryWidget::delPattern()
{
    const int slot = selectedSlot();
    // A reference to the member pointer, so that setting b to null empties the slot itself. This
    // must happen before updateUi, which would otherwise read the bundle that was just removed.
    if (PatternBundle*& b = slotBundle(slot)) {
        controls(slot).button->setIcon(QIcon());
        m_trajectory->removeBundle(b);
        b = nullptr;
        updateUi();
        markTrajectoryDirty();
    }
    repaintCanvas();
}

// Brings all controls in line with the bundles and selects the carving of the active slot. It runs
// whenever the slot choice or the set of bundles changes.
void PatternTrajectoryWidget::updateUi()
{
    const int selected = selectedSlot();
    for (int slot = 1; slot <= 2; ++slot)
        if (PatternBundle* b = bundle(slot); b && b->carving)
            b->carving->setSelected(slot == selected, true);
    const QLocale c = QLocale::c();
    // Signals are blocked while a control is filled, because the change handlers would otherwise
    // store the rounded text. A spacing of 12.345 is shown as 12.3, and the bundle keeps 12.345.
    auto put = [](QWidget* w, auto&& fill) {
        const QSignalBlocker block(w);
        fill();
        w->setEnabled(true);
    };
    for (int slot = 1; slot <= 2; ++slot) {
        const SlotControls k = controls(slot);
        PatternBundle* b = bundle(slot);
        if (!b) {
            for (QWidget* w : std::initializer_list<QWidget*>{k.count, k.spacing, k.center, k.tangent, k.projected,
                                                              k.normal, k.hTilt, k.vTilt})
                w->setEnabled(false);
            continue;
        }
        put(k.spacing, [&] { k.spacing->setText(QString::number(b->spacing, 'g', 3)); });
        put(k.count, [&] { k.count->setText(QString::number(b->count)); });
        put(k.center, [&] { k.center->setChecked(b->centered); });
        // The check box is the inverse of the stored flag: checked means offsetFirst is false.
        // projectedToggled makes the same inversion.
        put(k.projected, [&] { k.projected->setChecked(!b->offsetFirst); });
        put(k.tangent, [&] { k.tangent->setText(QString::number(b->tangentOffset, 'g', 3)); });
        put(k.normal, [&] { k.normal->setText(QString::number(b->normalOffset, 'g', 3)); });
        put(k.hTilt, [&] { k.hTilt->setText(QString::number(b->hTilt)); });
        put(k.vTilt, [&] { k.vTilt->setText(QString::number(b->vTilt)); });
        if (b->centered) {
            const QSignalBlocker block(k.tangent);
            // A centred bundle does not use the field, so it shows dashes. With signals blocked
            // they are not validated or stored, and tangentOffset keeps its number for when
            // centring is turned off.
            k.tangent->setText(QStringLiteral("------"));
            k.tangent->setEnabled(false);
        }
    }
    (void)c;
    addPatternButton->setEnabled(!bundle(selected));
    delPatternButton->setEnabled(bundle(selected) != nullptr);
    updateTrajectory(false);
    repaintCanvas();
}

// Recalculates the placements, and after a full update writes the derived field of each bundle.
// The preview form, used during a drag, leaves the fields alone.
void PatternTrajectoryWidget::updateTrajectory(bool preview)
{
    m_trajectory->update(preview);
    if (preview)
        return;
    for (int slot = 1; slot <= 2; ++slot) {
        PatternBundle* b = bundle(slot);
        if (!b)
            continue;
        const SlotControls k = controls(slot);
        // The field the user did not type shows the value derived from the
        // other.
        if (b->spacingFixed) {
            // Without the block, this text would run countChanged, which clears spacingFixed and
            // would make the count the fixed value in place of the spacing the user typed.
            const QSignalBlocker block(k.count);
            k.count->setText(QString::number(b->count));
        } else {
            const QSignalBlocker block(k.spacing);
            k.spacing->setText(QString::number(b->spacing, 'g', 3));
        }
    }
}

// Colours the field white for acceptable text and red otherwise. Unfinished input such as an empty
// field or a lone minus sign also counts as refused, and the callers then keep the last accepted
// value.
bool PatternTrajectoryWidget::acceptText(QLineEdit* edit, const QString& text)
{
    // validate takes its text by non-const reference, so it works on a copy.
    QString t = text;
    int pos = 0;
    const bool ok = edit->validator() && edit->validator()->validate(t, pos) == QValidator::Acceptable;
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, ok ? Qt::white : Qt::red);
    edit->setPalette(p);
    return ok;
}

namespace {
// Yellow marks the field whose value is derived. It turns white or red again when the user types
// in it, through acceptText.
void paintYellow(QLineEdit* e)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, Qt::yellow);
    e->setPalette(p);
}
} // namespace

// A typed count becomes the fixed value and the spacing is derived from it. Refused text still
// turns the other field yellow but changes nothing in the bundle.
void PatternTrajectoryWidget::countChanged(const QString& text)
{
    const int slot = senderSlot();
    const SlotControls k = controls(slot);
    const bool ok = acceptText(k.count, text);
    paintYellow(k.spacing);
    if (PatternBundle* b = bundle(slot); ok && b) {
        b->count = text.toInt();
        b->spacingFixed = 0;
        markTrajectoryDirty();
        // Updated at once rather than at the next drawing, so that the spacing field shows its new
        // value straight away.
        updateTrajectory(false);
        repaintCanvas();
    }
}

// The counterpart of countChanged: the typed spacing is kept and the count follows from it.
void PatternTrajectoryWidget::spacingChanged(const QString& text)
{
    const int slot = senderSlot();
    const SlotControls k = controls(slot);
    const bool ok = acceptText(k.spacing, text);
    paintYellow(k.count);
    if (PatternBundle* b = bundle(slot); ok && b) {
        b->spacing = QLocale::c().toDouble(text);
        b->spacingFixed = 1;
        markTrajectoryDirty();
        updateTrajectory(false);
        repaintCanvas();
    }
}

void PatternTrajectoryWidget::tangentOffsetChanged(const QString& text)
{
    const int slot = senderSlot();
    if (PatternBundle* b = bundle(slot); acceptText(controls(slot).tangent, text) && b) {
        b->tangentOffset = QLocale::c().toDouble(text);
        markTrajectoryDirty();
        repaintCanvas();
    }
}

void PatternTrajectoryWidget::normalOffsetChanged(const QString& text)
{
    const int slot = senderSlot();
    if (PatternBundle* b = bundle(slot); acceptText(controls(slot).normal, text) && b) {
        b->normalOffset = QLocale::c().toDouble(text);
        markTrajectoryDirty();
        repaintCanvas();
    }
}

// Serves both tilt fields of both slots: senderSlot gives the slot, and the sender itself tells
// vertical from horizontal. A value of 150 is outside the validator's range, so the field turns
// red and the stored tilt stays.
void PatternTrajectoryWidget::tiltChanged(const QString& text)
{
    const int slot = senderSlot();
    const SlotControls k = controls(slot);
    QLineEdit* edit = sender() == k.vTilt ? k.vTilt : k.hTilt;
    if (PatternBundle* b = bundle(slot); acceptText(edit, text) && b) {
        const int tilt = int(QLocale::c().toDouble(text));
        (edit == k.vTilt ? b->vTilt : b->hTilt) = tilt;
        markTrajectoryDirty();
        repaintCanvas();
    }
}

void PatternTrajectoryWidget::centerToggled(bool on)
{
    const int slot = senderSlot();
    PatternBundle* b = bundle(slot);
    if (!b)
        return;
    b->centered = on;
    markTrajectoryDirty();
    QLineEdit* tangent = controls(slot).tangent;
    const QSignalBlocker block(tangent);
    tangent->setEnabled(!on);
    // Turning centring off brings back the offset that was stored before, since the dashes never
    // reached the bundle.
    tangent->setText(on ? QStringLiteral("------") : QString::number(b->tangentOffset, 'g', 3));
    repaintCanvas();
}

void PatternTrajectoryWidget::projectedToggled(bool on)
{
    if (PatternBundle* b = bundle(senderSlot())) {
        b->offsetFirst = !on;
        markTrajectoryDirty();
        repaintCanvas();
    }
}

// Called by the canvas for each mouse move of a handle drag. The trajectory works out new offsets
// from the board position, and a false result means that nothing is to be refreshed.
void PatternTrajectoryWidget::moveBundle(PatternBundle* b, int x, int y)
{
    if (!m_trajectory->moveBundle(b, x, y))
        return;
    const SlotControls k = controls(b == m_bundle1 ? 1 : 2);
    {
        // The offsets are already in the bundle, so the handlers must not read the rounded text
        // back into it.
        const QSignalBlocker block(k.tangent);
        k.tangent->setEnabled(true);
        k.tangent->setText(QString::number(b->tangentOffset, 'g', 3));
    }
    {
        const QSignalBlocker block(k.normal);
        k.normal->setEnabled(true);
        k.normal->setText(QString::number(b->normalOffset, 'g', 3));
    }
    markTrajectoryDirty();
    repaintCanvas();
}

void PatternTrajectoryWidget::doPreview()
{
    if (m_previewShown) {
        markTrajectoryDirty();
    } else if (m_trajectory->board) {
        // The preview's own render merges the copies' reliefs; any render
        // after it (which the board's next one clears the flag for) leaves
        // the editing board to the outline view again.
        m_trajectory->genPreview(false);
        // Set after genPreview, because the render inside it emits the signal that clears this
        // flag. Setting it earlier would lose it at once.
        m_previewShown = true;
    }
    repaintCanvas();
}

// Builds the final result, hands it to the carving through the session and closes the panel.
// Without a carving it just closes.
void PatternTrajectoryWidget::okPressed()
{
    if (m_carving) {
        const bool any = !m_trajectory->bundles.empty();
        if (any)
            m_trajectory->genPreview(true);
        // Null when all bundles were deleted, which takes the existing trajectory away from the
        // carving.
        PatternTrajectory* chosen = any ? m_trajectory : nullptr;
        // Nothing to hand over when the carving had no trajectory and none
        // was made.
        if (m_carving->trajectory != chosen)
            m_session->apply([this, chosen] {
                m_carving->setPatternTrajectory(chosen, true);
                if (chosen && m_carving->cut)
                    m_carving->cut->setDepth(Dim(chosen->maxDepth));
                m_carving->setDirty();
                return true;
            });
    }
    close();
}

void PatternTrajectoryWidget::cancelPressed()
{
    close();
}

// The shared end of OK and Cancel. It does not delete the trajectory, because the destructor
// decides that from what the carving and its board hold by then.
void PatternTrajectoryWidget::close()
{
    // The canvas lets go of the editing board now: once handed over, the
    // trajectory is the carving's, and the next render may renew it (a new
    // board and new bundles) before this panel is deleted.
    m_session->end();
    // Cleared so that later calls on this panel see empty slots rather than bundles that may
    // already have been replaced.
    m_bundle1 = m_bundle2 = nullptr;
    emit finished();
    // Deletion waits for the event loop, so the button handler that led here can still return into
    // a living object.
    deleteLater();
}
