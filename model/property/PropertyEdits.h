#pragma once
// Property edits and readback of a board's selection, and the commands that
// turn carved results into patterns and outlines.
#include "relief/paths/Path.h"
#include "relief/pattern/Pattern.h"
#include <QList>

class Board;
class Carving;
class CarvingCommands;
class DocumentController;
struct CarvingInfo;

// A board of an editor (profile, envelope or trajectory): several commands
// do not apply to it.
bool isEditorBoard(const Board& board);

// Applies a property record to the selection in one go: true when
// everything asked succeeded; on failure every change with an undo event is
// taken back. Dialogs and editor panels are reached through `commands`
// (null: none, as if cancelled). Does not render.
bool setCarvingInfo(Board& board, const CarvingInfo& info, CarvingCommands* commands = nullptr);
// Fills a fresh record from the selection: what it allows, what it shares.
// Changes no value (cached outlines may be rebuilt).
void updateCarvingInfo(Board& board, CarvingInfo* info);

// The record applied through the document as the one undo step "Edit
// Carving". When it fails, the board and the undo stack are left as they
// were, without an empty step (unless the stack was at its limit of steps:
// then its oldest step has fallen off, as with any edit).
bool sendCarvingInfo(DocumentController& doc, const CarvingInfo& info, CarvingCommands* commands = nullptr);
// The document's selection read back (every flag off without a board).
CarvingInfo carvingInfo(const DocumentController& doc);

// Renders the first selected group alone and offers the result as a new
// pattern; answers the pattern made (empty when none).
Pattern makePatternFromGroup(Board& board, CarvingCommands* commands);
// The traced outline of the area the carvings carve on their face (face
// cells); the board is left as it was.
PathList vectorize(Board& board, const QList<Carving*>& carvings);
// Saves every distinct visible relief pattern into a library category the
// user names; false when none was named.
bool extractPatterns(Board& board, CarvingCommands* commands);
