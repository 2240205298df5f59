// links: model
// Project records read and written in memory: the stored sample project and
// a board of many outlined carvings (each with its points, cut and tied
// copies), the board, carving and vertex readers and writers at work rather
// than the pattern codec. Beside them, a plain copy of the same bytes as the
// yardstick: the figures are the read's and the write's time over it.
#include "bench/BenchMain.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A 24 x 12 in board at 32 cells per inch (small maps, so that the records
// dominate) with 300 closed outlines of eight points, every tenth with a
// mirrored copy.
std::unique_ptr<Board> outlinesBoard()
{
    auto b = std::make_unique<Board>(32, 24 * 32, 12 * 32, 32, Inches, QStringLiteral("outlines"));
    b->authorId = b->ownerId = Base32(QStringLiteral("AUTHER"));
    b->boardId = Base32(QStringLiteral("BENCH"));
    for (int i = 0; i < 300; ++i) {
        auto* c = new Carving(b.get(), TopFace, Carving::VectorOutline);
        const double x = 10 + (i % 30) * 24, y = 10 + (i / 30) * 36;
        const double dx[] = {0, 8, 16, 20, 16, 8, 0, -4};
        const double dy[] = {0, -4, 0, 10, 20, 24, 20, 10};
        for (int k = 0; k < 8; ++k)
            c->addVertex(Dim(x + dx[k]), Dim(y + dy[k]), Vertex::VDimension, Vertex::FLine, Vertex::ICorner,
                nullptr);
        c->setAutoClose(true);
        if (i % 10 == 0)
            new Carving(c, MirrorH, D<Dim>());
    }
    return b;
}

const QByteArray& project(int which)
{
    static QByteArray bytes[2];
    if (bytes[which].isEmpty()) {
        initModel();
        QString error;
        if (which == 0) {
            QFile f(QStringLiteral(QEL_SOURCE_DIR "/tests/data/project/sample.mpc"));
            if (f.open(QIODevice::ReadOnly))
                bytes[0] = f.readAll();
        } else {
            bytes[1] = ProjectFile::encode(*outlinesBoard(), &error);
        }
        if (bytes[which].isEmpty())
            std::fprintf(stderr, "bench_projects: no project %d: %s\n", which, qPrintable(error));
    }
    return bytes[which];
}

const char* label(int which) { return which == 0 ? "sample project" : "300 outlines"; }

void BM_CopyBytes(benchmark::State& state)
{
    const QByteArray& in = project(int(state.range(0)));
    QByteArray out(in.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(out.data(), in.constData(), size_t(in.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_CopyBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ProjectRead(benchmark::State& state)
{
    const QByteArray& in = project(int(state.range(0)));
    for (auto _ : state) {
        QString error;
        std::unique_ptr<Board> b = ProjectFile::decode(in, &error);
        if (!b)
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(b.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_ProjectRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ProjectWrite(benchmark::State& state)
{
    const QByteArray& in = project(int(state.range(0)));
    QString error;
    std::unique_ptr<Board> b = ProjectFile::decode(in, &error);
    for (auto _ : state) {
        if (!b) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const QByteArray out = ProjectFile::encode(*b, &error);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_ProjectWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

QEL_BENCHMARK_MAIN()
