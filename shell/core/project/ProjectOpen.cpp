/*
 * Tries one reader after another on a path and stops at the first that takes the file or refuses
 * it with a reason: the typed header, the relief loader, the raw stream, then the caller's hook.
 * The outcome travels in a Result whose kind says which pointer is filled. The saving and
 * compiling helpers rest on two path functions, one naming the program file and one deciding
 * whether two paths are the same document.
 */
#include "shell/core/project/ProjectOpen.h"

#include "foundation/io/Fio.h"
#include "foundation/io/SafeFile.h"
#include "foundation/math/Dim.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "relief/pattern/Pattern.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ProjectOpen {

// Defined here because the header only forward declares Board and Pattern, and unique_ptr needs
// the complete types to destroy them.
Result::Result() = default;
Result::Result(Result&&) noexcept = default;
Result& Result::operator=(Result&&) noexcept = default;
Result::~Result() = default;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ProjectOpen", text);
}

Result failed(const QString& path, const QString& reason)
{
    Result r;
    r.error = path + QStringLiteral(": ") + (reason.isEmpty() ? tr(corrupted) : reason);
    return r;
}

bool hasHeightMap(const Pattern& p)
{
    return p.data && p.data->hasSamples() && p.data->w > 0 && p.data->h > 0;
}

} // namespace

