#pragma once
// Walks over the tree of a face's carvings in drawing order: the carvings
// alone (groups are gone through), or every node with each group before
// its members.
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"

#include <QList>

template <typename F> void forLeaves(const QList<CarvingNode*>& nodes, F&& f)
{
    for (CarvingNode* n : nodes) {
        if (n->isCarving())
            f(static_cast<Carving*>(n));
        else
            forLeaves(static_cast<CarvingGroup*>(n)->children(), f);
    }
}

template <typename F> void forNodes(const QList<CarvingNode*>& nodes, F&& f)
{
    for (CarvingNode* n : nodes) {
        f(n);
        if (!n->isCarving())
            forNodes(static_cast<CarvingGroup*>(n)->children(), f);
    }
}
