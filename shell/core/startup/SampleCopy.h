#pragma once
// The sample projects shipped beside the program, copied into the user's
// library folder the first time they are asked for: projects (".mpc",
// ".mpj", ".mpw") and artwork (".bmp") whose whole extension is exactly one
// of these. A sample the user already has is never replaced, and a copy that
// fails leaves nothing behind, so that the next request tries it again.
#include <QString>
#include <QStringList>

struct SampleCopy
{
    QStringList copied; // names copied this time
    QStringList errors; // one "<path>: <reason>" per sample that failed
};

// Copies what `target` lacks from `source`; creates `target` when missing
// (a failure to do so is the one error reported).
SampleCopy copySamples(const QString& source, const QString& target);
