// links: shellcore
// The open routine of every road into the program: a file is recognised by
// its content (project, artwork, relief pattern, raw pattern stream by its
// exact suffix, collection) and anything else fails with the path and a
// reason. The input is tried under a project's name and under a raw
// pattern's, so that every branch is reached.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "bits/StandardBits.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "shell/core/project/ProjectOpen.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool ready = (initStandardBits(), true);
    (void)ready;
    static QTemporaryDir dir;
    const QByteArray bytes = fuzz::bytes(data, size);
    fuzz::BitGuard bits;
    for (const char* name : {"in.mpc", "in.ptr"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return 0;
        }
        Constraint::clearAll();
        ProjectOpen::Result r = ProjectOpen::open(path);
        switch (r.kind) {
        case ProjectOpen::Kind::Failed:
            fuzz::require(r.error.startsWith(path + QStringLiteral(": ")) && r.error.size() > path.size() + 2,
                          "a refused file is named with a reason", r.error);
            fuzz::require(!r.board && !r.pattern, "a refused file yields nothing", r.error);
            break;
        case ProjectOpen::Kind::Project:
            fuzz::require(r.board != nullptr, "a project comes with its board", QString());
            ProjectOpen::duplicateVertexReport(*r.board);
            break;
        case ProjectOpen::Kind::ReliefPattern:
        case ProjectOpen::Kind::RawPattern:
            fuzz::require(r.pattern != nullptr, "a pattern comes with its relief", QString());
            break;
        default:
            break;
        }
        Constraint::clearAll();
    }
    return 0;
}
