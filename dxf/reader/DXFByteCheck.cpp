#include "dxf/reader/DXFByteCheck.h"

#include "dxf/reader/DXFWrittenDigits.h"

#include <QByteArrayView>

#include <algorithm>
#include <climits>
#include <cstring>

namespace dxf {

namespace {

// The binary form starts with a 22-byte header whose last twelve bytes are
// these: the words "Binary DXF", CR LF, SUB and NUL.
bool isBinary(const QByteArray& bytes)
{
    static const char tail[] = "Binary DXF\r\n\x1a";
    const qsizetype n = sizeof tail; // the NUL ends the header too
    return bytes.size() >= 22 && std::memcmp(bytes.constData() + 22 - n, tail, size_t(n)) == 0;
}

// UTF-16 text starts with its byte-order mark, or has a NUL beside each
// character of its first line ("0" is 30 00 or 00 30).
bool isUtf16(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return false;
    const unsigned char a = uchar(bytes[0]), b = uchar(bytes[1]);
    return (a == 0xff && b == 0xfe) || (a == 0xfe && b == 0xff) || ((a == 0) != (b == 0));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool allBlank(const char* b, const char* e)
{
    return std::all_of(b, e, isBlank);
}

// A line as dxflib keeps it: cut at a NUL, without the blanks and tabs in
// front and the line-end characters, blanks and tabs behind.
QByteArrayView stripped(const char* b, const char* e)
{
    if (const void* nul = std::memchr(b, 0, size_t(e - b)))
        e = static_cast<const char*>(nul);
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == '\r' || e[-1] == '\n' || e[-1] == ' ' || e[-1] == '\t'))
        --e;
    return QByteArrayView(b, e - b);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A whole number, optionally signed; the value saturates.
bool wholeNumber(QByteArrayView t, long long* value)
{
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    if (i == t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return false;
        v = v > (LLONG_MAX - 9) / 10 ? LLONG_MAX : v * 10 + (t[i] - '0');
    }
    *value = negative ? -v : v;
    return true;
}

// The number dxflib takes a count for: the leading digits (strtol), so
// "12F" is 12 and "F" is 0; it saturates.
long long leadingNumber(QByteArrayView t)
{
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    long long v = 0;
    for (; i < t.size() && isDigit(t[i]); ++i)
        v = v > (LLONG_MAX - 9) / 10 ? LLONG_MAX : v * 10 + (t[i] - '0');
    return negative ? -v : v;
}

// A decimal number as drawing files write them: a sign, digits with one
// decimal point (a comma too, which dxflib reads as one), an exponent.
// "nan", "inf", hexadecimal and text are not numbers.
bool decimalNumber(QByteArrayView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == '-' || t[i] == '+'))
        ++i;
    int digits = 0;
    for (; i < n && isDigit(t[i]); ++i)
        ++digits;
    if (i < n && (t[i] == '.' || t[i] == ','))
        for (++i; i < n && isDigit(t[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '-' || t[i] == '+'))
            ++i;
        int exponent = 0;
        for (; i < n && isDigit(t[i]); ++i)
            ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

// The group codes whose values are numbers (reals and integers alike).
bool isNumericCode(long long c)
{
    return (c >= 10 && c <= 99) || (c >= 110 && c <= 149) || (c >= 160 && c <= 179) || (c >= 210 && c <= 239)
        || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 420 && c <= 429)
        || (c >= 440 && c <= 449) || (c >= 460 && c <= 469);
}

// Group codes of real numbers (coordinates, sizes, angles, scales).
bool isRealCode(long long c)
{
    return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469)
        || (c >= 1010 && c <= 1059);
}

// What dxflib takes an object for, from the value of its group 0 or 9.
enum class Obj {
    Other,
    Line,
    Arc,
    Circle,
    Ellipse,
    Spline,
    LightPolyline,
    Polyline,
    Vertex,
    SequenceEnd,
    Leader,
    Hatch,
    Viewport,
    Block,
    BlockEnd
};

Obj objectType(QByteArrayView v)
{
    static const struct
    {
        const char* name;
        Obj type;
    } names[] = {{"LINE", Obj::Line},        {"ARC", Obj::Arc},
                 {"CIRCLE", Obj::Circle},    {"ELLIPSE", Obj::Ellipse},
                 {"SPLINE", Obj::Spline},    {"LWPOLYLINE", Obj::LightPolyline},
                 {"POLYLINE", Obj::Polyline}, {"VERTEX", Obj::Vertex},
                 {"SEQEND", Obj::SequenceEnd}, {"LEADER", Obj::Leader},
                 {"HATCH", Obj::Hatch},      {"VIEWPORT", Obj::Viewport},
                 {"BLOCK", Obj::Block},      {"ENDBLK", Obj::BlockEnd}};
    if (v.isEmpty() || v[0] == '$')
        return Obj::Other;
    for (const auto& n : names)
        if (v == QByteArrayView(n.name))
            return n.type;
    return Obj::Other;
}

