// The wizard's tree of pieces: the root mesh and its thumbnails, naming a
// piece and saving one on its own, and slicing: the tilt and spin of the
// plane, cutting a piece in two (or, with the rotary tool, making a rotary
// project of it), joining pieces dropped on each other, and the history of
// the cuts.
#include "stl/ui/wizard/StlImportWizard.h"

#include "foundation/messages/QelMessageBox.h"
#include "model/board/Board.h"
#include "stl/mesh/MeshThumbnail.h"
#include "stl/mesh/SlabCheck.h"
#include "stl/mesh/StlRotary.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/slices/StlUndo.h"
#include "stl/ui/wizard/StlProgress.h"
#include "stl/ui/wizard/StlWizardShared.h"
#include "stl/workspace/StlWorkspace.h"
#include "views/area/ViewArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QThreadPool>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace stl {

using namespace wizard;

namespace {

// The rotary questions as message boxes over the wizard.
class BoxQuestions : public RotaryQuestions
{
public:
    explicit BoxQuestions(QWidget* parent) : m_parent(parent) {}
    // The answer is the index of the button, counted from 0: Cancel is 0 and Ignore is 1, so work
    // goes on only after Ignore.
    bool continueTooLarge(const QString& title, const QString& text) override
    {
        return QelMessageBox::warning(nullptr, title, text, QObject::tr("Cancel"), QObject::tr("Ignore"), QString(),
                                      0)
               == 1;
    }
    void refuseTooLong(const QString& title, const QString& text) override
    {
        QelMessageBox::warning(nullptr, title, text, QObject::tr("OK"));
    }

private:
    QWidget* m_parent;
};

} // namespace

void StlImportWizard::newRoot(const StlShape& mesh, int type)
{
    // clear() deletes the old items, so currentSlice points at nothing usable until it is set to
    // the new root below. Nothing that reads currentSlice may be put between the two.
    stlDragListView->clear();
    auto* root = new StlSliceItem(stlDragListView, &mesh, StlSliceData::Type(type), nullptr);
    root->setName(mesh.name);
    root->setExpanded(true);
    currentSlice = root;
    stlViewAreaImport->resetView();
    stlViewAreaImport->updateView();
    thumbnail(root, importView);
}

// The picture is made on a worker, as the view would show the mesh; the
// item shows it when it comes (the one it was made for, if still there).
void StlImportWizard::thumbnail(StlSliceItem* item, STLWin* view)
{
    // A split piece holds no shape, its halves being its children, so there is nothing to draw for
    // it.
    if (!item || !item->data()->shape)
        return;
    const StlSliceData* d = item->data();
    const quint64 serial = d->serial;
    // The worker gets its own copies of the shape, colour, light and test, all taken here before
    // it starts. It touches neither the item nor its record, which an edit or an undo may replace
    // while the picture is being made.
    const StlShape mesh = *d->shape;
    const QColor border = StlSliceData::background(d->type);
    const ThumbnailLight light = view->thumbnailLight();
    const UndercutTest test = view->thumbnailTest(mesh);
    // Held weakly, so that a picture still in work does not keep the sink alive. When the sink is
    // gone by the time the picture arrives, lock() gives null and the picture is dropped.
    const std::weak_ptr<ThumbnailSink> sink = m_thumbnailSink;
    // Counted up here and down in thumbnailReady, which is reached through the application
    // object's event queue. Both therefore happen on the GUI thread and the counter needs no lock.
    ++m_thumbnailsPending;
    QThreadPool::globalInstance()->start([mesh, border, light, test, sink, serial] {
        const QImage image = meshThumbnail(mesh, 32, 32, border, light, test);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [sink, serial, image] {
                if (const std::shared_ptr<ThumbnailSink> s = sink.lock())
                    s->wizard->thumbnailReady(serial, image);
            },
            Qt::QueuedConnection);
    });
}

void StlImportWizard::thumbnail(StlSliceItem* item)
{
    thumbnail(item, adjustView);
}

