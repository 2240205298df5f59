#pragma once
// The steps every card command shares: mounting the card with recovery
// questions, the trace files the machine left on it, and the offer of the
// installed default firmware. The questions go through CardQuestions, so the
// roads run the same under the window's boxes and under a test's script.
#include "machine/card/FlashFs.h"

#include <QString>

#include <vector>

class CardQuestions
{
public:
    virtual ~CardQuestions() = default;

    // The progress window of the command, if any.
    virtual void showProgress() {}
    virtual void hideProgress() {}

    enum MountAnswer { MountFormat, MountRetry, MountCancel };
    // After a failed mount: corrupted is true for a card that was read but
    // is damaged (Format is then offered too).
    virtual MountAnswer mountFailed(bool corrupted) = 0;

    enum TraceAnswer { TracesSend, TracesDeleteAll, TracesIgnore };
    virtual TraceAnswer tracesFound() = 0;
    // Shows the list of trace files; true when the user chose to send them,
    // with the notes typed.
    virtual bool chooseTraces(QString* notes) = 0;
    // Sends one trace file; true when it was sent.
    virtual bool sendTrace(int address, const file_info& info, const QString& notes) = 0;

    // The default firmware is newer than the card's: burn it?
    virtual bool offerFirmware(const QString& cardVersion, const QString& newVersion) = 0;
    // Burns an image (the card is mounted); 0, -1 for a file that is no
    // image, or the programmer's error code. Shows its own messages.
    virtual int burnFirmware(const QString& name, const QString& path) = 0;
};

// Mounts the card, asking what to do after each failure: true once mounted.
bool mountCard(CardQuestions& q);

// Offers the card's trace files for sending or deleting (the card is mounted).
void checkForTraceFiles(CardQuestions& q);

// Burns the installed default image when the card has none that is valid,
// or offers it when it is newer than the card's (the card is mounted).
void checkFirmware(CardQuestions& q, const QString& defaultImage);

// The installed default firmware image: "control.duz" in the program's folder.
QString defaultFirmwarePath();

// The words for a failed change of the card (code from the card): its own
// text, except for an I/O error on a mounted card left with no spare sector
// (a state byte worn part way through a compaction): every change that must
// compact fails then, and the words name the worn card, not the cable.
QString cardWriteErrorText(int code);

// Files of the card directory, walked from its start: (address, record).
// The walk's last code goes to *end (6 at the end of the directory).
struct CardFile
{
    int address = 0;
    file_info info{};
};
std::vector<CardFile> cardFiles(int* end = nullptr);

// The date a card file's row shows for its time stamp at the time `now`:
// "Unknown" for 0, day, month and time within 300 days, else day, month
// and year.
QString cardDateText(quint32 time, qint64 now);

// An emulated card in place of the programmer, when the environment variable
// QEL_CARD_IMAGE or the setting "/state/machine/cardImage" names a card
// image: it is loaded (a fresh formatted card when the file does not exist
// yet) and saved back after every unmount through cardSessionEnded().
bool useEmulatedCardIfConfigured();
QString emulatedCardImagePath();
// Unmounts the card and saves the emulated card's image, if one is in use.
int unmountCard();
// Saves the emulated card's image, if one is in use.
void saveEmulatedCard();
// Stops using the emulated card (the programmer's transport is left as it is).
void forgetEmulatedCard();
