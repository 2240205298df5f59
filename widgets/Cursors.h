#pragma once
// The program's mouse cursors: 29 process-wide cursors that the editing
// tools, the pattern editor and several dialogs pick by name. All exist from
// program load with a standard shape; initCursors() gives 21 of them the
// program's own images.
#include <QCursor>
#include <optional>

class QMainWindow;
class QWidget;

// A process-wide cursor. The toolkit's cursor object can only be made once
// the application object exists, so it is made on first use; until
// initCursors() it has its standard shape. Use it wherever a QCursor is
// taken.
class SharedCursor
{
public:
    explicit constexpr SharedCursor(Qt::CursorShape shape) : m_shape(shape) {}
    SharedCursor(const SharedCursor&) = delete;
    SharedCursor& operator=(const SharedCursor&) = delete;

    const QCursor& cursor() const;
    operator const QCursor&() const { return cursor(); }
    Qt::CursorShape shape() const { return cursor().shape(); }

    // The standard shape it has at load.
    Qt::CursorShape loadShape() const { return m_shape; }
    void set(const QCursor& c);
    // Back to the shape at load; the cursor object itself goes.
    void reset() { m_cursor.reset(); }

private:
    Qt::CursorShape m_shape;
    mutable std::optional<QCursor> m_cursor;
};

extern SharedCursor magCursor;
extern SharedCursor magMinusCursor;
extern SharedCursor magPlusCursor;
extern SharedCursor magZoomCursor;
extern SharedCursor mergeCursor;
extern SharedCursor badPtrCursor;
extern SharedCursor dropperCursor;
extern SharedCursor fDiagCursor;
extern SharedCursor bDiagCursor;
extern SharedCursor horCursor;
extern SharedCursor verCursor;
extern SharedCursor vertexCursor;
extern SharedCursor moveCursor;
extern SharedCursor attachCursor;
extern SharedCursor myArrowCursor;
extern SharedCursor busyCursor;
extern SharedCursor myForbiddenCursor;
extern SharedCursor crosshairCursor;
extern SharedCursor crosshair_plusCursor;
extern SharedCursor crosshair_minusCursor;
extern SharedCursor magicwandCursor;
extern SharedCursor magicwand_plusCursor;
extern SharedCursor magicwand_minusCursor;
extern SharedCursor filltoolCursor;
extern SharedCursor rotateCursor;
extern SharedCursor panCursor;
extern SharedCursor smallPanCursor;
extern SharedCursor queryCursor;
extern SharedCursor toggleTangentCursor;

// Sets the 21 image cursors. Needs the application object; the images are
// let go again when it ends.
void initCursors();

// Hands the views (zoom, pan, rotate, move) the program's cursors.
void installViewCursors();

// Sets the cursor on the widget and on every child widget that still shows
// the arrow (and, below those, the same way); a child with any other cursor
// keeps it, and so do its children.
void setWidgetCursors(QWidget* widget, const QCursor& cursor);
// setWidgetCursors on a main window and on each of its dock windows.
void setMainCursors(QMainWindow* window, const QCursor& cursor);

// The XPM images (first line: width, height, colours, characters per
// pixel and, where present, the hot spot).
extern const char* const mag_xpm[];
extern const char* const magminus_xpm[];
extern const char* const magplus_xpm[];
extern const char* const magzoom_xpm[];
extern const char* const mergeptr_xpm[];
extern const char* const badptr_xpm[];
extern const char* const dropper_xpm[];
extern const char* const movecursor_xpm[];
extern const char* const uparrowcursor_xpm[];
extern const char* const crosshair_xpm[];
extern const char* const crosshair_plus_xpm[];
extern const char* const crosshair_minus_xpm[];
extern const char* const magicwandtool_xpm[];
extern const char* const magicwandtool_plus_xpm[];
extern const char* const magicwandtool_minus_xpm[];
extern const char* const filltool_xpm[];
extern const char* const rotate_xpm[];
extern const char* const pan_tilt_xpm[];
extern const char* const small_pan_tilt_xpm[];
extern const char* const queryselectcursor_xpm[];
extern const char* const toggletangentcursor_xpm[];
