#pragma once
// One load and one save of the model's stored forms, as the round-trip
// property takes them (tests/common/RoundTrip.h): project files, the vertex
// records of an outline with its constraint list, and surface files. Shared
// by the property tests and the fuzz targets.
#include "foundation/io/Fio.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "relief/surface/Surface.h"
#include "tests/common/RoundTrip.h"

#include <QBuffer>
#include <memory>
#include <vector>

namespace modelrt {

// A project file (".mpc"). The solver's constraints are global: each load
// starts from none.
inline roundtrip::Saved project(const QByteArray& input)
{
    roundtrip::Saved s;
    Constraint::clearAll();
    std::unique_ptr<Board> board = ProjectFile::decode(input, &s.error);
    s.loaded = board != nullptr;
    if (board) {
        QString error;
        s.bytes = ProjectFile::encode(*board, &error);
        if (s.bytes.isEmpty()) {
            s.bytes = QByteArray();
            s.error = error;
        }
    }
    board.reset();
    Constraint::clearAll();
    return s;
}

// The vertex records of one outline carving, each listed vertex in order,
// then the constraint list of those written: what a carving's record holds
// of its outline. Read into a fresh outline carving of a fresh board.
inline bool saveVertices(const Carving& c, Fio& f)
{
    const std::vector<Vertex*> vs(c.vertices().begin(), c.vertices().end());
    if (!f.writeInt(int(vs.size())))
        return false;
    for (Vertex* v : vs)
        if (!v->save(&f))
            return false;
    return Constraint::saveAll(&f, true);
}

// Reads `count` vertex records into an outline carving as the carving's
// reader takes them: a vertex read as a reference is listed nowhere, one of
// another carving is refused; then the outline is brought up to date.
inline bool readVertices(Fio& f, Carving* carving, int count)
{
    bool ok = count >= 0 && f.checkCount(count, 8);
    VertexList anchors;
    for (int i = 0; ok && i < count; ++i) {
        Vertex* v = Vertex::load(&f, carving);
        ok = v != nullptr && v->carving == carving;
        if (!ok || v->inList)
            continue;
        if (v->readAsAnchor)
            anchors.append(v);
        else
            v->insert(-1, false, false, false);
    }
    Vertex::holdUnlistedLinks(&f, carving->vertices() + anchors);
    if (ok)
        carving->updateVertices(false);
    return ok;
}

inline roundtrip::Saved vertices(const QByteArray& input)
{
    roundtrip::Saved s;
    Constraint::clearAll();
    {
        Board board(100, 400, 300, 50, Inches, QStringLiteral("vertices"));
        auto* carving = new Carving(&board, TopFace, Carving::VectorOutline); // the board owns it
        QByteArray in = input;
        {
            QBuffer buffer(&in);
            Fio f(&buffer, Fio::Read);
            int count = 0;
            bool ok = f.readInt(count) && readVertices(f, carving, count);
            ok = ok && Constraint::loadAll(&f) && !f.hasError();
            s.loaded = ok;
            s.error = f.errorText();
        }
        if (s.loaded) {
            QByteArray out("");
            QBuffer buffer(&out);
            Fio f(&buffer, Fio::Write);
            if (saveVertices(*carving, f) && !f.hasError())
                s.bytes = out;
            else
                s.error = f.errorText();
            f.close();
        }
        Constraint::clearAll();
    }
    return s;
}

// A surface file (".mps"): a "QELS" header and one surface record, or the
// older two-line text form (written back as a "QELS" file).
inline roundtrip::Saved surface(const QByteArray& input)
{
    roundtrip::Saved s;
    QelPtr<Surface> surface
        = Surface::loadFileData(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()), true);
    s.loaded = bool(surface);
    if (!surface) {
        s.error = QStringLiteral("not a surface file");
        return s;
    }
    QByteArray out("");
    QBuffer buffer(&out);
    Fio f(&buffer, Fio::Write);
    Fio::Header header(Fio::FileSurface, 1);
    if (header.save(&f) && surface->save(&f, &f) && !f.hasError())
        s.bytes = out;
    else
        s.error = f.errorText();
    f.close();
    return s;
}

} // namespace modelrt
