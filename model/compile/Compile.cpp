// Compiling a board into the machine's cut program, and the checks that run
// around it: thickness, jig, carve depth, conform depth and through-cuts.
// Their warnings become notices on the board, for the caller to show.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/compile/ProgramOutput.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderCaps.h"
#include "model/render/RenderPlan.h"
#include <QCoreApplication>
#include <QtDebug>
#include <cmath>

namespace {

// The node of the board a cut came from, or null.
CarvingNode* sourceNode(Board& board, const void* source)
{
    // compile() passes whatever errorSource() returns, so a null source simply means no carving to
    // name.
    if (!source)
        return nullptr;
    // The address is only compared, not read through, so a source that is no longer on the board
    // gives null. The match relies on the address being that of a CarvingNode, which is the type
    // ProgramOutput::setSource() takes.
    for (int f = 0; f < faceCount; ++f) {
        CarvingNodeIterator it(board.nodes(Face(f)));
        for (CarvingNode* n = it.toFirst(); n; n = it.next())
            if (static_cast<const void*>(n) == source)
                return n;
    }
    return nullptr;
}

// The emitter's error, with the carving whose cut failed and what to change.
QString compileFailure(const QString& error, const CarvingNode* node, Script::Fault fault)
{
    // The emitter's text goes out unchanged when there is no carving to name or no kind of fault
    // to explain. That also means the None case in the switch is not reached.
    if (!node || fault == Script::Fault::None)
        return error;
    const QString who = QCoreApplication::translate("Board", "the carving \"%1\"").arg(node->name());
    QString what;
    switch (fault) {
    case Script::Fault::DepthBelowSurface:
        what = QCoreApplication::translate("Board", "%1 cuts deeper below the surface than a cut program can "
                                                    "hold (255 cells). Make it shallower.");
        break;
    case Script::Fault::SurfaceDepth:
        what = QCoreApplication::translate("Board", "%1 follows the surface where a cut program cannot (0 to 255 "
                                                    "cells below the top). Turn Conform off for it, or make the "
                                                    "relief under it shallower.");
        break;
    case Script::Fault::TooManyPoints:
        what = QCoreApplication::translate("Board", "%1 has more points than one cut can hold. Split it into "
                                                    "smaller carvings.");
        break;
    case Script::Fault::Position:
        what = QCoreApplication::translate("Board", "%1 lies too far from the board for the cut program. Move it "
                                                    "onto the board.");
        break;
    case Script::Fault::OutlineTooLong:
        what = QCoreApplication::translate("Board", "%1 has an outline too long to sample. Remove the stray "
                                                    "points that reach far off the board.");
        break;
    case Script::Fault::None:
        break;
    }
    // The sentence fills its %1 with the quoted name. A carving called Relief 3 gives "Outline too
    // long: the carving "Relief 3" has an outline too long to sample.", followed by the advice.
    return error + QStringLiteral(": ") + what.arg(who);
}

} // namespace

// Runs the renderer with a ProgramOutput as its target, so each cut it makes lands in the emitter,
// then returns the emitter's bytes. On failure the result is empty and the message goes to error,
// which may be null when the caller does not want it.
QByteArray Board::compile(bool multiBit, QString* error)
{
    unsigned author = 0, owner = 0;
    authorId.toUInt(&author);
    ownerId.toUInt(&owner);
    Script emitter(author, owner);
    ProgramOutput output(emitter, *this);
    renderer().compile(output, multiBit);
    QByteArray bytes = emitter.data();
    QString failure = emitter.error();
    // A null string means success. The test is isNull() and not isEmpty(), so an error set to an
    // empty text would still count as a failure.
    if (!failure.isNull()) {
        // The carving whose cut failed is named and selected, for the
        // views to show.
        CarvingNode* culprit = sourceNode(*this, emitter.errorSource());
        // Replaces the bare error before it is logged and handed out, so the log and the caller
        // get the same text.
        failure = compileFailure(failure, culprit, emitter.errorFault());
        if (culprit) {
            // The user's selection is dropped only when there is a culprit to select in its place.
            clearSelected();
            culprit->setSelected(true, false);
        }
        qDebug("Script Error: %s\n", qPrintable(failure));
        if (error)
            *error = failure;
        // A program with an error in it must never reach the card.
        bytes.clear();
    }
    // Runs on success and on failure, after the selection may have changed.
    render();
    return bytes;
}