void StlImportWizard::thumbnailReady(quint64 serial, const QImage& image)
{
    // Counted down before the search, so that the count also comes right when no item holds that
    // serial any more.
    --m_thumbnailsPending;
    // A new picture is no edit of the item: a name being typed in place
    // must be neither taken as finished nor reset by it (the view puts the
    // item's text back into an open editor when the item changes), so the
    // picture waits for the end of the renaming.
    const QSignalBlocker quiet(stlDragListView);
    for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it) {
        StlSliceItem* s = asSlice(*it);
        // The match is by the record's serial and not by item pointer: an item whose record was
        // swapped since the request does not get the picture of its former shape. The loop goes on
        // after a hit, so several items showing the same serial are all served.
        if (!s || s->data()->serial != serial)
            continue;
        if (s == m_renaming) {
            // Only the record takes the picture now; the item is left alone while its name is
            // being edited, and the serial is kept to tell which picture is waiting.
            s->data()->thumbnail = image;
            m_thumbnailAfterRename = serial;
        } else {
            s->setThumbnail(image);
        }
    }
}

// Items brought back by undo or redo may hold records whose thumbnails
// came while they were out of the tree.
void StlImportWizard::refreshThumbnails()
{
    for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it)
        if (StlSliceItem* s = asSlice(*it); s && s->data()->shape && s->data()->thumbnail.isNull())
            thumbnail(s);
}

// ---- naming and saving single pieces ----

void StlImportWizard::contextMenu(QTreeWidgetItem* item, const QPoint& point, int)
{
    if (!item || !sliceMenu)
        return;
    // The same menu is used each time; without clearing it, Rename and Save would be added once
    // more at every click.
    sliceMenu->clear();
    // The item under the pointer becomes the current one, because renameItem and saveShape take no
    // argument and work on currentSlice or currentCheck, depending on the page.
    if (currentPage() == Adjust) {
        if (StlSliceItem* s = asSlice(item))
            currentSlice = s;
    } else if (currentPage() == ConfirmImport && item->type() == StlCheckListItem::ItemType) {
        currentCheck = static_cast<StlCheckListItem*>(item);
    }
    sliceMenu->addAction(tr("Rename"), this, &StlImportWizard::renameItem);
    sliceMenu->addAction(tr("Save"), this, &StlImportWizard::saveShape);
    sliceMenu->popup(point);
}

void StlImportWizard::renameItem()
{
    QTreeWidget* list = nullptr;
    QTreeWidgetItem* item = nullptr;
    if (currentPage() == Adjust) {
        list = stlDragListView;
        item = currentSlice;
    } else if (currentPage() == ConfirmImport) {
        list = exportListView;
        item = currentCheck;
    }
    if (!item)
        return;
    // Items can be edited only while a renaming runs: the flag is set here and taken away in
    // itemRenamed. m_renaming has to be set before the editor opens, as thumbnailReady uses it to
    // hold back a picture.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_renaming = item;
    list->editItem(item, 0);
}

void StlImportWizard::itemRenamed(QTreeWidgetItem* item, int, const QString& text)
{
    if (!item)
        return;
    m_renaming = nullptr;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    StlSliceItem* slice = asSlice(item);
    StlCheckListItem* check = nullptr;
    // The type is tested before the cast, since on the last page the item is a check item that
    // only refers to its piece. The name belongs to the piece, so both kinds of item lead to the
    // same slice.
    if (!slice && item->type() == StlCheckListItem::ItemType) {
        check = static_cast<StlCheckListItem*>(item);
        slice = check->sliceItem();
    }
    if (!slice)
        return;
    if (text.isEmpty()) {
        // The editor already shows the empty text: the old name comes back.
        item->setText(0, slice->data()->name);
        return;
    }
    // Taken before setName overwrites it; the undo event below needs it to bring the old name
    // back.
    const QString old = slice->data()->name;
    if (slice->data()->shape)
        slice->data()->shape->name = text;
    slice->setName(text);
    // A renaming on the last page is not entered in the history. One in the tree is, and it is
    // then carried over to the check items that refer to the same piece.
    if (check)
        return;
    stlUndo->append(new StlRenameEvent(slice, old, true));
    for (int i = 0; i < exportListView->topLevelItemCount(); ++i) {
        auto* c = static_cast<StlCheckListItem*>(exportListView->topLevelItem(i));
        if (c->sliceItem() == slice)
            c->setText(0, text);
    }
}

