// The order in which a piece's cuts are emitted: rasters, carving vectors,
// drills, cut-outs, edge routs and keyholes; within a type the nearest next
// cut, preferring one that keeps the loaded bit; a cut-out that lies inside
// another is always cut first, while the outer piece still holds it.
#include "machine/program/Script.h"

#include <cstdlib>
#include <list>

namespace {

using Cut = Script::Cut;

long distance(int x1, int y1, int x2, int y2)
{
    return 100L * std::labs(long(x2) - x1) + std::labs(long(y2) - y1);
}

// Cut-outs as a nesting tree: a node is ready while no cut-out lies inside
// it that has not been taken yet.
class OrderCutList
{
public:
    struct Node
    {
        Cut* cut;
        std::vector<Node*> inner;
        std::vector<Node*> outer;
    };

    void insertCut(Cut* cut)
    {
        m_all.push_back(std::make_unique<Node>(Node {cut, {}, {}}));
        Node* n = m_all.back().get();
        m_ready.push_back(n);
        for (auto& o : m_all) {
            Node* other = o.get();
            if (other == n)
                continue;
            if (other->cut->isSurroundedBy(*cut))
                link(n, other);
            else if (cut->isSurroundedBy(*other->cut))
                link(other, n);
        }
    }

    // The ready cut-out whose start is nearest to the previous cut's end;
    // null when none is left.
    Cut* takeClosest(const Cut* previous)
    {
        if (m_all.empty())
            return nullptr;
        int rx = 0, ry = 0;
        if (previous)
            previous->last(&rx, &ry);
        // Strict containment admits no cycle, so some node is always ready;
        // should that ever fail, the oldest node is taken rather than lost.
        Node* best = m_ready.empty() ? m_all.front().get() : nullptr;
        long bestD = 0;
        for (Node* n : m_ready) {
            const long d = distance(rx, ry, n->cut->firstX, n->cut->firstY);
            if (!best || d < bestD) {
                best = n;
                bestD = d;
            }
        }
        Cut* cut = best->cut;
        remove(best);
        return cut;
    }

private:
    void link(Node* outer, Node* inner)
    {
        if (outer->inner.empty())
            m_ready.remove(outer);
        outer->inner.push_back(inner);
        inner->outer.push_back(outer);
    }

    void remove(Node* n)
    {
        for (Node* o : n->outer) {
            std::erase(o->inner, n);
            if (o->inner.empty())
                m_ready.push_back(o);
        }
        for (Node* i : n->inner)
            std::erase(i->outer, n);
        m_ready.remove(n);
        for (auto it = m_all.begin(); it != m_all.end(); ++it) {
            if (it->get() == n) {
                m_all.erase(it);
                break;
            }
        }
    }

    std::list<std::unique_ptr<Node>> m_all;
    std::list<Node*> m_ready;
};

} // namespace

std::vector<Script::Cut*> Script::orderCuts(const std::vector<Cut*>& cuts, bool rotary, int face0Width)
{
    std::vector<Cut*> byType[6];
    OrderCutList cutOuts;
    for (Cut* c : cuts) {
        if (c->type == CuttingVector)
            cutOuts.insertCut(c);
        else if (c->type >= 0 && c->type < 6)
            byType[c->type].push_back(c);
    }

    std::vector<Cut*> out;
    out.reserve(cuts.size());
    const Cut* previous = nullptr;
    for (int type = 0; type < 6; ++type) {
        if (type == CuttingVector) {
            while (Cut* c = cutOuts.takeClosest(previous)) {
                out.push_back(c);
                previous = c;
            }
            continue;
        }
        std::vector<Cut*>& list = byType[type];
        while (!list.empty()) {
            int rx = 0, ry = 0;
            if (rotary) {
                if (previous) {
                    rx = previous->firstX;
                    ry = previous->firstY;
                } else {
                    rx = face0Width;
                }
            } else if (previous) {
                previous->last(&rx, &ry);
            }
            auto point = [&](const Cut* c, int* x, int* y) {
                if (rotary) {
                    c->last(x, y);
                } else {
                    *x = c->firstX;
                    *y = c->firstY;
                }
            };
            size_t choice = 0;
            int cx, cy;
            point(list[0], &cx, &cy);
            long choiceD = distance(rx, ry, cx, cy);
            for (size_t i = 1; i < list.size(); ++i) {
                const Cut* c = list[i];
                point(c, &cx, &cy);
                const long d = distance(rx, ry, cx, cy);
                const bool sameBit = previous && c->bit == previous->bit;
                const bool choiceSame = previous && list[choice]->bit == previous->bit;
                if ((sameBit && !choiceSame) || (d < choiceD && (!previous || sameBit || !choiceSame))) {
                    choice = i;
                    choiceD = d;
                }
            }
            Cut* c = list[choice];
            list.erase(list.begin() + long(choice));
            out.push_back(c);
            previous = c;
        }
    }
    return out;
}
