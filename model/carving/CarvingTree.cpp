// The parts of the carving tree that see its leaves as carvings: the
// carving iterator and the vector group's members. The tree itself
// (CarvingNode.cpp) sits below the carving and needs none of this.
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include <QtDebug>
#include <exception>

bool CarvingVectorGroup::addNode(CarvingNode* node, int index, bool undoable)
{
    if (!node || !node->isCarving() || !static_cast<Carving*>(node)->isVectorGroupable())
        return false;
    if (!CarvingGroup::addNode(node, index, undoable))
        return false;
    membersChanged = true;
    if (m_data)
        m_data->membersAdded();
    return true;
}

QList<Carving*> CarvingVectorGroup::init(const QList<CarvingNode*>& nodes)
{
    if (!m_data)
        return {};
    try {
        return m_data->init(this, nodes);
    } catch (const std::exception& e) {
        // A node the group could not take: the whole set is refused, and
        // the program goes on.
        qWarning("%s", e.what());
        QList<Carving*> refused;
        for (CarvingNode* n : nodes)
            if (n && n->isCarving())
                refused.append(static_cast<Carving*>(n));
        return refused;
    }
}

Carving* CarvingIterator::toFirst() { return static_cast<Carving*>(m_it.toFirst()); }
Carving* CarvingIterator::toLast() { return static_cast<Carving*>(m_it.toLast()); }
Carving* CarvingIterator::next() { return static_cast<Carving*>(m_it.next()); }
Carving* CarvingIterator::prev() { return static_cast<Carving*>(m_it.prev()); }
Carving* CarvingIterator::current() const { return static_cast<Carving*>(m_it.current()); }