void StlImportWizard::saveShape()
{
    StlSliceItem* slice = nullptr;
    if (currentPage() == Adjust)
        slice = currentSlice;
    else if (currentPage() == ConfirmImport && currentCheck)
        slice = currentCheck->sliceItem();
    if (!slice || !slice->data()->shape)
        return;
    finishTimer();
    const StlShape& mesh = *slice->data()->shape;
    // Without a model directory the piece goes beside the model file. A piece named Slice2 becomes
    // Slice2.stl there.
    const QString dir = m_modelDir.isEmpty() ? QFileInfo(modelName).absolutePath() : m_modelDir;
    const QString path = QDir(dir).filePath(mesh.name + QStringLiteral(".stl"));
    if (!mesh.saveBinary(path, nullptr))
        QelMessageBox::critical(this, tr("Save Failure"),
                                tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)), tr("dismiss"));
}

// ---- slicing ----

void StlImportWizard::setSpinTilt(StlSliceItem* item, double spin, double tilt)
{
    item->data()->spin = spin;
    item->data()->tilt = tilt;
}

// Sets an angle, in degrees as the slider shows it, on the current piece. The record holds the
// opposite sign: 30 on the slider is stored as -30. Values beyond the slider's range are clamped
// to its ends first.
void StlImportWizard::absTilt(double v, bool spin)
{
    if (!currentSlice)
        return;
    const QSlider* s = spin ? spinSlider : tiltSlider;
    v = std::clamp(v, double(s->minimum()), double(s->maximum()));
    (spin ? currentSlice->data()->spin : currentSlice->data()->tilt) = -v;
    updateTilt();
}

void StlImportWizard::relTilt(double d, bool spin)
{
    if (!currentSlice)
        return;
    // The record holds the negated angle, so subtracting it adds d to the shown one. With 10
    // shown, -10 is stored; d = 5 gives absTilt(15), which stores -15.
    absTilt(d - (spin ? currentSlice->data()->spin : currentSlice->data()->tilt), spin);
}

void StlImportWizard::updateTilt()
{
    if (!currentSlice)
        return;
    const double s = currentSlice->data()->spin, t = currentSlice->data()->tilt;
    {
        // setValue would otherwise report the rounded angle as if the user had moved the slider. A
        // spin stored as -12.4 puts the slider at 12, and taking that back would lose the
        // fraction.
        const QSignalBlocker a(spinSlider), b(tiltSlider);
        adjustView->setSpinAngle(s);
        spinSlider->setValue(int(std::round(-s)));
        spinLineEdit->setText(QString::number(-s, 'f', 2));
        adjustView->setTiltAngle(t);
        tiltSlider->setValue(int(std::round(-t)));
        tiltLineEdit->setText(QString::number(t, 'f', 2));
    }
    // With the rotary tool on, the controller's z range is that of the reference cylinder, set in
    // rotaryToggled, and must not be replaced by the mesh's.
    if (rotaryToolButton->isChecked()) {
        stlViewAreaAdjust->updateView();
        return;
    }
    const StlShape* mesh = currentSlice->data()->shape;
    // int() cuts off the fraction, so angles of less than one degree either way count as flat and
    // the mesh's own corners give the range. takeSlice makes the same test; the two must agree, or
    // the cut would use a range measured for another position.
    if (int(s) == 0 && int(t) == 0) {
        tiltTimer.stop();
        const double oldFront = sliceController->maxZ;
        sliceController->minZ = mesh ? mesh->minCorner.z : 0;
        sliceController->maxZ = mesh ? mesh->maxCorner.z : 0;
        // The plane keeps its distance from the front, not its height, which is why the old maxZ
        // is read before it is overwritten. With an old front of 10, a plane at 8 and a new front
        // of 12, the plane goes to 10.
        sliceController->updatePlane(sliceController->maxZ - oldFront + sliceController->planeZ,
                                     SliceController::External);
    } else {
        // Measuring the turned mesh visits every corner, so it waits 16 ms. Starting a running
        // timer restarts it, and a quick drag of the slider ends in one measurement instead of one
        // per step.
        tiltTimer.start(16);
    }
}

