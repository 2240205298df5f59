#include "machineroads/upload/UploadRoad.h"

#include "machine/emulator/exec/Estimate.h"
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <utility>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MainForm", text);
}

QString nameList(const QString& first, const QStringList& names)
{
    QString text = first;
    for (const QString& n : names)
        text += (n.isEmpty() ? QStringLiteral("Un-Named Pattern") : n) + QLatin1Char('\n');
    return text;
}

// What to do where the card holds copies of the upload's name it does not
// tell apart: each copy as its row in the Flash Manager tells it (when it
// was written, its size in bytes, whether a delete of it was cut off), and
// which row to delete. The card is mounted.
QString sameNameAdvice(const file_info& record)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList copies;
    for (const CardFile& f : cardFiles()) {
        if (f.info.type != record.type || std::memcmp(f.info.name, record.name, sizeof record.name) != 0
            || flash_unfinished(&f.info))
            continue;
        bool part = false;
        if (flash_partdeleted(f.address, &part) != 0)
            part = false;
        copies << (part ? tr("    written %1, %2 bytes, part deleted") : tr("    written %1, %2 bytes"))
                      .arg(cardDateText(f.info.time, now))
                      .arg(f.info.size);
    }
    const QString name = QString::fromLatin1(record.name, int(strnlen(record.name, sizeof record.name)));
    return tr("The memory card holds %1 projects named \"%2\":\n%3\nNothing was written. In the Flash Manager "
              "(File menu), delete the row of the copy you do not want to keep (its date and size in bytes are shown "
              "there), then upload again.")
        .arg(copies.size())
        .arg(name, copies.join(QLatin1Char('\n')));
}

} // namespace

QStringList ModelUploadBoard::hiddenCarvings()
{
    QStringList names;
    m_board.checkHiddenCarvings(names);
    return names;
}
bool ModelUploadBoard::noScale() const
{
    return m_board.noScale;
}
bool ModelUploadBoard::validateCarveDepth(QStringList& names)
{
    return m_board.validateCarveDepth(names);
}
bool ModelUploadBoard::checkConform(QStringList& names)
{
    const bool ok = m_board.checkConform(names);
    // The check selects what it finds too deep; with nothing found, the
    // carving a failed compile named stays selected.
    if (ok)
        for (CarvingNode* n : std::exchange(m_failed, {}))
            n->setSelected(true, false);
    return ok;
}
QByteArray ModelUploadBoard::compile(QString* error)
{
    // The compile and its closing render run in line; the window's renders
    // of the board go back to the background afterwards.
    const bool inLine = std::exchange(m_board.synchronousRender, true);
    QByteArray program = m_board.compile(false, error);
    m_board.synchronousRender = inLine;
    m_failed.clear();
    if (program.isEmpty())
        for (int f = 0; f < faceCount; ++f) {
            CarvingNodeIterator it(m_board.nodes(Face(f)));
            for (CarvingNode* n = it.toFirst(); n; n = it.next())
                if (n->isSelected())
                    m_failed.append(n);
        }
    return program;
}
bool ModelUploadBoard::hasCutOut()
{
    return m_board.hasCutOut();
}
bool ModelUploadBoard::rotary() const
{
    return m_board.rotary;
}
bool ModelUploadBoard::co2Car() const
{
    return m_board.co2Car;
}

QString uploadName(const QString& filePath)
{
    if (filePath.isNull())
        return QStringLiteral("Unnamed");
    QString name = QFileInfo(filePath).fileName();
    name.remove(QStringLiteral(".mpc"));
    return name;
}