Result open(const QString& path, const CollectionHook& collection, const Answers& answers)
{
    Fio f;
    f.setAnswers(answers);
    if (!f.open(path, Fio::Read)) {
        // Only the error string of this second open is wanted: it supplies the system's reason
        // when Fio has no text of its own.
        QFile probe(path);
        probe.open(QIODevice::ReadOnly);
        return failed(path, f.errorText().isEmpty() ? probe.errorString() : f.errorText());
    }
    Fio::Header header;
    // Once a header loads, every path below returns, so the later readers see only files without
    // one.
    if (header.load(&f)) {
        if (header.type() == Fio::FileArtwork) {
            Result r;
            r.kind = Kind::Artwork;
            return r;
        }
        // Surface files and the other typed files carry no board: they are
        // no project, whatever the reader makes of the rest.
        std::unique_ptr<Board> board;
        if (header.type() == Fio::FileProject)
            board = ProjectFile::readBoard(f, header.version());
        if (!board) {
            // A reader's own message wins; the general text covers types for which no reader was
            // run.
            if (f.errorText().isEmpty())
                f.setError(tr(notRecognised));
            return failed(path, f.errorText());
        }
        Result r;
        r.kind = Kind::Project;
        // Both calls are made before the test, since a short-circuit would leave the file unclosed
        // when extra data is found.
        const bool atEnd = f.assertEOF();
        const bool closed = f.close();
        if (!atEnd || !closed)
            r.warning = path + QStringLiteral(": ") + tr(extraData);
        r.board = std::move(board);
        return r;
    }
    f.close();

    const QFileInfo info(path);
    auto pattern = std::make_unique<Pattern>(info.baseName());
    // A relief opens in the pattern editor: one larger than it takes is
    // refused before its samples are decoded, and a pattern file that does
    // not read is refused with the reader's reason.
    QString unread;
    if (pattern->loadForEditing(path, Pattern::MaxEditorSamples, &unread) && hasHeightMap(*pattern)) {
        Result r;
        r.kind = Kind::ReliefPattern;
        r.pattern = std::move(pattern);
        return r;
    }
    if (!unread.isEmpty())
        return failed(path, unread);
    // Noted before the reset: a pattern that left data but no usable height map is not retried as
    // a raw stream and goes straight to the hook.
    const bool loadedWithoutMap = pattern->data != nullptr;
    pattern.reset();

    // The exchange stream is known by its exact suffix only.
    if (!loadedWithoutMap && path.endsWith(QLatin1String(".ptr"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QDataStream in(&file);
            std::unique_ptr<Pattern> raw(Pattern::fromPtr(in, info.baseName()));
            if (raw) {
                Result r;
                r.kind = Kind::RawPattern;
                r.pattern = std::move(raw);
                return r;
            }
        }
    }

    QString why;
    if (collection && collection(path, &why)) {
        Result r;
        r.kind = Kind::Collection;
        return r;
    }
    // The hook's text already names the file, so failed() is bypassed; it would put the path in
    // front again.
    if (!why.isEmpty()) {
        Result r;
        r.error = why;
        return r;
    }
    return failed(path, tr(notRecognised));
}

// Counts runs of neighbouring equal positions, so equal ones must be adjacent in the list;
// separated ones get a line each. With 1000 cells per inch, three entries at (500, 250) give
// "(0.5, 0.25) 3 times".
QString duplicateVertexReport(const QList<QPointF>& positions, double cellsPerInch)
{
    if (positions.isEmpty())
        return QString();
    QString text = tr("For proper operation there should be no more than one dimensional vertex at any location\n");
    text += tr("The following locations contain duplicate vertices:\n");
    // Without a positive scale the positions are printed in cells, which also avoids a division by
    // zero.
    const double perInch = cellsPerInch > 0 ? cellsPerInch : 1.0;
    int lines = 0;
    qsizetype i = 0;
    while (i < positions.size()) {
        // Eleven locations are listed; the closing line appears only when a twelfth exists.
        if (lines == 11) {
            text += tr("\t more follow ...\n");
            break;
        }
        const QPointF at = positions[i];
        qsizetype run = 1;
        while (i + run < positions.size() && Dim(positions[i + run].x()).isEqual(Dim(at.x()))
               && Dim(positions[i + run].y()).isEqual(Dim(at.y())))
            ++run;
        text += tr("\t(%1, %2) %3 times\n")
                    .arg(double(float(at.x()) / float(perInch)), 0, 'g', 3)
                    .arg(double(float(at.y()) / float(perInch)), 0, 'g', 3)
                    .arg(run);
        ++lines;
        i += run;
    }
    return text;
}

QString duplicateVertexReport(const Board& board)
{
    QList<QPointF> positions;
    for (Vertex* v : board.duplicateVertices)
        if (v)
            positions.append(QPointF(v->x().value(), v->y().value()));
    return duplicateVertexReport(positions, board.unitsPerInch);
}

QString compiledProgramPath(const QString& projectPath)
{
    // "/w/a.MPC" gives "/w/a.cod", while "/w/a.bak" gives "/w/a.bak.cod".
    if (projectPath.endsWith(QLatin1String(".mpc"), Qt::CaseInsensitive))
        return projectPath.left(projectPath.size() - 4) + QStringLiteral(".cod");
    return projectPath + QStringLiteral(".cod");
}

bool writeCompiledProgram(const QByteArray& program, const QString& projectPath, QString* error)
{
    const QString target = compiledProgramPath(projectPath);
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(target, why);
        return false;
    };
    // Compared by document key, not by spelling, so a ".cod" name that is a link to the project is
    // caught before anything is written.
    if (sameDocument(target, projectPath))
        return fail(QStringLiteral("the program would replace the project"));
    QString why;
    if (!writeFileSafely(target, program, &why, {projectPath}))
        return fail(why);
    return true;
}

QString keptProgramNote(const QString& projectPath)
{
    const QString target = compiledProgramPath(projectPath);
    if (!QFileInfo(target).isFile())
        return QString();
    return QStringLiteral("; the older program %1 was left as it was").arg(QDir::toNativeSeparators(target));
}

QString documentKey(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    // The canonical path is empty for a file that does not exist yet, hence the cleaned absolute
    // path, where "/w/x/../a.mpc" becomes "/w/a.mpc".
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool sameDocument(const QString& a, const QString& b)
{
    // An empty path matches nothing, not even another empty one, though their keys are equal.
    return !a.isEmpty() && !b.isEmpty() && documentKey(a) == documentKey(b);
}

QString saveErrorText(const QString& path, const QString& reason)
{
    return path + QStringLiteral(": ") + (reason.isEmpty() ? tr(unknownSaveError) : reason);
}

} // namespace ProjectOpen