Notice Board::tooThickNotice()
{
    Notice n;
    n.kind = MessageService::Information;
    n.title = tr("Board Too Thick To Cut");
    n.text = tr("<p>This board is too thick for the machine to cut.  The cutting bit is limited to a one-inch depth.</p>");
    return n;
}

// Returns whether the board is over the limit, and posts the notice at most once per thickness
// unless always is set. The return value does not depend on whether a notice was posted.
bool Board::tooThickToCut(bool always)
{
    // Thickness is held in cells. At 32 cells per inch, 32 cells give 1.0 and pass, while 33 give
    // 1.03 and are too thick; the extra 0.01 leaves room for rounding.
    const float t = float(faceThickness(TopFace)) / unitsPerInch;
    if (!(t > 1.01f)) {
        // Forgetting the last warned thickness lets the same thickness warn again after the board
        // has been thin in between.
        warnedThickness = 0;
        return false;
    }
    if (always || faceThickness(TopFace) != warnedThickness) {
        warnedThickness = faceThickness(TopFace);
        postNotice(tooThickNotice());
    }
    return true;
}

// True when every column has at least n uncut cells (depth 0) within rows r0 up to but not
// including r1. The cells need not be adjacent, and rows outside the face are skipped. A single
// column that falls short fails the whole band.
bool Board::checkJigEdge(Face face, int r0, int r1, int n) const
{
    const int W = faceWidth(TopFace);
    const int H = faceHeight(face);
    for (int i = 0; i < W; ++i) {
        int zeros = 0;
        for (int j = std::max(0, r0); j < std::min(H, r1); ++j)
            if (depthRow(face, j)[i] == 0)
                ++zeros;
        if (zeros < n)
            return false;
    }
    return true;
}

// Returns a set of bits that jigWarning() turns into text: 1 and 2 for the two long edges, 4 for
// cut-throughs near the top edge, 8 for rear carvings near the roller, 16 for cut-outs close to
// the left end. Zero means nothing was found.
int Board::checkJig()
{
    // The checks below read depth rows, so they need the maps to exist.
    if (co2Car || !hasMaps())
        return 0;
    const float res = unitsPerInch;
    const int h = faceHeight(TopFace), w = faceWidth(TopFace);
    // At 32 cells per inch e is 12.5, b is 96 and c is 8: each column needs 8 uncut cells in a
    // band 96 rows deep.
    const float e = 0.5f + 0.375f * res;
    int b = int(std::trunc(3 * res + 0.5));
    // On a narrow board the two bands would overlap, so each gets half the height. At 32 cells per
    // inch this starts below 193 rows; 160 rows give bands of 80.
    if (h < 2 * (3 * res + 0.5))
        b = h / 2;
    const int c = int(std::trunc(0.25 * res + 0.5));
    int flags = 0;
    // The first rows of the top face are paired with the last rows of the back face, and the other
    // way round for bit 2. Either face failing sets the bit.
    if (!checkJigEdge(TopFace, 0, b, c) || !checkJigEdge(BackFace, h - b, h, c))
        flags |= 1;
    if (!checkJigEdge(TopFace, h - b, h, c) || !checkJigEdge(BackFace, 0, b, c))
        flags |= 2;
    // With e at 12.5 this covers rows 0 to 12. A depth below zero counts as a cut-through, and one
    // such cell is enough.
    for (int j = 0; j < h && j < e; ++j) {
        const int16_t* row = depthRow(TopFace, j);
        if (std::any_of(row, row + w, [](int16_t v) { return v < 0; })) {
            flags |= 4;
            break;
        }
    }
    if (!nodes(BackFace).isEmpty()) {
        for (int j = 0; j < h && !(flags & 8); ++j) {
            // Only the last rows of the back count: with 192 rows and e at 12.5, those are rows
            // 180 to 191. Here any depth other than 0 sets the bit, not just a cut-through.
            if (!(j > h - e))
                continue;
            const int16_t* row = depthRow(BackFace, j);
            if (std::any_of(row, row + w, [](int16_t v) { return v != 0; }))
                flags |= 8;
        }
    }
    CarvingIterator it(nodes(TopFace));
    for (Carving* cv = it.toFirst(); cv; cv = it.next()) {
        if (!cv->isCutOut())
            continue;
        Dim x;
        cv->dimensions(&x, nullptr, nullptr, nullptr);
        // The limit is 1.07 inches, or 34.24 cells at 32 per inch. Only cut-outs on the top face
        // are tested, and the first one inside the limit settles it.
        if (x.value() < 1.07 * res) {
            flags |= 16;
            break;
        }
    }
    return flags;
}