// The turn for slicing: the spin about the y axis, combined with the tilt about an axis that
// follows the spin. At spin 0 that axis is x, (1, 0, 0); at 90 degrees it is z, (0, 0, 1).
// currentSlice must be set. tiltCalcTimeout and takeSlice both use this matrix, so that the range
// shown is the range cut.
TransformMatrix StlImportWizard::sliceMatrix() const
{
    const double s = currentSlice->data()->spin * Pi / 180, t = currentSlice->data()->tilt * Pi / 180;
    TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, s, 0);
    m *= TransformMatrix(t, std::cos(s), 0, std::sin(s));
    return m;
}

namespace {

// The z range of a mesh's corners moved by `offset` and turned by m, and
// the largest distance of them from the y axis, without copying the mesh.
struct TurnedExtent
{
    double minZ = 0, maxZ = 0, maxRadius = 0;
};

TurnedExtent turnedExtent(const StlShape& mesh, const TransformMatrix& m, const Point3d<double>& offset,
                          double zShift)
{
    TurnedExtent e;
    bool first = true;
    double r2 = 0;
    for (const StlFile::Facet& f : mesh.facets) {
        for (const Point3d<double>* c : {&f.corner1, &f.corner2, &f.corner3}) {
            const Point3d<double> p = m.transform(*c + offset);
            const double z = p.z + zShift;
            // The first corner sets both ends. Starting from the zeros instead, a mesh lying
            // between 5 and 9 would be given a minimum of 0. A mesh without facets leaves all
            // three values at 0.
            e.minZ = first ? z : std::min(e.minZ, z);
            e.maxZ = first ? z : std::max(e.maxZ, z);
            // The y axis is the one the stock turns about, so the distance uses x and the shifted
            // z only. Squares are compared and a single root is taken at the end.
            r2 = std::max(r2, p.x * p.x + z * z);
            first = false;
        }
    }
    e.maxRadius = std::sqrt(r2);
    return e;
}

} // namespace

void StlImportWizard::tiltCalcTimeout()
{
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    const StlShape& mesh = *currentSlice->data()->shape;
    if (rotaryToolButton->isChecked()) {
        // The smallest stock that holds the piece turned as the rotary
        // project will turn it.
        const double s = currentSlice->data()->spin * Pi / 180, t = currentSlice->data()->tilt * Pi / 180;
        TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, -s, 0);
        m *= TransformMatrix(t, 1, 0, 0);
        // The plane's height is added to each z, so moving the plane shifts the piece against the
        // axis and changes the stock it needs.
        const double r = turnedExtent(mesh, m.inverse(), Point3d<double>(0, 0, 0), adjustView->planeZ()).maxRadius;
        const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
        // MAX_CYLINDER_RADIUS is in inches and r in the input units, so r is divided by u before
        // they are compared. With u at 25.4, a radius of 50.8 counts as 2.
        adjustView->setMinDiameter(2 * r, r / u <= StlShape::MAX_CYLINDER_RADIUS);
        stlViewAreaAdjust->updateView();
        return;
    }
    // The piece turned about its centre.
    const Point3d<double> centre = (mesh.minCorner + mesh.maxCorner) * 0.5;
    // The corners are moved so that the centre lies at the origin before the turn; centre.z is
    // added again below, which puts the range back at the height where the piece stands.
    const TurnedExtent e = turnedExtent(mesh, sliceMatrix(), centre * -1.0, 0);
    const double oldFront = sliceController->maxZ;
    sliceController->minZ = e.minZ + centre.z;
    sliceController->maxZ = e.maxZ + centre.z;
    sliceController->updatePlane(sliceController->maxZ + sliceController->planeZ - oldFront,
                                 SliceController::External);
}

