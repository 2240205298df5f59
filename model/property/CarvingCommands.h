#pragma once
// What a property edit needs from the window around the board: the dialogs
// and editor panels some commands open, the pattern library some commands
// save into, and the carving list to refresh. The board never opens a window
// itself: it asks through this interface, which the window implements with
// its dialogs and tests implement with scripted answers. Every default
// answers "cancelled" or does nothing, so that a board without a window
// applies the plain property edits and skips the dialog-driven ones.
#include "foundation/math/Dim.h"
#include "foundation/runtime/QelPtr.h"
// Whole, not declared: the default reply below makes and drops a pointer to one.
#include "relief/surface/Surface.h"
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class Carving;
class Pattern;

class CarvingCommands
{
public:
    virtual ~CarvingCommands() = default;

    // The copy-offset dialog: the face's size and units, one rectangle per
    // selected carving. On acceptance fills the displacements of the copies
    // to make (cells) and answers true.
    struct OffsetRequest
    {
        QSize face;
        int upm = 0;
        QList<QRect> objects;
    };
    virtual bool askCopyOffsets(const OffsetRequest& request, std::vector<std::pair<Dim, Dim>>* offsets)
    {
        return false;
    }

    // The surface dialog for a surface kind, started from the selection's
    // common surface; a null answer means cancelled.
    virtual QelPtr<Surface> askSurface(int kind, const Surface& common) { return {}; }

    // The puff dialog, started from the common surface. On acceptance:
    // `none` when the user chose no profile, else `surfaceFor` gives the
    // puff surface of one carving.
    struct PuffAnswer
    {
        bool none = false;
        std::function<QelPtr<Surface>(Carving*)> surfaceFor;
    };
    virtual bool askPuff(const Surface& common, bool metric, PuffAnswer* answer) { return false; }

    // Editor panels that stay open on their carvings: the profile editor of
    // an extrusion, revolution or sweep (by surface kind), and the envelope,
    // pattern trajectory and bicubic patch editors of one carving.
    virtual void openProfileEditor(int kind, const QList<Carving*>& carvings) {}
    virtual void openEnvelopeEditor(Carving* carving) {}
    virtual void openTrajectoryEditor(Carving* carving) {}
    virtual void openBicubicPatchEditor(Carving* carving) {}

    // Lets the user edit the decoration text of a carving in the board's
    // view; false when the board has no view.
    virtual bool editText(Carving* carving) { return false; }

    // Offers a pattern for the pattern library (the save-item dialog, name
    // preset when not null); true when it was saved.
    virtual bool savePattern(const Pattern& pattern, const QString& name) { return false; }
    // Asks for a library category to save into, suggesting `suggestion`;
    // empty when cancelled.
    virtual QString askCategory(const QString& suggestion) { return {}; }
    // Saves a pattern under its name into a category; true when saved.
    virtual bool savePatternTo(const Pattern& pattern, const QString& name, const QString& category)
    {
        return false;
    }
    // The library browsers of "Pattern" items should rescan.
    virtual void rescanPatterns() {}

    // The carving list should show the tree again.
    virtual void refreshCarvingList() {}
};