// The entities whose values the import reads.
bool isRead(Obj t)
{
    switch (t) {
    case Obj::Line:
    case Obj::Arc:
    case Obj::Circle:
    case Obj::Ellipse:
    case Obj::Spline:
    case Obj::LightPolyline:
    case Obj::Polyline:
    case Obj::Vertex: return true;
    default: return false;
    }
}

// A layout's block: "*" in newer files, "$" in R12 ones, then the kind and
// digits.
bool isLayoutBlockOf(QByteArrayView name, const char* kind)
{
    const QByteArray n = name.toByteArray().toLower();
    const qsizetype length = qsizetype(std::strlen(kind)) + 1;
    return n.size() >= length && (n[0] == '*' || n[0] == '$') && n.mid(1, length - 1) == kind
        && std::all_of(n.begin() + length, n.end(), isDigit);
}

DXFByteCheck::Kind kindOf(Obj t)
{
    switch (t) {
    case Obj::Line: return DXFByteCheck::Line;
    case Obj::Arc: return DXFByteCheck::Arc;
    case Obj::Circle: return DXFByteCheck::Circle;
    case Obj::Ellipse: return DXFByteCheck::Ellipse;
    case Obj::Spline: return DXFByteCheck::Spline;
    default: return DXFByteCheck::Polyline;
    }
}

// The counts by which dxflib sizes arrays, with the group that each counted
// item starts: spline knots (40), control points (10) and fit points (11),
// light polyline vertices (10), leader vertices (10).
struct CountRule
{
    int code;
    int item;
};

int countRules(Obj t, const CountRule** rules)
{
    static const CountRule spline[] = {{72, 40}, {73, 10}, {74, 11}};
    static const CountRule light[] = {{90, 10}};
    static const CountRule leader[] = {{76, 10}};
    switch (t) {
    case Obj::Spline: *rules = spline; return 3;
    case Obj::LightPolyline: *rules = light; return 1;
    case Obj::Leader: *rules = leader; return 1;
    default: *rules = nullptr; return 0;
    }
}

// One count of the object being read.
struct Count
{
    int codes = 0;               // count groups seen
    long long announced = 0;     // the first one's value, as dxflib reads it
    QByteArray text;             // and as it stands
    long long valueLine = -1;    // its value line (index)
    std::vector<long long> codeLines;
    long long itemsBefore = 0;   // items before the first count
    long long items = 0;
};

// A change to one line of the file for dxflib.
struct Edit
{
    long long line; // index
    bool insertAfter;
    QByteArray text;
};

// Splits the file into lines the way drawing readers do: a line feed ends
// a line (a carriage return before it stays in the line, as dxflib keeps
// it), and so does a carriage return alone.
class Lines
{
public:
    Lines(const char* begin, const char* end) : _p(begin), _end(end)
    {
        for (const char* q = begin; (q = static_cast<const char*>(std::memchr(q, '\r', size_t(end - q))));
             ++q)
            if (q + 1 == end || q[1] != '\n') {
                _loneCr = true;
                break;
            }
    }
    bool loneCr() const { return _loneCr; }
    // The next line's content [b, e) and whether a line end follows it;
    // false past the end. The text after the last line end is a line too.
    bool next(const char** b, const char** e, bool* ended)
    {
        if (_done)
            return false;
        *b = _p;
        const char* eol = _loneCr ? findEnd() : static_cast<const char*>(std::memchr(_p, '\n', size_t(_end - _p)));
        if (!eol) {
            *e = _end;
            *ended = false;
            _done = true;
            return true;
        }
        *e = eol;
        *ended = true;
        _p = eol + 1;
        return true;
    }

private:
    const char* findEnd() const
    {
        for (const char* q = _p; q < _end; ++q)
            if (*q == '\n' || (*q == '\r' && (q + 1 == _end || q[1] != '\n')))
                return q;
        return nullptr;
    }

    const char* _p;
    const char* _end;
    bool _loneCr = false;
    bool _done = false;
};

class Walk
{
public:
    Walk(DXFByteCheck& out, long long lines) : _out(out), _groups(lines / 2) {}