int writeProjectFile(const file_info& record, const QByteArray& program, int replaceAddress,
                     const std::function<void(int, int)>& progress)
{
    // Two files of the name on the card already that the card does not
    // tell apart (a cleared bit in a name can give one another's): nothing
    // tells which the user chose to replace, and replacing would delete
    // the other's bytes too. Nothing is written. A copy part deleted
    // beside the file of the name (a replace cut off) is told apart, and
    // the replace below deletes it too.
    int named = 0;
    if (const int rc = flash_findname(record.name, std::uint8_t(record.type), &named); rc == FLASH_ESAMENAME)
        return rc;
    file_handle fh;
    int rc = flash_create(&record, &fh);
    if (rc != 0)
        return rc;
    const int total = int(program.size());
    int written = 0;
    while (written < total) {
        if (progress)
            progress(written, total);
        const int n = std::min(128, total - written);
        rc = flash_write(&fh, program.constData() + written, n);
        if (rc != 0)
            break;
        written += n;
    }
    if (progress)
        progress(written, total);
    const int header = fh.hdr;
    if (rc == 0)
        rc = flash_close(&fh);
    else
        flash_close(&fh);
    if (rc != 0) {
        // The file system drops a file whose writing failed; make sure of it
        // for every way of failing, so that the machine never sees a
        // truncated program.
        if (flash_mounted() && header != 0) {
            file_info info;
            if (flash_stat(header, &info) == 0 && std::memcmp(info.name, record.name, sizeof info.name) == 0)
                flash_delete(header);
        }
        return rc;
    }
    if (replaceAddress != 0) {
        // The replaced file may have moved while the new one was written:
        // delete every other project file of the same name.
        for (const CardFile& f : cardFiles()) {
            if (f.address != header && f.info.type == record.type
                && std::memcmp(f.info.name, record.name, sizeof record.name) == 0) {
                rc = flash_delete(f.address);
                if (rc != 0)
                    return rc;
            }
        }
    }
    return 0;
}

int estimateTimes(QByteArray& program, int woods, unsigned times[2][4])
{
    int emulationError = 0;
    for (int w = 0; w < 2; ++w) {
        Script::resetWoodType(program, kWoodCodes[w]);
        for (int k = 0; k < 4; ++k) {
            unsigned seconds = 0;
            if (!emulationError && w < woods) {
                // The emulator reads its own copy of the program.
                const QByteArray copy(program.constData(), program.size());
                const emu::EstimateReport r = emu::estimateProgram(
                    reinterpret_cast<const uint8_t*>(copy.constData()), size_t(copy.size()), kQualityCodes[k]);
                // A run ends either with a result code or through the
                // machine's error exit, which records its code.
                if (r.code != 0 || r.errorCode != 0)
                    emulationError = r.code != 0 ? r.code : r.errorCode;
                else
                    seconds = unsigned(double(r.seconds) + 0.5);
            }
            times[w][k] = seconds;
        }
    }
    return emulationError;
}

bool carvesSomething(const unsigned times[2][4])
{
    for (int k = 0; k < 4; ++k)
        if (times[0][k] >= 1)
            return true;
    return false;
}

