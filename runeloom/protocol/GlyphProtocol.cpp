/*
 * Encodes and decodes the marked lines that two processes exchange through files, and waits for
 * those files to change. The reader keeps unfinished input in m_acc and the state of an overlong
 * line in m_skipping, both across calls: read() and feed() fill the accumulator up to a line feed,
 * then finish() decides whether a marker makes it a line. When no line comes out, the caller can
 * sleep in GlyphFileWaiter::wait() before reading again.
 */
#include "runeloom/protocol/GlyphProtocol.h"

#include <QFile>
#include <charconv>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace Glyph {

namespace {

bool needsEscape(unsigned char b)
{
    // The byte must be unsigned: as negative chars, UTF-8 bytes from 0x80 up would count as below
    // 0x20 and be escaped.
    return b == '%' || b == 'E' || b < 0x20 || b == 0x7F;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray escape(const QString& text)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (needsEscape(b)) {
            out.append('%');
            // High half first, then low: 'E' is 0x45 and becomes %45.
            out.append(digits[b >> 4]);
            out.append(digits[b & 15]);
        } else {
            out.append(c);
        }
    }
    return out;
}

QString unescape(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A failed escape costs only its '%', and scanning resumes right after it: "%zz%41"
        // becomes "%zzA". Bytes are gathered before the UTF-8 decoding so that %C3%84 joins into
        // one character.
        if (c == '%' && i + 2 < bytes.size()) {
            const int hi = hexValue(bytes[i + 1]), lo = hexValue(bytes[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QByteArray number(double v)
{
    char buf[32];
    // to_chars() writes no terminator, hence the length taken from r.ptr. With six digits even
    // -1.23457e-300 needs just 13 characters of the 32.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return QByteArray(buf, qsizetype(r.ptr - buf));
}

QByteArray command(const char* key, QByteArrayView rest)
{
    QByteArray out(QEL_CMD_PREFIX);
    out.append(' ');
    out.append(key);
    out.append(rest.data(), rest.size());
    return out;
}

} // namespace Glyph

GlyphLineReader::Result GlyphLineReader::read(FILE* f, QByteArray* line)
{
    bool full = false;
    flockfile(f);
    for (;;) {
        const int c = getc_unlocked(f);
        if (c == EOF)
            break;
        if (c == '\n') {
            if (m_skipping) {
                m_skipping = false;
                continue;
            }
            break;
        }
        if (m_skipping)
            continue;
        if (c)
            m_acc.append(char(c));
        // Tested before the marker is searched for, so a line past the limit is dropped even if it
        // already holds one.
        if (m_acc.size() > m_limit) {
            full = true;
            break;
        }
    }
    // The other side appends: a later read must see what it adds.
    clearerr_unlocked(f);
    funlockfile(f);
    if (full) {
        // The rest of that line, up to its line feed, goes too.
        m_acc.clear();
        // Remembered across calls, because the writer may not have appended the rest yet.
        m_skipping = true;
        return Overflow;
    }
    return finish(line);
}

GlyphLineReader::Result GlyphLineReader::feed(QByteArrayView& bytes, QByteArray* line)
{
    qsizetype i = 0;
    bool full = false;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            if (m_skipping) {
                m_skipping = false;
                continue;
            }
            ++i;
            break;
        }
        if (m_skipping)
            continue;
        if (c)
            m_acc.append(c);
        if (m_acc.size() > m_limit) {
            full = true;
            // Steps past the byte just taken. With limit 16 and 40 x's, the 17th overflows, and
            // the next call skips the other 23 and their line feed.
            ++i;
            break;
        }
    }
    bytes = bytes.sliced(i);
    if (full) {
        // The rest of that line, up to its line feed, goes too.
        m_acc.clear();
        m_skipping = true;
        return Overflow;
    }
    return finish(line);
}

GlyphLineReader::Result GlyphLineReader::finish(QByteArray* line)
{
    // The whole accumulator is searched, so a marker split between two reads is found. Without one
    // the bytes stay, and the next read is joined to them.
    if (!m_acc.contains(Glyph::QEL_EOL))
        return None;
    // Every marker goes, in one pass from the left.
    QByteArray out;
    out.reserve(m_acc.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = m_acc.indexOf(Glyph::QEL_EOL, from);
        if (at < 0) {
            out.append(m_acc.constData() + from, m_acc.size() - from);
            break;
        }
        out.append(m_acc.constData() + from, at - from);
        // Text joined by a removal is not searched again: "EEOLOL" comes out as "EOL".
        from = at + 3;
    }
    m_acc.clear();
    *line = out;
    return Line;
}

GlyphFileWaiter::GlyphFileWaiter(const QString& path)
{
    // Non-blocking, so that the loop in wait() that empties the queue ends instead of hanging.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    if (inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

GlyphFileWaiter::~GlyphFileWaiter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool GlyphFileWaiter::wait(int ms)
{
    // A negative timeout would make poll() wait forever.
    if (ms < 0)
        ms = 0;
    if (m_fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 2)));
        // Nothing was observed here; true makes the caller look at the file again.
        return true;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r <= 0)
        return false;
    char buf[4096];
    // Uses up all queued events, or the next wait would return at once for old changes.
    while (::read(m_fd, buf, sizeof buf) > 0) {
    }
    return true;
}
