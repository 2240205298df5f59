/*
 * Lets the user draw a cross-section on a board of its own, and on OK turns the selected outlines
 * into a generated surface on the target carving. prepareBoard reads back the drawing that a
 * surface of the same kind keeps, or starts afresh; createBoard measures the target, sizes the
 * board and puts the guide positions on the canvas, where the fit slots and okPressed read them.
 * The main canvas shows matching reference curves, which are reached through the session and so
 * must be taken off before it ends. The dock window wraps the panel and keeps its place and two
 * view settings.
 */
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/kernel/IwCurve.h"
#include "curves/path/SmPath.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/messages/Notice.h"
#include "foundation/settings/QelSettings.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/generated/GeneratedSurfaces.h"
#include "modifiers/profile/ProfileBoard.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "modifiers/ui/canvas/EditorSession.h"
#include "modifiers/ui/profile/FitPictures.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

const QString kKind = QStringLiteral("ProfileEdit");

// The two sweeps along an outline count as one kind, so a profile drawn for a corner sweep opens
// again for a round one. Other kinds match only themselves.
bool sameKind(Surface::Type a, Surface::Type b)
{
    auto sweep = [](Surface::Type t) { return t == Surface::SweepCorner || t == Surface::SweepRound; };
    return a == b || (sweep(a) && sweep(b));
}

// The carving's outline curves (a path carving's fitted curve, mirrored
// ones reversed), or false when it has none.
bool outlineCurves(Carving* c, SmPath& out)
{
    // A region of another type fails the cast and counts as no outline, and so does one that
    // reports success but delivers no curves.
    auto* region = c ? dynamic_cast<CurveRegion*>(c->surfaceRegion()) : nullptr;
    return region && region->outlineCurves(out) && out.count() > 0;
}

// A path's curves as one guide curve of the main canvas.
std::unique_ptr<SmCompositeCurve> guideOf(const SmPath& path)
{
    // Null curves are skipped. An empty path gives an empty guide, never a null pointer.
    auto guide = std::make_unique<SmCompositeCurve>();
    for (const SmCurve* c : path.curves())
        if (c)
            guide->addCurve(c->getCurve());
    return guide;
}

// Gathers the carvings before calling f on them, because f may remove the carving it is given
// (clearAllPressed does) and the iterator would then walk a list that changes under it. A null
// board is simply skipped.
template <class F>
void forTopFace(Board* board, F&& f)
{
    if (!board)
        return;
    QList<Carving*> all;
    CarvingIterator it(board->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        all.append(c);
    for (Carving* c : all)
        f(c);
}

} // namespace

// ------------------------------------------------------------------ canvas

ProfileEditWin::ProfileEditWin(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags)
    : EditWin2d(area, host, name, flags)
{
}

// Gives the x position and colour of each guide on a board W wide. Left and right are cut to the
// board: with W 200, centre 100, left offset 120 and right offset 60, the extrusion's lines stand
// at 100, 0 and 160. The revolve and rail guides do not use the offsets.
QList<QPair<int, int>> ProfileEditWin::guideLines(int W) const
{
    const int left = int(std::max(0.0, centre - leftOffset));
    const int right = int(std::min(double(W), centre + rightOffset));
    switch (guideMode) {
    case ExtrudeGuides:
        return {{int(centre), Yellow}, {left, Red}, {right, Green}};
    case RevolveGuides:
        return {{int(centre), Yellow}, {W, White}};
    case SweepGuides:
        return {{int(centre), White}, {left, Red}, {right, Green}};
    case RailGuides:
        return {{0, Red}, {W / 2, White}, {W, Green}};
    default:
        return {};
    }
}

