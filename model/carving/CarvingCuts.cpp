// A carving's own cuts, made and freed apart from the rest of the carving:
// the carving holds its cuts by pointer only, and the cut, which reads its
// carving, sits above it.
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"

#include <QCoreApplication>

void Carving::giveOwnCut(Dim depth)
{
    if (!cut)
        cut = selectedCut = m_ownCut = new Cut(this, nullptr, depth, 0, 0);
}

void Carving::dropOwnCut() { delete m_ownCut; }

Cut* Carving::newCut() { return new Cut(this, nullptr, 0, 0, 0); }

void Carving::disposeCut(Cut* c)
{
    if (!c || c == cut)
        return;
    if (selectedCut == c)
        selectedCut = cut;
    delete c;
}

bool Carving::tooDeepToCut() const
{
    const Cut* own = selectedCut ? selectedCut : cut;
    if (own && !own->validateMaxDepth())
        return true;
    for (const Vertex* v : m_vertices)
        if (v->type() == Vertex::VSegment && v->cut && !v->cut->validateMaxDepth())
            return true;
    return false;
}

Notice Carving::maxDepthNotice()
{
    Notice n;
    n.kind = MessageService::Information;
    n.title = QCoreApplication::translate("Carving", "Maximum Depth Exceeded");
    n.text = QCoreApplication::translate("Carving", "One or more carvings in this project are too deep to cut.\n"
                                                    "Please check your project before uploading it.");
    return n;
}
