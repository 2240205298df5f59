// The text commands of the canvas: the window's text dialog over a text
// carving or one decorated with text, and Edit Text over the selection.
#include "views/board/CanvasCommands.h"

#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "relief/pattern/Pattern.h"
#include "views/board/BoardCanvas.h"
#include "views/board/CanvasHost.h"
#include "views/board/CanvasText.h"

#include <vector>

bool CanvasCommands::askTextFor(Carving* c, Pattern* made)
{
    CanvasHost* h = m_w->host();
    if (!h || !c || !made || !c->board())
        return false;
    const bool text = isTextCarving(c);
    if (!text && !c->canDecorate() && !c->decorated)
        return false;
    CanvasHost::TextAsk ask;
    ask.canvas = m_w->boardWin();
    ask.board = c->board();
    ask.face = int(c->face());
    ask.carving = c;
    ask.decoration = !text;
    // While the dialog runs, its preview stands in for the carving: the
    // carving is hidden and deselected, outside the undo stack, and put
    // back as it was afterwards.
    const bool wasHidden = c->isHidden(), wasSelected = c->isSelected();
    if (text)
        c->hide(true, false);
    c->setSelected(false, false);
    c->setDirty();
    refresh(false);
    const bool accepted = h->askText(ask, made) && made->data && made->data->isText();
    c->hide(wasHidden, false);
    c->setSelected(wasSelected, false);
    c->setDirty();
    refresh(false);
    return accepted;
}

bool CanvasCommands::editTexts(const QList<CarvingNode*>& nodes, const QString& name)
{
    struct Edit
    {
        Carving* carving;
        Pattern made;
    };
    std::vector<Edit> edits;
    for (CarvingNode* n : nodes) {
        if (!n->isCarving())
            continue;
        auto* c = static_cast<Carving*>(n);
        Pattern made;
        if (askTextFor(c, &made))
            edits.push_back({c, made});
    }
    if (edits.empty())
        return false;
    return command(name, [&] {
        bool ok = true;
        for (const Edit& e : edits)
            ok = applyText(e.carving, e.made) && ok;
        return ok;
    }, false);
}