    // One group; false when the walk stops (a fault, or the end mark).
    bool group(long long codeLine, QByteArrayView codeText, long long valueLine, QByteArrayView value)
    {
        // dxflib keeps a code in an int: one beyond would wrap around (to 0,
        // an entity's start, for 4294967296).
        long long code = 0;
        if (!wholeNumber(codeText, &code) || code < INT_MIN || code > INT_MAX)
            return fail(DXFByteCheck::BadGroupCode, codeLine, codeText);
        if (code == 0 || code == 9) {
            const Obj next = code == 0 && value == QByteArrayView("EOF") ? Obj::Other : objectType(value);
            endObject(next);
            if (code == 0 && value == QByteArrayView("EOF")) {
                _out.endsWithEof = true;
                return false;
            }
            // A vertex that follows neither its polyline nor another vertex
            // belongs to no polyline.
            if (next == Obj::Vertex && !_hasPending)
                _out.orphanVertexLines.push_back(valueLine + 1);
            startObject(next, valueLine);
            return true;
        }
        if (code == 999)
            return true;
        if (_type == Obj::Hatch && (code == 92 || code == 93))
            _hatchLoops = true;
        if (_type == Obj::Block && code == 2)
            _block = isLayoutBlockOf(value, "paper_space") ? Block::Paper
                : isLayoutBlockOf(value, "model_space")    ? Block::Model
                                                           : Block::Other;
        if (code == 67)
            _inPaperSpace = leadingNumber(value) != 0;
        // Group 60 = 1 makes an entity invisible; dxflib does not read it.
        if (isRead(_type) && code == 60 && leadingNumber(value) == 1)
            _bad.invisible = true;
        if (isRealCode(code))
            noteNumber(code, value);
        if (isRead(_type) && isNumericCode(code) && _bad.badLine == 0 && !decimalNumber(value)) {
            _bad.badLine = valueLine + 1;
            _bad.badText = value.toByteArray();
        }
        for (int i = 0; i < _ruleCount; ++i) {
            Count& c = _counts[i];
            if (code == _rules[i].code && !countGroup(c, codeLine, valueLine, value))
                return false;
            if (code == _rules[i].item) {
                ++c.items;
                if (c.codes == 0)
                    ++c.itemsBefore;
            }
        }
        return true;
    }

    // The end of the bytes, or of the part before the end mark. The file's
    // numbers are all known now: each arc's and ellipse's angle texts are
    // judged by the precision of their writer.
    void finish()
    {
        endObject(Obj::Other);
        for (const AngleTexts& a : _angleTexts) {
            const DXFWriterPrecision writer = inferWriterPrecision({_angleNumbers, a.numbers, _fileNumbers}, a.start, a.end);
            _out.angleRounding[a.kind].push_back(spanRounding(a.start, a.end, writer));
        }
    }

    std::vector<Edit> edits;

private:
    bool fail(DXFByteCheck::Fault fault, long long line, QByteArrayView text)
    {
        _out.fault = fault;
        _out.line = line + 1;
        _out.text = text.toByteArray();
        return false;
    }

    bool countGroup(Count& c, long long codeLine, long long valueLine, QByteArrayView value)
    {
        // dxflib's own reading of the count sizes its arrays, whatever
        // follows the digits.
        const long long n = leadingNumber(value);
        if (c.codes++ == 0) {
            c.announced = n;
            c.text = value.toByteArray();
            c.valueLine = valueLine;
        }
        c.codeLines.push_back(codeLine);
        // dxflib makes room for every count it meets: together they may not
        // claim more items than the file has groups.
        if (n > 0)
            _announcedTotal = n > _groups - _announcedTotal ? _groups + 1 : _announcedTotal + n;
        if (_announcedTotal > _groups)
            return fail(DXFByteCheck::CountTooLarge, valueLine, value);
        return true;
    }

    void startObject(Obj type, long long typeLine)
    {
        _type = type;
        _typeLine = typeLine;
        _bad = DXFObjectFacts();
        _ruleCount = countRules(type, &_rules);
        _hatchLoops = false;
        _inPaperSpace = false;
        _angleDigits[0] = _angleDigits[1] = DXFWrittenDigits();
        _entityNumbers = DXFNumberEvidence();
        if (type == Obj::BlockEnd)
            _block = Block::None;
        for (Count& c : _counts)
            c = Count();
        if (type == Obj::Polyline || type == Obj::LightPolyline)
            _out.lightPolylines.push_back(type == Obj::LightPolyline);
        if (isRead(type) && type != Obj::Vertex)
            _ordinal = _ordinals[kindOf(type)]++;
    }

