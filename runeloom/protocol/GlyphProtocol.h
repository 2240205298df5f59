#pragma once
// The exchange between the text tool's font client and the font outline
// helper, as both programs speak it: two text files (commands one way,
// replies the other) holding lines that end in the marker "EOL" and a line
// feed; tokens that begin, end and abort jobs; and the glyph records.
//
// Payloads that come from users or fonts (text lines, family and style
// names) are escaped on both sides so that no payload can contain a token:
// every token holds the letter 'E', so escaping 'E' (and '%' and control
// characters) as %XX keeps "GEOLOGY" or a text line "QEL_EOF" intact.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdio>

namespace Glyph {

inline constexpr char QEL_START[] = "QEL_START";
inline constexpr char QEL_EOF[] = "QEL_EOF";
inline constexpr char QEL_ABORT[] = "QEL_ABORT";
inline constexpr char QEL_RESTART[] = "QEL_RESTART";
inline constexpr char QEL_CMD_PREFIX[] = "QEL_CMD_PREFIX";
inline constexpr char QEL_EOL[] = "EOL";

// Record codes of a glyph reply.
enum RecordCode {
    MoveTo = 48,
    LineTo = 49,
    CurveTo = 50,
    CurveData = 51,
    CharEnd = 52,
    LineStart = 53,
    LineEnd = 54,
    TextLine = 55,
};

// The payload as UTF-8 with '%', 'E', control characters and DEL written
// as %XX (upper-case hex); everything else is kept, blanks included.
QByteArray escape(const QString& text);
// The inverse; a '%' not followed by two hex digits stays as it is.
QString unescape(QByteArrayView bytes);

// A coordinate as printf's "%g" writes it in the C locale: six significant
// digits, the shorter of plain and exponent form, '.' as decimal point.
QByteArray number(double v);

// One framed line: the text, "EOL", a line feed.
inline QByteArray frame(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + 4);
    out.append(text.data(), text.size());
    out.append("EOL\n", 4);
    return out;
}

// One command line: the prefix, a blank, the key and what follows it
// (callers give the exact text after the key, blanks included).
QByteArray command(const char* key, QByteArrayView rest);

} // namespace Glyph

// Reads framed lines from a file that another process appends to. Each call
// reads what the file offers up to the next line feed (possibly a partial
// line, possibly nothing) into an accumulator kept across calls, drops NUL
// characters, and hands out the accumulator as a complete line once it
// holds "EOL" (every "EOL" removed). It then clears the file's end-of-file
// state so that later calls see what the writer appends.
class GlyphLineReader
{
public:
    enum Result {
        None,     // no complete line yet
        Line,     // *line holds a complete line (it may be empty)
        Overflow, // the accumulator passed the limit without "EOL": dropped,
                  // with the rest of that line
    };

    explicit GlyphLineReader(qsizetype limit = 1 << 20) : m_limit(limit) {}

    Result read(FILE* f, QByteArray* line);
    // The same over bytes already read (tests, fuzzing): consumes `bytes`
    // up to and including the next line feed.
    Result feed(QByteArrayView& bytes, QByteArray* line);
    void reset()
    {
        m_acc.clear();
        m_skipping = false;
    }
    qsizetype pending() const { return m_acc.size(); }

private:
    Result finish(QByteArray* line);

    QByteArray m_acc;
    qsizetype m_limit;
    bool m_skipping = false;
};

// Blocks until a file has changed (or a time has passed): the reader of the
// other side's file sleeps here instead of spinning. Changes made after the
// waiter was created and before a wait are not lost: the wait then returns
// at once. Without inotify it sleeps a short while instead.
class GlyphFileWaiter
{
public:
    explicit GlyphFileWaiter(const QString& path);
    ~GlyphFileWaiter();
    GlyphFileWaiter(const GlyphFileWaiter&) = delete;
    GlyphFileWaiter& operator=(const GlyphFileWaiter&) = delete;

    // Waits at most `ms` milliseconds; true when the file changed.
    bool wait(int ms);

private:
    int m_fd = -1;
};
