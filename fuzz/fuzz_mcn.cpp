// links: model
// The constraint dump file (".mcn"): one constraint-list record and nothing
// after it. A dump that reads is written again with every constraint it
// read (those its points do not meet as well), and that reads back to the
// same number and is written again to the same bytes.
#include "fuzz/FuzzCommon.h"

#include "geometry/solver/Constraint.h"
#include "model/exchange/ConstraintDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    Constraint::clearAll();
    const QByteArray bytes = fuzz::bytes(data, size);
    QString error;
    const int n = ConstraintDump::decode(bytes, &error);
    if (n >= 0) {
        QString again;
        const QByteArray written = ConstraintDump::encode(&again);
        fuzz::require(!written.isEmpty(), "a dump read is written again", again);
        Constraint::clearAll();
        fuzz::require(ConstraintDump::decode(written, &again) == n, "a dump written reads again", again);
        fuzz::require(ConstraintDump::encode(&again) == written, "a dump read again is written the same", again);
    } else {
        fuzz::require(!error.isEmpty(), "a refused dump says why", QString());
    }
    Constraint::clearAll();
    return 0;
}