QString Board::jigWarning(int flags)
{
    QString text = tr("The carvings in this project are arranged in a way that may\ninterfere with the machine's "
                      "mechanics, requiring a manual or\nautomatic jig.  Specifically:\n\n");
    // Bits 1 and 2 share one line of text, so two bad edges are reported once. With no bits set
    // the heading alone comes back, so test the flags before calling.
    if (flags & 3)
        text += tr("    * Wide cuts across the width of the board may interfere\n       with the compression rollers.\n");
    if (flags & 4)
        text += tr("    * Cut-throughs on the top edge will not be completed in\n       order to avoid interference with "
                   "the aux roller.\n");
    if (flags & 8)
        text += tr("    * Carvings on the rear face will interfere with the aux\n       roller.\n");
    if (flags & 16)
        text += tr("    * Cut-throughs along the far left edge may break cutting\n       bits due to the board leaving "
                   "the aux roller.\n");
    return text;
}

bool Board::checkHiddenCarvings(QStringList& names)
{
    clearSelected();
    // The caller may pass a list that already holds names, so the result compares sizes and does
    // not test for an empty list.
    const qsizetype before = names.size();
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next()) {
            // Zero depth leaves an ordinary carving with nothing to show. Cut-outs and drill holes
            // are exempt, and a carving without a cut is judged by isHidden() alone.
            const bool noDepth = c->cut && c->cut->depth == 0 && !c->isCutOut() && c->type != Carving::DrillHole;
            if (c->isHidden() || noDepth)
                names.append(c->displayName());
        }
    }
    render();
    return names.size() == before;
}

QList<Carving*> Board::carvingsTooDeep() const
{
    QList<Carving*> deep;
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (c->tooDeepToCut())
                deep.append(c);
    }
    return deep;
}

// Selects and names each carving that is too deep, replacing the user's selection. True means
// there were none.
bool Board::validateCarveDepth(QStringList& names)
{
    clearSelected();
    const QList<Carving*> deep = carvingsTooDeep();
    for (Carving* c : deep) {
        c->setSelected(true, false);
        names.append(c->displayName());
    }
    render();
    return deep.isEmpty();
}

bool Board::checkConform(QStringList& names)
{
    clearSelected();
    bool ok = true;
    for (int f = 0; f < faceCount; ++f) {
        CarvingNodeIterator it(nodes(Face(f)));
        for (CarvingNode* n = it.toFirst(); n; n = it.next()) {
            // The verdict comes from the render plan and is not worked out here. A node with no
            // entry in the plan passes.
            const CarvingRenderData* data = renderer().plan().find(n);
            const bool tooDeep = data && data->tooDeep;
            if (tooDeep) {
                n->setSelected(true, false);
                names.append(n->displayName());
                ok = false;
            }
        }
    }
    render();
    return ok;
}

bool Board::validateThruCuts(float depth, const Bit* bit)
{
    // A rotary board passes before the selection is touched.
    if (rotary)
        return true;
    clearSelected();
    // A null bit makes Cut::validateThru() try the cut's own bit before the pattern bit. Passing
    // the pattern bit itself would override the cut's own.
    if (bit == patternBit)
        bit = nullptr;
    bool ok = true;
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next()) {
            if (c->tabProfile > 1 || !c->isCutThru())
                continue;
            Cut* sc = RenderCaps::selected(c);
            // A carving for which RenderCaps selects no cut is passed over, not reported.
            if (sc && !sc->validateThru(depth, bit)) {
                c->setSelected(true, false);
                ok = false;
            }
        }
    }
    render();
    // One notice covers all the failures; the selection made above shows where they are.
    if (!ok) {
        Notice n;
        n.kind = MessageService::Warning;
        n.title = tr("Too Thick for Bit");
        n.text = tr("The board has one or more thru cuts, drill holes or pierced carvings\nthat can not "
                    "be carved at this depth with the selected bit.\nThe problem areas have been "
                    "highlighted.");
        postNotice(n);
    }
    return ok;
}
