#pragma once
// What a drawing file's bytes must be before dxflib may read them. dxflib
// never returns on a line of 1024 characters or more (every binary drawing
// has such lines), and it sizes some arrays from counts in the file before
// reading what they count; such files are refused here, with the line that
// shows the fault. The same walk notes whether the file ends with its
// end-of-file mark, which a file cut off in the middle lacks.
#include <QByteArray>

namespace dxf {

struct DXFByteCheck
{
    enum Fault {
        None,
        Binary,       // the binary form's header
        LongLine,     // a line too long for dxflib
        CountTooLarge // a count larger than the file could hold
    };

    // dxflib reads lines into a buffer of this size, with its end mark.
    static constexpr int MaxLineLength = 1023;

    Fault fault = None;
    // The 1-based line of the fault, and that line's length for LongLine.
    long long line = 0;
    long long length = 0;
    // True when the last group with code 0 is "EOF".
    bool endsWithEof = false;

    static DXFByteCheck check(const QByteArray& bytes);
};

} // namespace dxf
