/*
 * Holds the program's shared cursors and gives them to views and widgets. The objects are set up
 * at load without touching the toolkit; a real QCursor appears in one when it is first read or
 * when initCursors gives it an image. Either way a single clean-up routine is registered, which
 * drops the real cursors while the application object still exists. Views ask for a cursor by
 * role, while widgets get one set down their tree.
 */
#include "widgets/Cursors.h"
#include "views/area/ViewCursors.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

// The constructor is constexpr and stores just the shape, so no QCursor is made before the
// application object exists. The arrows here that have an entry in the image table stay arrows
// until initCursors runs.
SharedCursor magCursor(Qt::ArrowCursor);
SharedCursor magMinusCursor(Qt::ArrowCursor);
SharedCursor magPlusCursor(Qt::ArrowCursor);
SharedCursor magZoomCursor(Qt::ArrowCursor);
SharedCursor mergeCursor(Qt::ArrowCursor);
SharedCursor badPtrCursor(Qt::ArrowCursor);
SharedCursor dropperCursor(Qt::ArrowCursor);
SharedCursor fDiagCursor(Qt::SizeFDiagCursor);
SharedCursor bDiagCursor(Qt::SizeBDiagCursor);
SharedCursor horCursor(Qt::SizeHorCursor);
SharedCursor verCursor(Qt::SizeVerCursor);
SharedCursor vertexCursor(Qt::PointingHandCursor);
SharedCursor moveCursor(Qt::SizeAllCursor);
SharedCursor attachCursor(Qt::UpArrowCursor);
SharedCursor myArrowCursor(Qt::ArrowCursor);
SharedCursor busyCursor(Qt::WaitCursor);
SharedCursor myForbiddenCursor(Qt::ForbiddenCursor);
SharedCursor crosshairCursor(Qt::ArrowCursor);
SharedCursor crosshair_plusCursor(Qt::ArrowCursor);
SharedCursor crosshair_minusCursor(Qt::ArrowCursor);
SharedCursor magicwandCursor(Qt::ArrowCursor);
SharedCursor magicwand_plusCursor(Qt::ArrowCursor);
SharedCursor magicwand_minusCursor(Qt::ArrowCursor);
SharedCursor filltoolCursor(Qt::ArrowCursor);
SharedCursor rotateCursor(Qt::ArrowCursor);
SharedCursor panCursor(Qt::ArrowCursor);
SharedCursor smallPanCursor(Qt::ArrowCursor);
SharedCursor queryCursor(Qt::ArrowCursor);
SharedCursor toggleTangentCursor(Qt::ArrowCursor);

