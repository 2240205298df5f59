#pragma once
// What the board canvas asks of the window it lives in: the tool chosen,
// the dialogs that make holes, keyholes and texts, the value pop-up, the
// window's part of the context menu and its status bar. The canvas never
// includes the main window; the window implements this.
#include "foundation/math/Dim.h"

#include <QList>
#include <QPoint>
#include <QString>

class Bit;
class Board;
class BoardWin;
class Carving;
class CarvingVectorGroup;
class ConsValue;
class Pattern;
class QImage;
class QMenu;
class SplineData;

// What the canvas asks of the window it lives in.
class CanvasHost
{
public:
    // A new drill hole and a new keyhole as the user chose them, in board
    // units (a depth of 0 drills through; a maximum pass depth of 65535 is
    // none; the slot runs from the placed point to its end).
    struct DrillChoice
    {
        double depth = 0;
        double diameter = 0;
        Bit* bit = nullptr;
        double maxPassDepth = 65535;
    };
    struct KeyholeChoice
    {
        double depth = 0;
        double slotX = 0, slotY = 0;
    };

    virtual ~CanvasHost() = default;
    // The drawing tool chosen in the window (0: the pointer).
    virtual int currentTool() const { return 0; }
    // Chooses a tool (the canvas ends a tool with the pointer, 0).
    virtual void setTool(int) {}
    // Whether finishing a drawing goes back to the pointer tool.
    virtual bool resetToolOn() const { return true; }
    // Whether trimming joins the ends the trim leaves at one place.
    virtual bool autoJoinOn() const { return true; }
    // Asks the user for a hole or keyhole on the board's face, a new one or
    // (`existing`) the one the choice holds; false when cancelled (or when
    // the window has no such dialog).
    virtual bool chooseDrill(const Board*, int, DrillChoice*, bool) { return false; }
    virtual bool chooseKeyhole(const Board*, int, KeyholeChoice*, bool) { return false; }
    // The text tool's dialog, run over `canvas`. New text goes centred on
    // (x, y) of the board's face; with `carving` set the dialog starts from
    // the carving's text (or, with `decoration`, from the text it is
    // decorated with, laid along its outline). True and the accepted text
    // pattern in `out` when the user accepts; false when cancelled (or when
    // the window has no text dialog).
    struct TextAsk
    {
        BoardWin* canvas = nullptr;
        Board* board = nullptr;
        int face = -1;
        double x = 0, y = 0;
        Carving* carving = nullptr;
        bool decoration = false;
    };
    // A picture dropped on the canvas: the window's image import makes a
    // relief of it; true (and the relief in *out) when the user accepted,
    // and the canvas places it where the picture was dropped.
    virtual bool importDroppedImage(const QImage&, Pattern*) { return false; }
    virtual bool askText(const TextAsk&, Pattern*) { return false; }
    // Whether the window's labels action is on.
    virtual bool labelsOn() const { return false; }
    // The value pop-up at the mouse: a length, angle or radius typed in, or
    // (where allowed) the name of a user variable. False when cancelled.
    struct ValueAsk
    {
        QPoint pos;             // global position of the pop-up's bottom left
        double value = 0;       // shown at first
        int precision = 3;
        double min = -999, max = 999;
        bool allowVars = false;
        ConsValue* var = nullptr; // the value variable shown by name
        Dim defaultValue = 0.0;   // a new variable's value
        // Answers.
        bool valid = false;
        double typed = 0;
        ConsValue* chosen = nullptr;
    };
    virtual bool askValue(ValueAsk&) { return false; }
    // The window's part of the context menu: its enabled carving actions.
    virtual void addWindowActions(QMenu*, bool /*twoSided*/) {}
    // The window's commands the context menu offers.
    enum class WindowCommand { Paste, BoardSettings, Save, SaveAs };
    virtual bool windowCommandEnabled(WindowCommand c) const { return c != WindowCommand::Paste; }
    virtual void windowCommand(WindowCommand) {}
    // The window's carving list follows an undo or redo.
    virtual void refreshCarvingList() {}
    // Opens the vector group's edit panel.
    virtual void openVectorGroup(CarvingVectorGroup*) {}
    // Opens the editor of a generated surface of the given kind (the
    // profile editor or the puff dialog) on the carvings, the one edited
    // first (and a rail sweep's rail second); false when the window has
    // none, and the double click then acts as a press.
    virtual bool editSurface(int kind, const QList<Carving*>& carvings)
    {
        (void)kind;
        (void)carvings;
        return false;
    }
    // The window's second (3D) view of the active board, which the look-at
    // tool turns; null when there is none.
    virtual BoardWin* secondView() const { return nullptr; }
    // Whether the pattern library's "Scale to fit board" box is checked:
    // placed patterns then shrink to fit the face.
    virtual bool scaleToFitBoard() const { return false; }
    // The pattern chosen in the pattern library dock: false when there is
    // none; clearSelectedPattern forgets it once it was placed.
    virtual bool selectedPattern(Pattern*) const { return false; }
    virtual void clearSelectedPattern() {}
    virtual void setStatus(const QString& text) = 0;
    virtual void clearStatus() = 0;
    // The text tool's preview outline while its dialog is shown, with the
    // board and face the text goes on; null when there is none.
    virtual const SplineData* textPreview(Board** board, int* face) const
    {
        (void)board;
        (void)face;
        return nullptr;
    }
};