bool ProfileEditWin::drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty,
                               float tz, const Quat& rotation)
{
    const bool drawn = EditWin2d::drawBoard(board, tag, stepX, stepY, refine, tx, ty, tz, rotation);
    if (!drawn || !board || !getOptions().lines)
        return drawn;
    const int W = board->faceWidth(TopFace), L = board->faceHeight(TopFace);
    // The guides stick out by a twentieth of the height at both ends: a height of 200 gives lines
    // from -10 to 210.
    const int beyond = L / 20;
    const GlMat face = calcFaceMatrix(board, 0, tx, ty, tz, rotation);
    // Drawing in progress is ended before the matrix changes, and the guides are ended before it
    // is restored, so that the face's matrix applies to the guides alone.
    endDraw();
    pushMatrix();
    multMatrix(face);
    for (const auto& [x, colour] : guideLines(W)) {
        setColor(colour);
        drawLine(3.0f, x, -beyond, 1, x, L + beyond, 1, 1);
    }
    endDraw();
    popMatrix();
    return drawn;
}

// ------------------------------------------------------------------- panel

ProfileEditWidget::ProfileEditWidget(Surface::Type kind, const QList<Carving*>& carvings, EditorHost* host,
                                     QWidget* parent, const char* name, Qt::WindowFlags flags)
    : VProfileEditWidget(parent, name, flags), m_edited(carvings), m_kind(kind), m_host(host)
{
    // Safe to call before the canvas and the board exist only because setDirection blocks the
    // radio buttons' signals, which would lead to createBoard.
    setDirection(90);
    m_canvas = new ProfileEditWin(profileEditView, host);
    // The pictures show on the fit buttons in place of their text; the tool
    // tips still say what each does.
    for (QPushButton* b : {fitToBoardPushButton, fitToGuidelinesPushButton, fitLeftToCenterPushButton,
                           fitCenterToRightPushButton}) {
        // The button carries the name of its picture as a property. A name that fitPicture does
        // not know gives a null pixmap, and the button keeps its text.
        const QPixmap picture = fitPicture(b->property("picture").toString());
        if (picture.isNull())
            continue;
        b->setIcon(picture);
        b->setIconSize(picture.size());
        b->setText(QString());
    }
    QList<QWidget*> hidden;
    // Takes away the controls that mean nothing for the kind. A revolve has no left and right
    // guides to fit to, so it keeps only the fit to the board; a rail sweep falls to the default
    // and keeps them all.
    switch (kind) {
    case Surface::Extrude:
        hidden = {fitToBoardPushButton, reverseRailCheckBox, scaleZCheckBox};
        break;
    case Surface::Revolve:
        hidden = {fitToGuidelinesPushButton, fitLeftToCenterPushButton, fitCenterToRightPushButton,
                  reverseRailCheckBox, scaleZCheckBox};
        break;
    case Surface::SweepCorner:
    case Surface::SweepRound:
        hidden = {reverseRailCheckBox, scaleZCheckBox};
        break;
    default:
        break;
    }
    for (QWidget* w : hidden)
        w->hide();
    // Only an extrusion has a direction, so only then is the angle box watched for the end of an
    // entry.
    if (kind == Surface::Extrude)
        angleBox->installEventFilter(this);
    else
        angleButtonGroup->hide();
    // The main canvas stays in view beside the editor.
    m_session = std::make_unique<EditorSession>(host, this, profileEditView, m_canvas, kKind, false);
    // Comes last, since loading and showing a board go through the session and the canvas.
    prepareBoard();
}

ProfileEditWidget::~ProfileEditWidget()
{
    // Must come before the session is reset: the main canvas is found through it, and the curves
    // would otherwise stay there.
    showGuideCurves({});
    m_session.reset();
    for (Carving* c : m_edited)
        if (c)
            c->setDirty();
}

