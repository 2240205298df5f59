// links: geometry
// The solver's records: the constraint list (head 0x4A88, count, then each
// constraint with its points and values, shared by tag), which loading
// applies where its points meet it and keeps unapplied where they do not,
// moving none; the variables' own records before it. A list read whole
// saves with every constraint it read; that reads again and saves to the
// same bytes.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    Constraint::clearAll();
    QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Read);
        // Up to three loose variables first, as a carving's vertices come
        // before the list that ties them.
        bool ok = true;
        for (unsigned i = 0; ok && i < (data[0] & 3u); ++i)
            ok = ConsVar::load(&f, nullptr) != nullptr;
        if (ok && Constraint::loadAll(&f)) {
            const qsizetype listed = Constraint::constraints().size();
            auto save = [] {
                QByteArray out("");
                QBuffer b(&out);
                Fio w(&b, Fio::Write);
                const bool saved = Constraint::saveAll(&w, false);
                w.close();
                return saved ? out : QByteArray();
            };
            const QByteArray first = save();
            fuzz::require(!first.isNull(), "a constraint list read saves");
            Constraint::clearAll();
            QByteArray copy = first;
            QBuffer b(&copy);
            Fio again(&b, Fio::Read);
            fuzz::require(Constraint::loadAll(&again), "a saved constraint list reads", again.errorText());
            fuzz::require(Constraint::constraints().size() == listed, "every constraint read is saved");
            fuzz::require(save() == first, "a constraint list comes back as it was saved");
        }
    }
    Constraint::clearAll();
    return 0;
}