// Does a waiting measurement at once. It comes before whatever reads the controller's range, such
// as a cut, and before currentSlice changes, since the measurement always works on the current
// piece.
void StlImportWizard::finishTimer()
{
    if (tiltTimer.isActive()) {
        tiltTimer.stop();
        tiltCalcTimeout();
    }
}

void StlImportWizard::planeChanged(double z, double front, double back)
{
    adjustView->setPlaneZ(z);
    adjustView->setFrontDistance(front);
    adjustView->setBackDistance(back);
    stlViewAreaAdjust->updateView();
    if (viewAreaConfirm->view())
        viewAreaConfirm->updateView();
    showSize();
    // The smallest diameter depends on the plane's height, so it is measured again. For slicing,
    // the range depends on the angles alone and a moved plane needs no new measurement.
    if (rotaryToolButton->isChecked())
        tiltTimer.start(16);
}

void StlImportWizard::takeSlice()
{
    finishTimer();
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    StlSliceData* d = currentSlice->data();
    if (rotaryToolButton->isChecked()) {
        const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
        StlShape copy = *d->shape;
        // The rotary project is made from a copy: the tree and the history stay as they are,
        // whether the project is made, refused by a question or cancelled.
        copy.centerObject();
        BoxQuestions questions(this);
        if (!rotary::prepare(copy, u, sliceController->planeZ, d->tilt, d->spin, &questions))
            return;
        RotaryRaster raster;
        if (!runWithProgress(this, tr("Creating Rotary Project"), "Stl Rotary",
                             [&](ProgressReporter* p) { raster = rotary::raster(copy, u, p, nullptr); }))
            return;
        // An empty grid, or a smallest depth above the largest, means the raster found no surface,
        // and no board is made of it.
        if (raster.grid.empty() || raster.minDepth > raster.maxDepth)
            return;
        std::unique_ptr<Board> board = rotary::makeBoard(raster, copy.name);
        if (rotaryBoardReady)
            rotaryBoardReady(std::move(board));
        return;
    }
    // Read before setSection(false) below, because the choice decides how the two halves are put
    // in the tree.
    const bool section = sliceController->sectionMode;
    const bool tilted = int(d->spin) != 0 || int(d->tilt) != 0;
    const int type = d->type;
    StlShape work = *d->shape;
    double z = sliceController->planeZ;
    TransformMatrix inv;
    sliceController->setSection(false);
    if (tilted) {
        const TransformMatrix m = sliceMatrix();
        inv = m.inverse();
        work.transform(m);
        // The turned copy need not stand at the height the controller measured, so the plane is
        // carried over by its distance from the front. With the controller's front at 10, its
        // plane at 7 and the copy's top at 4, the cut is made at 1.
        z = work.maxCorner.z - (sliceController->maxZ - z);
    }
    // A plane closer than 0.001 to the top or bottom would split off next to nothing, and the
    // piece is left alone. For a piece lying from 0 to 5, 4.9995 is refused and 4.99 is cut. A
    // Working piece passes, because its last thin remainder is dealt with further down.
    if (type != StlSliceData::Working && !(z >= work.minCorner.z + 0.001 && z <= work.maxCorner.z - 0.001))
        return;
    // The cut faces carry tag 1, so that joining pieces again drops them.
    // A big mesh takes a while: the cut runs on a worker, with Cancel.
    StlShape front, back;
    int openCuts = 0;
    const bool finished = runWithProgress(this, tr("Slicing STL Model"), "Stl Slice", [&](ProgressReporter* p) {
        // Each cut counts its facets twice: once cutting, once capping.
        p->setTotal(int(std::min<qsizetype>(4 * work.facets.size(), std::numeric_limits<int>::max())));
        // Both cuts run along the same outline, so counting the open places in the first is enough
        // for the message.
        front = work.slice(z, StlShape::Above, true, 1, p, &openCuts);
        if (!p->wasCancelled())
            back = work.slice(StlShape::Below, z, true, 1, p);
    });
    // Nothing in the tree or the history has changed up to here, so a cancelled cut needs no
    // undoing.
    if (!finished)
        return;
    // A plane whose height is the piece's top or bottom in single precision
    // leaves one side enclosing nothing: refused by name, as the tool
    // refuses it, and the piece stays whole.
    if (holdsNothing(back) || holdsNothing(front)) {
        // The height z divides the piece into slabs counted from the bottom: 0 is the back, below
        // the plane, and 1 the front, above it.
        const QString why = emptySlabReason({z}, holdsNothing(back) ? 0 : 1, work);
        QelMessageBox::warning(this, tr("Nothing to Cut"),
                               tr("%1 is not cut there: %2.").arg(d->shape->name, why), tr("OK"));
        return;
    }
    if (openCuts > 0)
        QelMessageBox::warning(this, tr("Cut Not Closed"),
                               tr("The model has a hole where it was cut: the outline of the cut does not close "
                                  "there, and both pieces are left open along it."),
                               tr("OK"));
    hasSlices = true;
    // The back returns to the piece's own position so that further cuts start from there. In
    // section mode the front does too; a slice instead stays turned, so that its cut face lies
    // level, square to z.
    if (tilted) {
        back.transform(inv);
        if (section)
            front.transform(inv);
    }
    StlSliceItem* cut = currentSlice;
    if (section) {
        // Two sections replace a Working piece beside it, under the same parent. Any other piece
        // stays as the parent of its two sections and becomes Split, without a shape of its own.
        StlSliceItem* parent = type == StlSliceData::Working ? asSlice(cut->parent()) : cut;
        if (!parent)
            return;
        StlSliceItem* f = createSliceItem(parent, &front, StlSliceData::Section, false);
        StlSliceItem* b = createSliceItem(parent, &back, StlSliceData::Section, false);
        if (tilted) {
            // Both sections keep the angles of the cut, so that the plane stands the same way when
            // one of them is cut next.
            setSpinTilt(f, d->spin, d->tilt);
            setSpinTilt(b, d->spin, d->tilt);
        }
        // Of the events one action adds, only the last is passed true, which marks where the
        // action ends in the history. Here two creations come first, both with false. An event
        // added to a cut must keep to this.
        if (type == StlSliceData::Working)
            removeSliceItem(cut, true);
        else
            modifySliceItem(cut, nullptr, StlSliceData::Split, true);
        currentSlice = f;
        stlDragListView->setCurrentItem(f);
    } else {
        StlSliceItem* container = nullptr;
        StlSliceItem* parent = asSlice(cut->parent());
        // A piece already below a parent, unless it is a Section, shrinks in place to its back and
        // the new slice joins it. Otherwise the piece becomes Split and gets a Working child.
        // Cutting Section1 gives Working and Slice1 below it; cutting Working then gives Slice2
        // beside them.
        if (parent && type != StlSliceData::Section) {
            back.name = d->shape->name;
            // A remainder no higher than 0.001 is not kept: the piece is removed, and the empty
            // currentSlice makes the new slice the current one below.
            if (back.maxCorner.z - back.minCorner.z > 0.001) {
                modifySliceItem(cut, &back, type, false);
            } else {
                removeSliceItem(cut, false);
                currentSlice = nullptr;
            }
            container = parent;
        } else {
            StlSliceItem* w = createSliceItem(cut, &back, StlSliceData::Working, false);
            if (tilted)
                setSpinTilt(w, d->spin, d->tilt);
            modifySliceItem(cut, nullptr, StlSliceData::Split, false);
            container = cut;
            currentSlice = w;
            stlDragListView->setCurrentItem(w);
        }
        StlSliceItem* slice = createSliceItem(container, &front, StlSliceData::Slice, true);
        container->setExpanded(true);
        if (!currentSlice) {
            currentSlice = slice;
            stlDragListView->setCurrentItem(slice);
        }
    }
    setupStl(false);
}