void ProfileEditWidget::prepareBoard()
{
    // value() gives null where the list is too short, so an empty selection leaves no target and
    // no board is made.
    m_target = m_edited.value(0);
    m_rail = m_edited.size() >= 2 ? m_edited.value(1) : nullptr;
    bool loaded = false;
    // Settings and drawing are taken over only from a surface of the kind being edited. Any other
    // surface is ignored here and the editor starts with an empty board.
    if (m_target && m_target->surface && sameKind(m_target->surface->type, m_kind)) {
        const Surface* s = m_target->surface.data();
        if (m_kind == Surface::Extrude)
            if (auto* e = dynamic_cast<const ExtrudeSurface*>(s))
                setDirection(e->angle);
        if (m_kind == Surface::SweepRail)
            if (auto* r = dynamic_cast<const SweepRailSurface*>(s)) {
                // Without the blockers, ticking a box could reach reverseToggled, and through it
                // createBoard, before the stored drawing has been read.
                const QSignalBlocker a(reverseRailCheckBox), b(scaleZCheckBox);
                reverseRailCheckBox->setChecked(r->reverseMate);
                scaleZCheckBox->setChecked(r->scaleByWidth);
            }
        if (s->boardData && !s->boardData->isEmpty())
            loaded = loadBoardData(*s->boardData);
    }
    // A successful load has already gone through createBoard, so it is not run a second time.
    if (!loaded && m_target)
        createBoard();
    if (m_host) {
        m_host->updateActions();
        m_host->setBoardWinOptions(m_canvas, kKind);
    }
}

bool ProfileEditWidget::loadBoardData(const QByteArray& data)
{
    // A drawing that does not read back is set aside: the editor starts a
    // fresh board instead of working on a broken one.
    // The readers' questions are asked before the drawing shows (a
    // different answer reads it again); its warnings stay with the board,
    // which the editor's canvas shows once it holds it.
    std::unique_ptr<Board> board;
    Answers answers;
    QWidget* over = m_session->activeWin() ? m_session->activeWin()->window() : window();
    // The lambda may run again with other answers. Each run replaces the board, so the one left
    // afterwards belongs to the last reading.
    const Notices warnings = readAsking(over, answers, [&](const Answers& given) {
        board = ProfileBoard::load(data, &m_loadProblem, given);
        return board ? board->takeNotices() : Notices();
    });
    if (!board)
        return false;
    board->postNotices(warnings);
    board->profileBoard = true;
    m_board = std::move(board);
    m_session->showBoard(m_board.get());
    // Runs with m_board already set, so it takes the branch that resizes the board and the loaded
    // drawing stays.
    createBoard();
    return true;
}

bool ProfileEditWidget::saveBoardData(QByteArray& data) const
{
    return m_board && ProfileBoard::save(*m_board, data);
}

