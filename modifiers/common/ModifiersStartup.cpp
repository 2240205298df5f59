#include "modifiers/common/ModifiersStartup.h"

#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/render/BoardRenderer.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/common/ModifierError.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/vectorgroup/VectorGroupData.h"

#include <QCoreApplication>
#include <QtDebug>

namespace {

// Geometry a modifier cannot use costs the carving its relief, not the
// program: the text goes to the log as it stands.
template <typename F>
auto guarded(F step) -> decltype(step())
{
    try {
        return step();
    } catch (const ModifierError& e) {
        qWarning("%s", qPrintable(e.text()));
        return decltype(step())();
    }
}

} // namespace

void initModifiers()
{
    static const bool done = [] {
        CenterlinePointPath::install();
        VectorGroupRegions::factory() = [] { return new VectorGroupData; };

        Carving::ModifierRecords& records = Carving::modifierRecords();
        records.saveEnvelope = [](Fio* f, const Envelope* e) { return e->save(f); };
        records.loadEnvelope = [](Fio* f, Carving* c) { return Envelope::load(f, c); };
        records.saveTrajectory = [](Fio* f, const PatternTrajectory* t) { return t->save(f); };
        records.loadTrajectory = [](Fio* f, Carving* c) { return PatternTrajectory::load(f, c); };
        records.destroyEnvelope = [](void* e) { delete static_cast<Envelope*>(e); };
        records.destroyTrajectory = [](void* t) { delete static_cast<PatternTrajectory*>(t); };

        Carving::ModifierSteps& steps = Carving::modifierSteps();
        steps.envelopePattern = [](Envelope* e) { return guarded([e] { return e->pattern(); }); };
        steps.envelopeStale = [](Envelope* e) { e->setStale(); };
        steps.trajectoryStale = [](PatternTrajectory* t) { t->stale = true; };
        steps.renewTrajectory = [](PatternTrajectory* t) {
            if (!t->needsRenewal())
                return;
            guarded([t] {
                t->renew();
                return 0;
            });
            // Copies the trajectory refused to place are the user's to hear
            // of, once per renewal, when the render is done.
            Board* b = t->owner ? t->owner->board() : nullptr;
            if (b && !t->warning().isEmpty()) {
                Notice n;
                n.kind = MessageService::Warning;
                n.title = QCoreApplication::translate("PatternTrajectory", "Pattern Trajectory");
                n.text = t->warning();
                b->postNotice(n);
            }
        };
        steps.trajectoryPattern = [](PatternTrajectory* t, int* x, int* y) {
            Pattern p = guarded([t] { return t->getPattern(); });
            *x = t->originX;
            *y = t->originY;
            return p;
        };
        // A render of a trajectory's editing board that shows it as drawn
        // finds bundles whose carvings changed.
        BoardRenderer::editorBoardCheck() = [](Board& b, Face face) {
            if (PatternTrajectory* t = PatternTrajectory::ofBoard(&b))
                t->checkBundles(face);
        };
        return true;
    }();
    (void)done;
}