StlSliceItem* StlImportWizard::createSliceItem(StlSliceItem* parent, const StlShape* mesh, int type, bool last)
{
    QString name;
    if (type == StlSliceData::Working)
        name = QStringLiteral("Working");
    else if (type == StlSliceData::Slice)
        name = QStringLiteral("Slice%1").arg(nextSliceNumber++);
    else if (type == StlSliceData::Section)
        name = QStringLiteral("Section%1").arg(nextSectionNumber++);
    else
        qWarning("createSliceItem: unknown type!");
    // The name is put on a copy, so the mesh and its item carry the same name while the caller's
    // mesh keeps its own.
    StlShape copy = mesh ? *mesh : StlShape();
    copy.name = name;
    // Read before the new item exists. It gives the item its place at the end of the parent's
    // children and tells the event where that place is.
    StlSliceItem* after = parent->getLastChild();
    auto* item = new StlSliceItem(parent, &copy, StlSliceData::Type(type), after);
    item->setName(name);
    thumbnail(item);
    stlUndo->append(new StlCreateEvent(item, parent, after, last));
    return item;
}

// The event is given the item with its parent and previous sibling, which together are its place
// in the tree. The item is not deleted here, as an undo needs it again.
void StlImportWizard::removeSliceItem(StlSliceItem* item, bool last)
{
    stlUndo->append(new StlDeleteEvent(item, item->parent(), item->getPrevSibling(), last));
}

