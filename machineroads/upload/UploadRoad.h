#pragma once
// Taking a board to the machine's memory card: the board checks, mounting,
// compiling, the free space, the firmware and trace steps, the time estimate
// for each wood type and quality, the user's choice in the upload dialog,
// and the writing of the program as a project file ('9') on the card.
#include "machineroads/upload/CardRoads.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Board;
class CarvingNode;

// The board as the road sees it.
class UploadBoard
{
public:
    virtual ~UploadBoard() = default;
    // Names of carvings that are hidden or have no depth.
    virtual QStringList hiddenCarvings() = 0;
    // false with the names of the carvings that are too deep.
    virtual bool validateCarveDepth(QStringList& names) = 0;
    // false with the names of the conforming vectors that cannot be carved.
    virtual bool checkConform(QStringList& names) = 0;
    // The cut program; empty with the builder's error text on failure.
    virtual QByteArray compile(QString* error) = 0;
    virtual bool hasCutOut() = 0;
    virtual bool rotary() const = 0;
    virtual bool co2Car() const = 0;
    // The board uses features the machine cannot scale.
    virtual bool noScale() const = 0;
    // The project file's path; null for a board never saved.
    virtual QString filePath() const = 0;
};

// The board model behind the road.
class ModelUploadBoard : public UploadBoard
{
public:
    ModelUploadBoard(Board& board, const QString& path) : m_board(board), m_path(path) {}
    QStringList hiddenCarvings() override;
    bool validateCarveDepth(QStringList& names) override;
    bool checkConform(QStringList& names) override;
    QByteArray compile(QString* error) override;
    bool hasCutOut() override;
    bool rotary() const override;
    bool co2Car() const override;
    bool noScale() const override;
    QString filePath() const override { return m_path; }

private:
    Board& m_board;
    QString m_path;
    QList<CarvingNode*> m_failed; // selected by a compile that failed
};

// What the upload dialog is given and what it gives back.
struct UploadRequest
{
    int size = 0;            // program bytes
    QString name;            // the proposed card file name
    unsigned times[2][4] = {}; // seconds by wood type and quality index
    // Filled by the dialog on acceptance:
    QString chosenName;
    int quality = 1;         // quality list index ("Normal")
    int wood = 0;            // wood-type list index
    // The card file that the user agreed to replace (0: none); it is deleted
    // only once the new file is complete.
    int replaceAddress = 0;
};

class UploadQuestions : public CardQuestions
{
public:
    enum Severity { Information, Warning, Critical };
    virtual void setProgressLabel(const QString& label) = 0;
    // Bytes written of total; also lets pending events run.
    virtual void setProgress(int done, int total) = 0;
    // A message box. With `okCancel` the result is true for OK.
    virtual bool message(Severity severity, const QString& caption, const QString& text, bool okCancel = false) = 0;
    // The firmware and trace steps of a mounted card.
    virtual void checkFirmwareAndTraces() = 0;
    // The upload dialog; true when the user accepted it.
    virtual bool chooseUpload(UploadRequest& request) = 0;
};

enum class UploadOutcome {
    Written,      // the file is on the card
    Stopped,      // a check or the user stopped the road before the mount
    NotMounted,
    Refused,      // a check after the mount stopped it (message shown)
    Cancelled,    // the upload dialog was cancelled
    WriteFailed,  // creating, writing or closing failed; no new file is left
};

// The name a board uploads under: "Unnamed" for a board never saved, else
// the file name without folders and without any ".mpc".
QString uploadName(const QString& filePath);

// The carving time of the program, in seconds, for each wood type (the
// first `woods` of them; 0 for the others) and quality, as the machine's
// emulator runs it; leaves the program set for the last wood type. 0, or
// the emulator's error code (the times from it on are 0).
int estimateTimes(QByteArray& program, int woods, unsigned times[2][4]);
// Whether the estimates find any carving in the first wood type (a program
// that takes no second at any quality carves nothing).
bool carvesSomething(const unsigned times[2][4]);

// Runs the road. The card is unmounted on every exit after a mount.
UploadOutcome uploadBoard(UploadBoard& board, UploadQuestions& q, int* errorCode = nullptr);

// Writes a program as a new card file (the card is mounted) in 128-byte
// pieces. Any failure deletes the new file, so that no partly written
// program is left for the machine to run; only after the new file is
// closed is `replaceAddress` (if not 0) deleted. Two files of the record's
// name and type already on the card give 12 before anything is written.
// 0, or the card's error.
int writeProjectFile(const file_info& record, const QByteArray& program, int replaceAddress,
                     const std::function<void(int, int)>& progress = {});

// The four quality codes and the two wood codes written into programs.
inline constexpr int kQualityCodes[4] = {1, 2, 3, 4};
inline constexpr int kWoodCodes[2] = {384, 256};