// Works out the board's width W and the guide positions from the target, hands the main canvas its
// reference curves, then resizes the board or makes the first one. It runs again when the
// direction changes. Without a canvas, a target or the target's board, and for a kind not handled
// here, it returns false and leaves the current board as it is.
bool ProfileEditWidget::createBoard()
{
    if (!m_canvas || !m_target || !m_target->board())
        return false;
    Board* tb = m_target->board();
    const int T = std::max(1, tb->faceThickness(TopFace));
    SmPath path;
    const bool hasPath = outlineCurves(m_target, path);
    // Null when the carving has no outline. The extrusion then skips its measuring, and W stays 0
    // until it is raised to 1 below.
    std::unique_ptr<SmCurve> joined(hasPath ? path.join(false) : nullptr);
    ProfileEditWin& w = *m_canvas;
    int W = 0;
    // The curves the main canvas draws on the target: where the profile
    // meets the carving.
    std::vector<std::unique_ptr<SmCompositeCurve>> guides;
    const auto newGuides = [&guides](int n) {
        for (int i = 0; i < n; ++i)
            guides.push_back(std::make_unique<SmCompositeCurve>());
    };
    switch (m_kind) {
    case Surface::Extrude: {
        int H = 0;
        if (joined) {
            newGuides(4);
            // The returned object is not needed and is deleted at once. What counts is W and the
            // four curves, which are lent as raw pointers and still belong to guides.
            delete joined->getOrientedWidthAndHeight(m_direction, W, H, guides[0].get(), guides[1].get(),
                                                     guides[2].get(), guides[3].get());
        }
        // Whole-number halves: a W of 201 gives 100 for all three, so the guides stand at 0, 100
        // and 200.
        w.centre = w.leftOffset = w.rightOffset = W / 2;
        w.guideMode = ProfileEditWin::ExtrudeGuides;
        break;
    }
    case Surface::Revolve: {
        Dim x, y, cw, ch;
        m_target->dimensions(&x, &y, &cw, &ch);
        // The board spans half the carving's width, with the centre line at its left edge: a
        // carving 100 wide gets a board 50 wide. The offsets are left alone, as the buttons that
        // read them are hidden for this kind.
        W = int(std::fabs(cw.value()) * 0.5);
        w.centre = 0;
        w.guideMode = ProfileEditWin::RevolveGuides;
        break;
    }
    case Surface::SweepCorner:
    case Surface::SweepRound: {
        const double bw = tb->faceWidth(TopFace), bh = tb->faceHeight(TopFace);
        // The board is as wide as the target board's diagonal: 400 x 300 gives 500, with the
        // centre at 250.
        W = int(std::sqrt(bw * bw + bh * bh));
        int sw = int(bw), sh = int(bh), in = 0, out = 0;
        bool reversed = false;
        newGuides(2);
        // The offsets and the flag are taken over only when the measuring succeeds; otherwise the
        // canvas keeps the values it had. okPressed later stores the flag as the rail's
        // orientation.
        if (joined && joined->getBoardDimensions(m_kind == Surface::SweepCorner, sw, sh, in, out, guides[0].get(),
                                                 guides[1].get(), reversed)) {
            w.leftOffset = in;
            w.rightOffset = out;
            w.sweepFlag = reversed;
        }
        w.centre = W / 2;
        w.guideMode = ProfileEditWin::SweepGuides;
        break;
    }
    case Surface::SweepRail: {
        // A rail selected together with the target wins over the one the target is already tied
        // to. okPressed chooses in the same way.
        Carving* rail = m_rail ? m_rail : m_target->sweepMate;
        QList<Carving*> both{m_target};
        if (rail)
            both.append(rail);
        Dim x, y, bw, bh;
        // Measured over both carvings together: a box of 60 x 80 gives a board 100 wide.
        Carving::dimensions(both, &x, &y, &bw, &bh);
        W = int(std::sqrt(bw.value() * bw.value() + bh.value() * bh.value()));
        w.centre = w.leftOffset = w.rightOffset = W / 2;
        w.guideMode = ProfileEditWin::RailGuides;
        SmPath railPath;
        guides.push_back(guideOf(path));
        // A missing rail, or one without an outline, still gets an empty guide, so there are two
        // curves in either case.
        guides.push_back(rail && outlineCurves(rail, railPath) ? guideOf(railPath)
                                                               : std::make_unique<SmCompositeCurve>());
        break;
    }
    default:
        return false;
    }
    showGuideCurves(std::move(guides));
    W = std::max(W, 1);
    // An existing board is resized, not replaced, because it holds what the user has drawn.
    if (m_board) {
        m_board->resize(m_board->measureSystem, tb->upm, W, T, T, true);
        m_canvas->update(true);
    } else {
        m_board = std::make_unique<Board>(tb->upm, W, T, T, tb->measureSystem, QString(), false, true);
        m_session->showBoard(m_board.get());
        if (m_kind != Surface::Revolve)
            m_board->setMirrorVertAxis(int(w.centre), TopFace);
    }
    // A sweep's mirror axis is set again after a resize, as its centre follows the width. The
    // extrusion and the rail sweep get theirs when the board is first made.
    if (m_kind == Surface::SweepCorner || m_kind == Surface::SweepRound)
        m_board->setMirrorVertAxis(int(w.centre), TopFace);
    profileEditView->resetView();
    return true;
}

// Replaces the reference curves on the main canvas and gives up ownership of them; an empty list
// clears them. Does nothing when there is no session or no main canvas.
void ProfileEditWidget::showGuideCurves(std::vector<std::unique_ptr<SmCompositeCurve>> curves)
{
    BoardWin* main = m_session ? m_session->activeWin() : nullptr;
    if (!main)
        return;
    main->setReferenceCurves(m_target ? m_target->ownerFace() : -1, std::move(curves));
    main->update(true);
}