void StlImportWizard::modifySliceItem(StlSliceItem* item, const StlShape* mesh, int type, bool last)
{
    // The new record starts as a copy, so that spin, tilt and name carry over, and only type and
    // shape change. The old record is handed to the event, which an undo needs to restore it; it
    // must not be deleted here.
    auto* data = new StlSliceData(*item->data());
    data->type = StlSliceData::Type(type);
    data->setShape(mesh);
    StlSliceData* old = item->swapData(data);
    // Asked for after the swap, because thumbnail reads the shape and serial from the record the
    // item holds now.
    if (type != StlSliceData::Split)
        thumbnail(item);
    item->setExpanded(true);
    item->setDragAllowed(type != StlSliceData::Split);
    item->setDropAllowed(type != StlSliceData::Split);
    item->showRecord();
    stlUndo->append(new StlModifyEvent(item, old, last));
}

bool StlImportWizard::acceptDrop(StlSliceItem* target, StlSliceItem* dropped)
{
    finishTimer();
    // Split pieces have no shape and cannot be joined, nor can a piece be joined to itself. False
    // means that nothing was changed.
    if (!target || !dropped || target == dropped || !target->data()->shape || !dropped->data()->shape)
        return false;
    StlShape copy = *dropped->data()->shape;
    // Each shape's matrix tells how it was turned since it was made. The inverse of the dropped
    // one's leads back to the common position, and the target's then leads to where the target
    // stands. When both were turned alike, m is the identity.
    TransformMatrix m = target->data()->shape->matrix;
    m *= copy.matrix.inverse();
    copy.transform(m);
    // The 1 is the tag takeSlice gives to cut faces, so the faces where the pieces meet are not
    // left inside the joined one.
    StlShape joined = StlShape::combine(*target->data()->shape, copy, 1);
    joined.name = target->data()->shape->name;
    currentSlice = target;
    modifySliceItem(target, &joined, target->data()->type, false);
    target->setName(target->data()->name);
    removeSliceItem(dropped, true);
    showSlice(target);
    return true;
}

void StlImportWizard::showSlice(QTreeWidgetItem* item)
{
    finishTimer();
    if (currentPage() == ConfirmImport) {
        if (!item || item->type() != StlCheckListItem::ItemType)
            return;
        currentCheck = static_cast<StlCheckListItem*>(item);
        currentSlice = currentCheck->sliceItem();
        setupStl(true);
        return;
    }
    if (StlSliceItem* s = asSlice(item)) {
        currentSlice = s;
        setupStl(true);
        sliceController->setDefault();
    }
}