    // Every count becomes the number of items that follow it, so that
    // dxflib makes room for exactly those and hands all of them over.
    void mendCounts(DXFObjectFacts* facts)
    {
        for (int i = 0; i < _ruleCount; ++i) {
            const Count& c = _counts[i];
            if (facts && i < 3) {
                facts->announced[i] = c.codes ? c.announced : DXFObjectFacts::notGiven;
                facts->found[i] = c.items;
            }
            if (c.codes == 1 && c.itemsBefore == 0) {
                // Any other text ("12F", "+3") is written as the number.
                if (c.text != QByteArray::number(c.items))
                    edits.push_back({c.valueLine, false, QByteArray::number(c.items)});
                continue;
            }
            // No count (dxflib would keep the last entity's), several, or
            // items before it: one count in front, the others made comments.
            edits.push_back(
                {_typeLine, true, QByteArray::number(_rules[i].code) + '\n' + QByteArray::number(c.items) + '\n'});
            for (long long l : c.codeLines)
                edits.push_back({l, false, QByteArrayLiteral("999")});
        }
    }

    void endObject(Obj following)
    {
        // dxflib forgets the last hatch's boundary only at a hatch's first
        // loop group, and hands it over again for every hatch without one:
        // a loop group that starts none makes it forget.
        if (_type == Obj::Hatch && !_hatchLoops)
            edits.push_back({_typeLine, true, QByteArrayLiteral("92\n0\n")});
        // A viewport shows model space on a paper layout: dxflib hands it
        // over to no one, so it is counted here.
        if (_type == Obj::Viewport && (_block == Block::Paper || (_block == Block::None && _inPaperSpace)))
            ++_out.paperSpaceViewports;
        if (_type != Obj::Other) {
            DXFObjectFacts facts = _bad;
            facts.ordinal = _ordinal;
            facts.line = _typeLine + 1;
            mendCounts(&facts);
            if (_type == Obj::Polyline) {
                _pending = facts;
                _hasPending = true;
            } else if (_type == Obj::Vertex) {
                if (_hasPending && _pending.badLine == 0 && facts.badLine) {
                    _pending.badLine = facts.badLine;
                    _pending.badText = facts.badText;
                }
            } else if (isRead(_type)) {
                keep(kindOf(_type), facts);
            }
            if (_type == Obj::Arc || _type == Obj::Ellipse)
                _angleTexts.push_back({kindOf(_type), _angleDigits[0], _angleDigits[1], _entityNumbers});
        }
        if (_hasPending && following != Obj::Vertex) {
            _pending.noSequenceEnd = following != Obj::SequenceEnd;
            keep(DXFByteCheck::Polyline, _pending);
            _hasPending = false;
        }
        _type = Obj::Other;
        _ruleCount = 0;
    }

    void keep(DXFByteCheck::Kind kind, const DXFObjectFacts& f)
    {
        if (f.badLine || f.invisible || f.noSequenceEnd || f.countsDisagree(0) || f.countsDisagree(1) || f.countsDisagree(2))
            _out.facts[kind].push_back(f);
    }

    DXFByteCheck& _out;
    const long long _groups;
    long long _announcedTotal = 0;
    Obj _type = Obj::Other;
    long long _typeLine = 0;
    long long _ordinal = 0;
    long long _ordinals[DXFByteCheck::KindCount] = {};
    DXFObjectFacts _bad;
    const CountRule* _rules = nullptr;
    int _ruleCount = 0;
    Count _counts[3];
    void noteNumber(long long code, QByteArrayView value)
    {
        // Only the numbers of the entities read speak for the routine that
        // printed their angles: the header's (time stamps among them) and
        // the tables' are written once, often by another routine, and
        // would make a drawing's reading depend on them.
        if (!isRead(_type))
            return;
        const DXFWrittenDigits d = DXFWrittenDigits::of(value);
        _fileNumbers.add(d);
        // dxflib keeps an entity's last value of a code. The angles are
        // judged apart from the entity's other numbers, which may come from
        // another routine.
        if ((_type == Obj::Arc && (code == 50 || code == 51)) || (_type == Obj::Ellipse && (code == 41 || code == 42))) {
            _angleDigits[code == 50 || code == 41 ? 0 : 1] = d;
            _angleNumbers.add(d);
        } else {
            _entityNumbers.add(d);
        }
    }

