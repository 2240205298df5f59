#pragma once
// An emulated card and a scripted user for the card roads.
#include "machine/card/tests/CardHistory.h"
#include "machine/card/tests/CardTestUtil.h"
#include "machineroads/upload/UploadRoad.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

class ScriptedUser : public UploadQuestions
{
public:
    QStringList log;
    std::vector<MountAnswer> mountAnswers;
    TraceAnswer traceAnswer = TracesIgnore;
    bool sendChosen = true;
    std::function<bool(int, const file_info&)> send = [](int, const file_info&) { return true; };
    bool burnOffered = false;
    bool okHidden = true;
    std::function<bool(UploadRequest&)> dialog = [](UploadRequest& r) {
        r.chosenName = r.name;
        return true;
    };
    UploadRequest lastRequest;
    int progressCalls = 0;
    bool progressVisible = false;

    void showProgress() override { progressVisible = true; }
    void hideProgress() override { progressVisible = false; }
    MountAnswer mountFailed(bool corrupted) override
    {
        log << (corrupted ? "mount: corrupted" : "mount: no device");
        if (mountAnswers.empty())
            return MountCancel;
        const MountAnswer a = mountAnswers.front();
        mountAnswers.erase(mountAnswers.begin());
        return a;
    }
    TraceAnswer tracesFound() override
    {
        log << "traces found";
        return traceAnswer;
    }
    bool chooseTraces(QString* notes) override
    {
        log << "trace list";
        *notes = "note";
        return sendChosen;
    }
    bool sendTrace(int address, const file_info& info, const QString&) override
    {
        log << "send " + QString::fromLatin1(info.name);
        return send(address, info);
    }
    bool offerFirmware(const QString& card, const QString& mine) override
    {
        log << "offer " + card + " -> " + mine;
        return burnOffered;
    }
    int burnFirmware(const QString& name, const QString&) override
    {
        log << "burn " + name;
        return 0;
    }
    void setProgressLabel(const QString&) override {}
    std::function<void(int, int)> onProgress;
    void setProgress(int done, int total) override
    {
        ++progressCalls;
        if (onProgress)
            onProgress(done, total);
    }
    bool message(Severity, const QString& caption, const QString& text, bool) override
    {
        log << caption;
        texts << text;
        return okHidden;
    }
    QStringList texts; // of the messages, in order
    void checkFirmwareAndTraces() override { log << "firmware and traces"; }
    bool chooseUpload(UploadRequest& r) override
    {
        log << "dialog";
        const bool ok = dialog(r);
        lastRequest = r;
        return ok;
    }
};

// A formatted card of 1 MiB, unmounted.
struct FormattedCard : EmulatedCardScope
{
    FormattedCard() : EmulatedCardScope(1 << 20, 4 << 10)
    {
        card->strict = false;
        EXPECT_EQ(flash_format(nullptr), 0);
    }
};

// The bytes of a file on the card, read back (empty when it is not there).
inline QByteArray cardFile(const char* name)
{
    EXPECT_EQ(flash_mount(), 0);
    std::vector<char> data;
    const int address = findFile(name);
    QByteArray out;
    if (address != 0 && getFile(address, data) == 0)
        out = QByteArray(data.data(), qsizetype(data.size()));
    flash_unmount();
    return out;
}

// Clears one set bit (the lowest) of the byte `offset` bytes into the named
// file's data (or of the next one in its block that has a set bit) on the
// unmounted card, as a stray bit does: the file's other blocks and every
// other file stay as they were, and no other block holds the damaged one's
// number, so the card cannot mend it and holds the file damaged (its bytes
// no longer give its check word). The card is left unmounted; false when
// there is no such file or byte.
inline bool damageFile(EmulatedCard& card, const char* name, int offset = 0)
{
    if (flash_mount() != 0)
        return false;
    const int blk = flash_geometry().blksize;
    const history::Layouts files = history::layouts(card);
    flash_unmount();
    const auto it = files.find(name);
    if (it == files.end() || offset < 0 || std::uint32_t(offset) >= it->second.size)
        return false;
    const int block = it->second.data[size_t(offset / blk)];
    if (block == 0)
        return false;
    // The first byte from there on, in the same block and the file, that
    // has a bit to clear.
    const int end = std::min<int>(blk, int(it->second.size) - offset / blk * blk);
    for (int at = offset % blk; at < end; ++at)
        if (std::uint8_t& byte = card.bytes()[size_t(block + at)]; byte != 0) {
            byte &= std::uint8_t(byte - 1);
            return true;
        }
    return false;
}

// A card whose spare sector's first state byte wore part way through a
// compaction: it kept the filling mark's 0xF3 where the valid mark's 0xA3
// was written, beside the second byte's 0x3A. The sector is neither free
// nor valid, the card has no spare left, and every change that must
// compact fails with the card's I/O error, though the link works. On the
// mounted card (its write sector used up by a history); the worn cells
// stay worn.
inline void wearSpareState(EmulatedCard& card)
{
    const int at = flash_geometry().freesec * card.sectorSize();
    flash_unmount();
    card.bytes()[size_t(at)] = 0xF3;
    card.bytes()[size_t(at + 1)] = 0x3A;
    card.wornFrom = at;
    card.wornTo = at + 2;
}

// On an unmounted card with a history (`files` its layouts, `blk` its
// block size): clears the first bit of a data block's number whose
// clearing leaves another file impossible to tell apart, judged from the
// card's bytes alone. The file whose number it was and the one refused
// then; empty names, and the card as it was, when no bit does.
struct Ambiguity
{
    std::string damaged, refused;
};
inline Ambiguity makeAmbiguous(EmulatedCard& card, const history::Layouts& files, int blk)
{
    const std::vector<std::uint8_t> base = card.bytes();
    const int sector = card.sectorSize();
    for (const auto& [name, file] : files)
        for (size_t i = 0; i < file.data.size(); ++i)
            for (int bit = 0; bit < 16; ++bit) {
                const int at = file.data[i];
                const int entry = at / sector * sector + history::kTable + 6 * (at % sector / blk);
                card.bytes() = base;
                card.bytes()[size_t(entry + 4 - bit / 8)] &= std::uint8_t(~(1u << bit % 8));
                for (const auto& [other, layout] : files)
                    if (other != name && !history::toldApart(card, blk, layout))
                        return {name, other};
            }
    card.bytes() = base;
    return {};
}