void StlImportWizard::undoSlice()
{
    stlUndo->undo();
    // The undo may have taken the current item out of the tree, so the selection goes back to the
    // root, which is looked up afresh. redoSlice does the same.
    currentSlice = asSlice(stlDragListView->topLevelItem(0));
    refreshThumbnails();
    setupStl(false);
}

void StlImportWizard::redoSlice()
{
    stlUndo->redo();
    currentSlice = asSlice(stlDragListView->topLevelItem(0));
    refreshThumbnails();
    setupStl(false);
}

void StlImportWizard::rotaryToggled()
{
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    const bool on = rotaryToolButton->isChecked();
    const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
    StlShape* mesh = currentSlice->data()->shape;
    const double oldFront = sliceController->maxZ;
    // The largest radius is a number of inches; u turns it into the input units the view and the
    // controller work in.
    adjustView->setRefCylinderRadius(StlShape::MAX_CYLINDER_RADIUS * u);
    adjustView->setRefCylinderVisible(on);
    if (on) {
        // The mesh in the tree is itself centred while the tool is on, so its state is kept here
        // and put back when the tool goes off.
        rotarySavedShape = std::make_unique<StlShape>(*mesh);
        mesh->centerObject();
        adjustView->setRefAxisVisible(false);
        adjustView->setRefPlaneVisible(false);
        adjustView->setUndercutVisible(false);
        adjustView->setPlaneVisible(false);
        adjustView->setPositionVisible(false);
        adjustView->setMinDiameterVisible(true);
        // click() rather than setChecked(), so that whatever listens for the user's click on the
        // button runs too.
        if (!sectionRadioButton->isChecked())
            sectionRadioButton->click();
        sectionFrame->setEnabled(false);
        visibilityFrame->setEnabled(false);
        sliceController->maxZ = StlShape::MAX_CYLINDER_RADIUS * u;
        sliceController->minZ = -StlShape::MAX_CYLINDER_RADIUS * u;
        stlViewAreaAdjust->resetView();
        // The page buttons are hidden as long as the tool is on, while the tree holds the centred
        // mesh; switching it off restores the mesh and shows them again.
        backPageButton->hide();
        nextButton->hide();
        sliceSlider->setValue((sliceSlider->minimum() + sliceSlider->maximum()) / 2);
        cancelButton->setText(tr("Done"));
        sliceToolButton->setToolTip(tr("Create Rotary Project"));
        tiltTimer.start(16);
    } else {
        // The mesh is put back before its corners are read for the range below; in the other order
        // the controller would get the range of the centred mesh.
        if (rotarySavedShape)
            *mesh = *rotarySavedShape;
        rotarySavedShape.reset();
        adjustView->setRefAxisVisible(showAxesCheckBox->isChecked());
        adjustView->setRefPlaneVisible(showBaseCheckBox->isChecked());
        adjustView->setUndercutVisible(showUndercutComboBox->currentText() != QLatin1String("Off"));
        adjustView->setPlaneVisible(showPlaneCheckBox->isChecked());
        adjustView->setPositionVisible(showPlaneCheckBox->isChecked());
        adjustView->setMinDiameterVisible(false);
        sliceController->minZ = mesh->minCorner.z;
        sliceController->maxZ = mesh->maxCorner.z;
        sectionFrame->setEnabled(true);
        visibilityFrame->setEnabled(true);
        backPageButton->show();
        nextButton->show();
        cancelButton->setText(tr("&Cancel"));
        sliceToolButton->setToolTip(tr("Slice Model"));
    }
    // Both ways have set a new range by now. The plane keeps its distance from the front, measured
    // from the maxZ read before the change.
    sliceController->updatePlane(sliceController->maxZ + sliceController->planeZ - oldFront,
                                 SliceController::External);
    setupStl(true);
    stlViewAreaAdjust->updateView();
}

} // namespace stl