    // The digits of an arc's or ellipse's start and end, as written, and
    // what the real numbers of the object and of the file's entities show.
    DXFWrittenDigits _angleDigits[2];
    DXFNumberEvidence _entityNumbers;
    DXFNumberEvidence _fileNumbers;
    // Every angle text of the file's arcs and ellipses: their routine's.
    DXFNumberEvidence _angleNumbers;
    struct AngleTexts
    {
        DXFByteCheck::Kind kind;
        DXFWrittenDigits start, end;
        DXFNumberEvidence numbers;
    };
    std::vector<AngleTexts> _angleTexts;
    DXFObjectFacts _pending;
    bool _hasPending = false;
    bool _hatchLoops = false;
    // The block being defined (None outside the blocks), and the object's
    // paper-space flag (group 67).
    enum class Block { None, Model, Paper, Other };
    Block _block = Block::None;
    bool _inPaperSpace = false;
};

// The file for dxflib: the edits made, every line ended by a line feed
// (one alone or after its carriage return), up to the end-of-file mark.
QByteArray rewrite(const char* begin, const char* end, std::vector<Edit> edits, long long lastLine)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.line != b.line ? a.line < b.line : (!a.insertAfter && b.insertAfter);
    });
    QByteArray out;
    out.reserve(qsizetype(end - begin) + qsizetype(edits.size()) * 8);
    Lines lines(begin, end);
    const char *b = nullptr, *e = nullptr;
    bool ended = false;
    auto edit = edits.cbegin();
    for (long long index = 0; index <= lastLine && lines.next(&b, &e, &ended); ++index) {
        bool replaced = false;
        for (; edit != edits.cend() && edit->line == index && !edit->insertAfter; ++edit) {
            out += edit->text;
            replaced = true;
        }
        if (!replaced)
            out.append(b, e - b);
        // A carriage return alone becomes a line feed; the end mark's line
        // is ended too.
        if (ended || index == lastLine || (edit != edits.cend() && edit->line == index))
            out += '\n';
        for (; edit != edits.cend() && edit->line == index; ++edit)
            out += edit->text;
    }
    return out;
}

} // namespace

DXFByteCheck DXFByteCheck::check(const QByteArray& bytes)
{
    DXFByteCheck result;
    if (isBinary(bytes)) {
        result.fault = Binary;
        result.line = 1;
        return result;
    }
    if (isUtf16(bytes)) {
        result.fault = Utf16;
        result.line = 1;
        return result;
    }
    const char* begin = bytes.constData();
    const char* const end = begin + bytes.size();
    // A UTF-8 byte-order mark is no part of the first group code.
    const bool bom = bytes.startsWith("\xef\xbb\xbf");
    if (bom)
        begin += 3;
    if (allBlank(begin, end)) {
        result.fault = Empty;
        return result;
    }
    long long lineCount = 0;
    {
        Lines counting(begin, end);
        const char *b, *e;
        bool ended;
        while (counting.next(&b, &e, &ended))
            ++lineCount;
    }
    Lines lines(begin, end);
    Walk walk(result, lineCount);
    const char *codeB = nullptr, *codeE = nullptr, *b = nullptr, *e = nullptr;
    bool ended = false, needsRewrite = bom || lines.loneCr();
    long long index = 0, lastLine = -1;
    for (; lines.next(&b, &e, &ended); ++index) {
        if (e - b > MaxLineLength) {
            result.fault = LongLine;
            result.line = index + 1;
            result.length = e - b;
            return result;
        }
        if (index % 2 == 0) {
            codeB = b;
            codeE = e;
            // Blank lines at the very end are no group.
            if (stripped(b, e).isEmpty() && allBlank(b, end))
                break;
            continue;
        }
        if (!walk.group(index - 1, stripped(codeB, codeE), index, stripped(b, e)))
            break;
    }
    // (A last code line without a line end and without its value is no
    // group for dxflib either.)
    if (result.fault != None)
        return result;
    walk.finish();
    if (result.endsWithEof) {
        lastLine = index;
        // What follows the end mark is not read; blanks are not worth a word.
        const char* rest = ended ? e + 1 : end;
        long long line = index + 2;
        Lines after(rest, end);
        while (after.next(&b, &e, &ended)) {
            if (!allBlank(b, e)) {
                result.afterEofLine = line;
                break;
            }
            ++line;
        }
        needsRewrite = needsRewrite || rest != end;
    }
    needsRewrite = needsRewrite || !walk.edits.empty();
    result.readable = needsRewrite ? rewrite(begin, end, std::move(walk.edits), result.endsWithEof ? lastLine : LLONG_MAX)
                                   : bytes;
    return result;
}

} // namespace dxf