int ProfileEditWidget::boardWidth() const
{
    return m_board ? m_board->faceWidth(TopFace) : 0;
}

// Brings the angle box and the radio buttons in line with the direction, but does not rebuild the
// board; callers do that where needed. Only exactly 0 and 90 have buttons of their own: 45 checks
// the angle button and enables the box.
void ProfileEditWidget::setDirection(double d)
{
    m_direction = d;
    angleBox->setText(QString::number(d, 'g', 6));
    {
        // Checking a button would otherwise call its toggled slot, which comes back here and
        // rebuilds the board.
        const QSignalBlocker a(horizontalRadio), b(verticalRadio), c(angleRadio);
        QRadioButton* on = d == 0 ? horizontalRadio : d == 90 ? verticalRadio : angleRadio;
        on->setChecked(true);
        angleBox->setEnabled(on == angleRadio);
    }
    m_direction = d;
}

void ProfileEditWidget::horizontalToggled(bool on)
{
    // Switching between exclusive buttons reports one going off and one going on. Acting only on
    // the second rebuilds the board once.
    if (!on)
        return;
    setDirection(0);
    createBoard();
}

void ProfileEditWidget::verticalToggled(bool on)
{
    if (!on)
        return;
    setDirection(90);
    createBoard();
}

// Only rewrites the text, with two decimals. The direction is still the same, so nothing is
// rebuilt until angleChanged reads a new one.
void ProfileEditWidget::angleToggled(bool on)
{
    if (on)
        angleBox->setText(QString::number(m_direction, 'f', 2));
}

void ProfileEditWidget::reverseToggled(bool)
{
    createBoard();
}

// Reads the angle and brings it into the range from 0 up to, but not including, 180, since
// opposite directions count as the same. Text that is not a number is ignored, and a direction
// equal to the current one rebuilds nothing.
void ProfileEditWidget::angleChanged()
{
    bool ok = false;
    double d = angleBox->text().trimmed().toDouble(&ok);
    if (!ok)
        return;
    // Takes off whole half turns, keeping the sign: 270 becomes 90, 180 becomes 0, and -200
    // becomes -20, which the next step turns into 160.
    if (d >= 180 || d <= -180)
        d -= int(d / 180) * 180.0;
    if (d < 0)
        d += 180;
    if (d != m_direction) {
        setDirection(d);
        createBoard();
    }
}

// Takes the angle when the box loses the focus or Return is pressed, not at each keystroke, which
// would rebuild the board for half-typed numbers. The event is passed on, so the box still handles
// it.
bool ProfileEditWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == angleBox) {
        if (event->type() == QEvent::FocusOut)
            angleChanged();
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            angleChanged();
    }
    return VProfileEditWidget::eventFilter(watched, event);
}

QList<Carving*> ProfileEditWidget::getProfiles() const
{
    QList<Carving*> out;
    forTopFace(m_board.get(), [&](Carving* c) {
        if (c->isSelected())
            out.append(c);
    });
    return out;
}

// Stretches the selected carvings between the two x positions, then renders and redraws. With
// nothing selected the drawing stays as it is.
void ProfileEditWidget::fit(double left, double right)
{
    forTopFace(m_board.get(), [&](Carving* c) {
        if (c->isSelected())
            c->fitVertices(left, right);
    });
    if (m_board)
        m_board->render();
    m_canvas->update(true);
}

void ProfileEditWidget::fitToBoardPressed()
{
    fit(0, boardWidth());
}

// With the centre at 100, a left offset of 40 and a right offset of 60, the profile is fitted from
// 60 to 160; the two slots below fit it from 60 to 100 and from 100 to 160.
void ProfileEditWidget::fitToGuidelinesPressed()
{
    fit(m_canvas->centre - m_canvas->leftOffset, m_canvas->centre + m_canvas->rightOffset);
}

void ProfileEditWidget::fitLeftToCenterPressed()
{
    fit(m_canvas->centre - m_canvas->leftOffset, m_canvas->centre);
}