UploadOutcome uploadBoard(UploadBoard& board, UploadQuestions& q, int* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    // 1 to 3: the board checks.
    const QStringList hidden = board.hiddenCarvings();
    if (!hidden.isEmpty() && !board.co2Car()
        && !q.message(UploadQuestions::Warning, tr("Hidden Carvings"),
                      nameList(tr("The following carvings are hidden, or have zero depth:\n"), hidden), true))
        return UploadOutcome::Stopped;
    QStringList deep;
    if (!board.validateCarveDepth(deep) && !board.rotary() && !deep.isEmpty()) {
        q.message(UploadQuestions::Critical, tr("Carvings Too Deep"),
                  nameList(tr("The following patterns or carvings are too deep to be carved:\n"), deep));
        return UploadOutcome::Stopped;
    }
    if (board.noScale())
        q.message(UploadQuestions::Information, tr("Scaling Disabled"),
                  tr("This project uses features that can not be scaled.\nScaling by the Tessellan machine will be "
                     "disabled.\n"));
    // 4, 5: the card.
    q.setProgressLabel(tr("Accessing memory card... please wait"));
    q.showProgress();
    if (!mountCard(q))
        return UploadOutcome::NotMounted;
    auto finish = [&](UploadOutcome outcome) {
        q.hideProgress();
        unmountCard();
        return outcome;
    };
    // 6 to 8: the program.
    q.setProgressLabel(tr("Compiling project... please wait"));
    QString compileError;
    QByteArray program = board.compile(&compileError);
    QStringList conform;
    if (!board.checkConform(conform)) {
        q.hideProgress();
        q.message(UploadQuestions::Critical, tr("Conforming Vectors Can Not Be Carved"),
                  nameList(tr("The following conforming vectors are too deep, or exceed the capabilities of the "
                              "bit:\n"),
                           conform));
        return finish(UploadOutcome::Refused);
    }
    if (program.isEmpty()) {
        q.hideProgress();
        q.message(UploadQuestions::Critical, tr("Project Error"),
                  !compileError.isEmpty() ? compileError
                                          : tr("The project could not be compiled due to an internal error."));
        return finish(UploadOutcome::Refused);
    }
    // 9: room on the card (the dialog then shows the shortage and offers Delete).
    const int free = flash_freespace();
    if (unsigned(free) < unsigned(program.size())) {
        q.hideProgress();
        q.message(UploadQuestions::Critical, tr("Insufficient Space"),
                  tr("The Flash Card has %1 KBytes of free space but the project requires %2 KBytes to be "
                     "uploaded.\n")
                          .arg((qint64(free) + 1023) / 1024)
                          .arg((program.size() + 1023) / 1024)
                      + tr("Please free some space if you wish to upload this project."));
        q.showProgress();
    }
    // 10: firmware and traces.
    q.setProgressLabel(tr("Checking firmware... please wait"));
    q.checkFirmwareAndTraces();
    // 11, 12: the estimates.
    UploadRequest request;
    request.size = int(program.size());
    request.name = uploadName(board.filePath());
    const int emulationError = estimateTimes(program, board.hasCutOut() ? 2 : 1, request.times);
    // 13: stop or ask.
    q.hideProgress();
    if (emulationError) {
        q.message(UploadQuestions::Critical, tr("Project Error"),
                  tr("An unknown error (%1) occurred while compiling project.\nPlease report this problem to Qel "
                     "Technologies for\na fix.  Cannot continue, sorry.")
                      .arg(emulationError));
        return finish(UploadOutcome::Refused);
    }
    if (!carvesSomething(request.times)) {
        q.message(UploadQuestions::Critical, tr("Project Blank"),
                  tr("It has been determined that the project being uploaded\ndoes no carving. Cannot continue, "
                     "sorry."));
        return finish(UploadOutcome::Refused);
    }
    if (!q.chooseUpload(request))
        return finish(UploadOutcome::Cancelled);
    // 14: the file.
    q.setProgressLabel(tr("Writing project data... please wait"));
    q.showProgress();
    const int quality = kQualityCodes[std::clamp(request.quality, 0, 3)];
    const int wood = kWoodCodes[std::clamp(request.wood, 0, 1)];
    file_info record;
    std::memset(&record, 0, sizeof record);
    const QByteArray name = request.chosenName.toLatin1().left(32);
    std::memcpy(record.name, name.constData(), size_t(name.size()));
    record.time = std::uint32_t(QDateTime::currentSecsSinceEpoch());
    record.type = FLASH_TYPE_PROJECT;
    const int kind = board.rotary() ? 2 : (board.co2Car() ? 1 : 0);
    Script::setMetaData(program, request.times[std::clamp(request.wood, 0, 1)], kind);
    int rc = 0;
    if ((quality != 2 && !Script::resetQuality(program, quality)) || !Script::resetWoodType(program, wood))
        rc = FLASH_EDATA;
    else
        rc = writeProjectFile(record, program, request.replaceAddress,
                              [&](int done, int total) { q.setProgress(done, total); });
    q.hideProgress();
    if (rc != 0) {
        QString text = tr("Error writing to flash device: ") + cardWriteErrorText(rc);
        if (rc == FLASH_ESAMENAME)
            text += QStringLiteral("\n\n") + sameNameAdvice(record);
        q.message(UploadQuestions::Critical, tr("Flash Error"), text);
        if (errorCode)
            *errorCode = rc;
        return finish(UploadOutcome::WriteFailed);
    }
    return finish(UploadOutcome::Written);
}
