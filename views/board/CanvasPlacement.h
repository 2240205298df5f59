#pragma once
// What lands on a face of the board canvas as one step: drill holes and
// keyholes as the window's dialog chooses them, texts from its text
// dialog, the pattern library's chosen pattern, and what is dropped on the
// canvas (carvings, patterns, pictures, rows of the pattern dock); and the
// window's editors that a double click opens on holes, keyholes and
// generated surfaces.
#include "foundation/messages/Notice.h"

#include <QByteArray>
#include <QList>
#include <memory>

class Carving;
class InputContext;
class Pattern;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QObject;
struct BoardPixel;

class CanvasPlacement
{
public:
    explicit CanvasPlacement(InputContext& in);
    ~CanvasPlacement();

    // A hole or keyhole as the window's dialog chooses, at the pixel: one
    // step; false when cancelled.
    bool placeDrill(const BoardPixel& at);
    bool placeKeyhole(const BoardPixel& at);
    // The text tool's click: the window's text dialog, then one "Add Text"
    // step placing the accepted text centred on the click.
    bool placeText(const BoardPixel& at);
    // The pattern library dock's chosen pattern, placed with a click (the
    // choice is used once).
    bool placeLibraryPattern(const BoardPixel& at);
    // A new pattern carving on the pixel's face (not selected): text
    // centred on the pixel, any other pattern with its corner there.
    Carving* placePattern(const Pattern& pattern, const BoardPixel& at);
    // Places a relief at a point of a face as one step, selected.
    void dropPatternAt(const Pattern& pattern, const BoardPixel& at);

    // A double click's editors of a drill hole and a keyhole.
    void editDrill(Carving* c);
    void editKeyhole(Carving* c);
    // A double click's editor of the selection's generated surfaces: true
    // when the window took it.
    bool editSurface(const QList<Carving*>& sel);

    // Whether a drag's source widget lies inside the pattern library dock.
    static bool fromPatternDock(const QObject* source);
    void dragEnter(QDragEnterEvent* e);
    void dragMove(QDragMoveEvent* e);
    void drop(QDropEvent* e);

private:
    // Rows dragged from the pattern library dock carry its chosen pattern,
    // which becomes the drop pattern.
    bool dockRowsPattern(QDragEnterEvent* e);
    // A dropped payload whose readers met questions (a bit this program
    // does not know) is placed once the drop has ended: the questions are
    // asked first, over the canvas's window, and the payload is read with
    // the answers. A pattern's payload, or else carvings'.
    void dropAfterAsking(const QByteArray& payload, bool pattern, const BoardPixel& at);

    InputContext& in;
    std::unique_ptr<Pattern> m_dropPattern;
    // What the readers of the drag's pattern payload raised as it entered.
    Notices m_dropNotices;
};