void ProfileEditWidget::fitCenterToRightPressed()
{
    fit(m_canvas->centre, m_canvas->centre + m_canvas->rightOffset);
}

// Removes the top face's carvings whether selected or not. OK on the emptied board then takes away
// a surface of this kind.
void ProfileEditWidget::clearAllPressed()
{
    forTopFace(m_board.get(), [](Carving* c) { c->remove(true); });
    if (m_board)
        m_board->render();
    m_canvas->update(true);
}

// Refusals come first and leave the editor open with the carving unchanged. Then the new surface
// is filled in completely, and only after that is the target changed, inside the session's apply.
// With no target left there is nothing to change and the editor just closes.
void ProfileEditWidget::okPressed()
{
    if (!m_target || !m_target->board()) {
        close();
        return;
    }
    Carving* rail = m_rail ? m_rail : m_target->sweepMate;
    const QList<Carving*> profiles = getProfiles();
    if (m_kind == Surface::SweepRail && !profiles.isEmpty() && !rail) {
        // A rail sweep needs its rail: say so and stay open.
        const QString why = tr("A sweep along a rail needs a rail: select the carving to sweep and its rail "
                               "together, then edit the profile again.");
        emit refused(why);
        QelMessageBox::warning(this, tr("Edit Profile"), why);
        return;
    }
    if (profiles.isEmpty()) {
        // An empty answer means go on without a profile: made then stays null, and the step below
        // removes the surface.
        const QString why = missingProfile();
        if (!why.isEmpty()) {
            emit refused(why);
            QelMessageBox::warning(this, tr("Edit Profile"), why);
            return;
        }
    }
    Board* tb = m_target->board();
    const int T = tb->faceThickness(TopFace);
    double xMin, yMin, xMax, yMax;
    ProfileBoard::profileBox(profiles, xMin, yMin, xMax, yMax);
    // The profile may rise at most 0.063 inch above the face and does not count below 0. With T
    // 128 and 400 units per inch the limit is 153.2, so a box from -10 to 200 is taken as 0 to
    // 153.2.
    const double upper = std::min(yMax, T + 0.063 * tb->unitsPerInch);
    const double lower = std::max(yMin, 0.0);

    QelPtr<Surface> made;
    if (!profiles.isEmpty()) {
        Surface* s = Surface::create(m_kind == Surface::SweepRail ? Surface::SweepRail : m_kind);
        auto* g = dynamic_cast<GeneratedSurface*>(s);
        // A surface of another type cannot hold profiles. Nothing owns it yet, so it is deleted by
        // hand before the editor closes.
        if (!g) {
            delete s;
            close();
            return;
        }
        made = QelPtr<Surface>(s);
        g->boardData = QelPtr<QByteArray>(new QByteArray);
        // The whole drawing is stored with the surface, which is what prepareBoard reads when the
        // profile is edited again.
        saveBoardData(*g->boardData);
        for (Carving* p : profiles)
            if (SmPath* outline = p->getSmPath())
                g->profiles.append(makeProfile(*outline));
        g->mapDepth = T;
        if (auto* e = dynamic_cast<ExtrudeSurface*>(g))
            e->angle = m_direction;
        // The casts are tried one after the other, not as alternatives, so a surface that is
        // several of these types gets the fields of each.
        if (auto* sw = dynamic_cast<SweepSurface*>(g)) {
            sw->railX = m_canvas->centre;
            sw->railOrientation = m_canvas->sweepFlag;
            // Made here with its extent known: no size pass before the
            // first fill.
            sw->sizeValid = true;
        }
        if (auto* r = dynamic_cast<SweepRailSurface*>(g)) {
            r->reverseMate = reverseRailCheckBox->isChecked();
            r->scaleByWidth = scaleZCheckBox->isChecked();
            // The rail cannot be null here: a rail sweep with profiles but no rail was refused
            // above.
            r->sweepMate = dynamic_cast<CurveRegion*>(rail->surfaceRegion());
        }
        // Turns the height into map units: upper 150, lower 30 and upm 4 give a rise of 30. The
        // lower bound of 1 keeps a upm of 0 from dividing by zero.
        g->setPatternRise(float((upper - lower) / std::max(1, tb->upm)));
        g->profileTop = int(upper);
        g->regenerate = true;
    }
    Carving* target = m_target;
    const Surface::Type kind = m_kind;
    showGuideCurves({});
    // The lambda refers to local variables, so it is valid only until okPressed returns.
    m_session->apply([&] {
        // No profile: the region is switched off and a plain surface replaces the generated one.
        if (!made) {
            target->setRegion(false);
            return target->setSurface(QelPtr<Surface>(new Surface()));
        }
        // The two carvings are tied to each other in both directions. The rail gets a plain
        // surface whatever the outcome for the target, and only the target's success is reported.
        if (kind == Surface::SweepRail) {
            target->setSweepMate(rail);
            rail->setSweepMate(target);
            const bool ok = target->setSurface(made) && target->setRegion(true);
            rail->setSurface(QelPtr<Surface>(new Surface()));
            return ok;
        }
        return target->setRegion(true) && target->setSurface(made);
    });
    close();
}

