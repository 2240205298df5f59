#pragma once
// The single-instance link's wire texts: the server's greeting, the request lines a starting process sends, and how a received
// line is read back. Every text travels as 8-bit bytes and a line ends at a
// line feed. File names travel as the file system's own bytes, so that the
// receiver can name the very same files again.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The open request's mode: what the running instance does with the files.
enum class IpcMode : unsigned {
    Open = 0,
    Install = 2,
    Firmware = 3,
    ConvertPattern = 4,
    Compile = 5,
};

namespace ipc {

inline constexpr const char* clientTag = "TSclient";
// A request line longer than this is dropped unread.
inline constexpr int maxRequestBytes = 64 * 1024;
// A greeting longer than this is no greeting of ours.
inline constexpr int maxGreetingBytes = 4 * 1024;

// "TSserver 1.0", or "TSserver Beta 1.0" in beta builds.
QString serverTag(bool beta);
// "Tessellan 3.102 (TSserver 1.0)\n".
QString greeting(bool beta);

// "TSclient,<word>\n".
QByteArray shortRequest(const QString& word);
// "TSclient,open,<mode>,<file>,<file>...\n".
QByteArray openRequest(unsigned mode, const QStringList& files);

// Whether a complete greeting (up to its line feed) names this build's server.
bool greetingAccepted(const QByteArray& greeting, bool beta);

// What the instance answers on the connection of a request: "taken\n" once
// its window has taken the request up, "refused\n" when it quits first. A
// start exits with success only after "taken".
inline constexpr const char* takenAnswer = "taken\n";
inline constexpr const char* refusedAnswer = "refused\n";
enum class Answer { None, Taken, Refused };
// Reads an answer from what the instance sent: None until a whole line is
// there, and for any line that is neither answer.
Answer readAnswer(const QByteArray& bytes);

// What the server keeps of one connection: bytes are fed as they arrive
// until a whole line is there or the connection must be dropped.
class LineReader
{
public:
    enum State { More, Done, Dropped };
    State feed(const QByteArray& bytes);
    // The line without any line feed, as Latin-1 text; empty unless Done.
    QString line() const;

private:
    QByteArray m_text;
    bool m_tagTested = false;
    State m_state = More;
};

struct Request
{
    enum Kind { Ignored, Open, Notify };
    Kind kind = Ignored;
    unsigned mode = 0;
    QStringList files;
};

// Reads a queued line: fields split at commas, empty ones dropped, the tag
// and the command taken off. A file name that held a comma arrives in
// pieces; where a piece names no file but the pieces joined again do,
// `isFile` lets them be joined back.
Request parseRequest(const QString& line, const std::function<bool(const QString&)>& isFile = {});

} // namespace ipc