namespace {

// Pairs a cursor with its picture; both pointers refer to global data and own nothing.
struct ImageCursor
{
    SharedCursor* cursor;
    const char* const* image;
};

// In the order initCursors sets them.
const ImageCursor kImageCursors[] = {
    {&magCursor, mag_xpm},
    {&magMinusCursor, magminus_xpm},
    {&magPlusCursor, magplus_xpm},
    {&magZoomCursor, magzoom_xpm},
    {&mergeCursor, mergeptr_xpm},
    {&badPtrCursor, badptr_xpm},
    {&dropperCursor, dropper_xpm},
    {&attachCursor, uparrowcursor_xpm},
    {&crosshairCursor, crosshair_xpm},
    {&crosshair_plusCursor, crosshair_plus_xpm},
    {&crosshair_minusCursor, crosshair_minus_xpm},
    {&magicwandCursor, magicwandtool_xpm},
    {&magicwand_plusCursor, magicwandtool_plus_xpm},
    {&magicwand_minusCursor, magicwandtool_minus_xpm},
    {&filltoolCursor, filltool_xpm},
    {&rotateCursor, rotate_xpm},
    {&panCursor, pan_tilt_xpm},
    {&smallPanCursor, small_pan_tilt_xpm},
    {&queryCursor, queryselectcursor_xpm},
    {&moveCursor, movecursor_xpm},
    {&toggleTangentCursor, toggletangentcursor_xpm},
};

// A cursor of the image with the hot spot its first line names (-1, -1:
// the centre); a null image leaves the cursor as it was.
void setCursor(SharedCursor& cursor, const char* const* image)
{
    const QPixmap pixmap(image);
    if (pixmap.isNull())
        return;
    // sscanf leaves the values it finds no number for, so a first line of four numbers keeps -1,
    // -1, while "32 32 3 1 5 7" puts the hot spot at (5, 7).
    int v[6] = {0, 0, 0, 0, -1, -1};
    std::sscanf(image[0], "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    cursor.set(QCursor(pixmap, v[4], v[5]));
}

// Lists the cursors without an image too, as reading one of them also creates a QCursor. A cursor
// added above has to be added here, or it would outlive the application object.
SharedCursor* const kAllCursors[] = {
    &magCursor, &magMinusCursor, &magPlusCursor, &magZoomCursor, &mergeCursor, &badPtrCursor,
    &dropperCursor, &fDiagCursor, &bDiagCursor, &horCursor, &verCursor, &vertexCursor,
    &moveCursor, &attachCursor, &myArrowCursor, &busyCursor, &myForbiddenCursor, &crosshairCursor,
    &crosshair_plusCursor, &crosshair_minusCursor, &magicwandCursor, &magicwand_plusCursor,
    &magicwand_minusCursor, &filltoolCursor, &rotateCursor, &panCursor, &smallPanCursor,
    &queryCursor, &toggleTangentCursor,
};

// Cursor objects (and their pictures) must go while the application object
// still exists.
void releaseCursors()
{
    for (SharedCursor* c : kAllCursors)
        c->reset();
}

// One flag serves all the cursors: qAddPostRoutine would otherwise add the routine again for each
// cursor made.
bool g_releaseRegistered = false;

} // namespace

void initCursors()
{
    for (const ImageCursor& c : kImageCursors)
        setCursor(*c.cursor, c.image);
}

static void releaseAtExit()
{
    // Without an application object nothing is registered and the flag stays false, so the next
    // cursor made tries again.
    if (!g_releaseRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(releaseCursors);
        g_releaseRegistered = true;
    }
}

// Creates the cursor on first use and keeps it. The reference returned is good until reset(), so
// copy the cursor to hold it longer.
const QCursor& SharedCursor::cursor() const
{
    if (!m_cursor) {
        m_cursor.emplace(m_shape);
        releaseAtExit();
    }
    return *m_cursor;
}

void SharedCursor::set(const QCursor& c)
{
    m_cursor = c;
    releaseAtExit();
}

void installViewCursors()
{
    // The shared cursors are read at each request, not when the provider is installed, so images
    // set later by initCursors are picked up as well.
    setViewCursorProvider([](ViewCursor role) -> QCursor {
        switch (role) {
        case ViewCursor::Move: return moveCursor;
        case ViewCursor::MagZoom: return magZoomCursor;
        case ViewCursor::Pan: return panCursor;
        case ViewCursor::Rotate: return rotateCursor;
        case ViewCursor::MagPlus: return magPlusCursor;
        case ViewCursor::MagMinus: return magMinusCursor;
        case ViewCursor::Attach: return attachCursor;
        case ViewCursor::Query: return queryCursor;
        case ViewCursor::ToggleTangent: return toggleTangentCursor;
        case ViewCursor::Vertex: return vertexCursor;
        case ViewCursor::Forbidden: return myForbiddenCursor;
        // Arrow leaves the switch for the return below, which also catches a value outside the
        // enumeration.
        case ViewCursor::Arrow: break;
        }
        return myArrowCursor;
    });
}

void setWidgetCursors(QWidget* widget, const QCursor& cursor)
{
    if (!widget)
        return;
    // Set before the children are looked at: a child with no cursor of its own inherits this one
    // and needs no call.
    widget->setCursor(cursor);
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->cursor().shape() == Qt::ArrowCursor)
            setWidgetCursors(w, cursor);
    }
}

void setMainCursors(QMainWindow* window, const QCursor& cursor)
{
    setWidgetCursors(window, cursor);
    // setWidgetCursors copes with a null window itself; this check is for findChildren.
    if (!window)
        return;
    // The walk above passes over a dock that has its own cursor other than the arrow, so the
    // docks, nested ones included, are set directly.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        setWidgetCursors(dock, cursor);
}