// Says why OK cannot go on when nothing is selected, or returns an empty string when it can. Drawn
// but unselected outlines are refused, so that a forgotten selection does not remove the surface.
// Needs a target, which okPressed has checked.
QString ProfileEditWidget::missingProfile() const
{
    bool drawn = false;
    forTopFace(m_board.get(), [&](Carving*) { drawn = true; });
    if (drawn)
        return tr("No profile is selected, so there is nothing to build the surface from. Select the outline "
                  "(or outlines) of the profile on the editor's board, then press OK.");
    // An empty board on a carving that has a surface of this kind: OK takes
    // that surface away, as the user cleared its profile.
    if (m_target->surface && sameKind(m_target->surface->type, m_kind))
        return QString();
    return tr("There is no profile yet, so there is nothing to build the surface from. Draw the profile on the "
              "editor's board between its guide lines, select it, then press OK. Cancel leaves the carving as it "
              "was.");
}

void ProfileEditWidget::cancelPressed()
{
    close();
}

// The curves go while the session can still reach the main canvas. The panel does not delete
// itself: whoever holds it listens for finished, as the dock window does.
void ProfileEditWidget::close()
{
    showGuideCurves({});
    m_session->end();
    emit finished();
}

// ------------------------------------------------------------- dock window

ProfileEditDockWin::ProfileEditDockWin(Surface::Type kind, const QList<Carving*>& carvings, EditorHost* host,
                                       QWidget* parent, const char* name)
    : QDockWidget(parent), m_host(host)
{
    setObjectName(QString::fromLatin1(name));
    // The dock reports to the host as it goes too: a host ending an open
    // editor ends it here, the holder of its session.
    setProperty(EditorSession::kPanelProperty, true);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_panel = new ProfileEditWidget(kind, carvings, host, this);
    setWidget(m_panel);
    setWindowTitle(m_panel->windowTitle());
    // Deferred, because finished is sent from inside one of the panel's own methods, and deleting
    // the dock at once would destroy the panel while that method still runs.
    connect(m_panel, &ProfileEditWidget::finished, this, &QObject::deleteLater);
    place();
    // Connected after place(), so the docking or floating done there is not written down as a move
    // by the user. Places are 0 for floating, 1 for top and 2 for bottom; a docked window not
    // found at the top counts as bottom.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating) {
            newPlace(0);
            return;
        }
        auto* main = qobject_cast<QMainWindow*>(parentWidget());
        newPlace(main && main->dockWidgetArea(this) == Qt::TopDockWidgetArea ? 1 : 2);
    });
    // Catches a move from one dock area to the other. Areas other than top and bottom write
    // nothing.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        if (area == Qt::TopDockWidgetArea)
            newPlace(1);
        else if (area == Qt::BottomDockWidgetArea)
            newPlace(2);
    });
}

void ProfileEditDockWin::place()
{
    QelSettings s;
    const int x = s.readNumEntry(QStringLiteral("/state/profile/x"), 0);
    const int y = s.readNumEntry(QStringLiteral("/state/profile/y"), 0);
    const int width = s.readNumEntry(QStringLiteral("/state/profile/width"), 100);
    const int height = s.readNumEntry(QStringLiteral("/state/profile/height"), 100);
    const int last = s.readNumEntry(QStringLiteral("/state/profile/useLastPosition"), -1);
    const int preference = s.readNumEntry(QStringLiteral("/state/profile/dockPreference"), 0);
    // A preference of 1, 2 or 3 forces top, bottom or floating. Any other value falls back to the
    // last place, where 0 is floating, 1 is top and the rest is bottom, so with nothing stored yet
    // (0 and -1) the editor docks at the bottom.
    m_placement = preference == 1 ? 1 : preference == 2 ? 2 : preference == 3 ? 0 : last == 0 ? 0 : last == 1 ? 1 : 2;
    auto* main = m_host ? m_host->mainWindow() : nullptr;
    if (m_placement != 0 && main) {
        setParent(main);
        main->addDockWidget(m_placement == 1 ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea, this);
        // Never lower than the panel's own starting height: the stored
        // default would leave no room for the canvas.
        setFixedHeight(std::max(height, m_panel->height()));
    } else {
        // Also reached without a main window to dock in, so the placement is corrected to floating
        // whatever was stored.
        m_placement = 0;
        setFloating(true);
        move(x, y);
        resize(width, height);
    }
    if (m_host) {
        // Both states are remembered before they are changed, for the destructor to put back.
        // Snapping then starts as it was last left in this editor, or on when nothing is stored.
        m_snapEdgeWas = m_host->actionChecked(QStringLiteral("snapEdgeAction"));
        m_perspectiveWas = m_host->actionChecked(QStringLiteral("glPerspectiveAction"));
        m_host->setActionChecked(QStringLiteral("glPerspectiveAction"), false);
        m_host->setActionChecked(QStringLiteral("snapEdgeAction"),
                                 s.readNumEntry(QStringLiteral("/state/profile/snapEdge"), 1) != 0);
    }
    show();
    m_panel->show();
}

// Remembers where the user put the editor. The position is written only for a floating window, the
// size in each case.
void ProfileEditDockWin::newPlace(int place)
{
    QelSettings s;
    if (place == 0) {
        s.writeEntry(QStringLiteral("/state/profile/useLastPosition"), 0);
        s.writeEntry(QStringLiteral("/state/profile/x"), x());
        s.writeEntry(QStringLiteral("/state/profile/y"), y());
    } else if (place == 1 || place == 2) {
        s.writeEntry(QStringLiteral("/state/profile/useLastPosition"), place);
    }
    s.writeEntry(QStringLiteral("/state/profile/width"), width());
    s.writeEntry(QStringLiteral("/state/profile/height"), height());
}

ProfileEditDockWin::~ProfileEditDockWin()
{
    QelSettings s;
    // Read before the old state is put back below, so that what is stored is the choice made in
    // the editor and not that of the main window.
    if (m_host)
        s.writeEntry(QStringLiteral("/state/profile/snapEdge"),
                     int(m_host->actionChecked(QStringLiteral("snapEdgeAction"))));
    s.writeEntry(QStringLiteral("/state/profile/width"), width());
    s.writeEntry(QStringLiteral("/state/profile/height"), height());
    s.writeEntry(QStringLiteral("/state/profile/x"), x());
    s.writeEntry(QStringLiteral("/state/profile/y"), y());
    // The panel closes first, while the dock window and its settings are
    // still whole.
    delete m_panel;
    if (m_host) {
        // Put back last, after the panel and its session have gone.
        m_host->setActionChecked(QStringLiteral("glPerspectiveAction"), m_perspectiveWas);
        m_host->setActionChecked(QStringLiteral("snapEdgeAction"), m_snapEdgeWas);
    }
}
