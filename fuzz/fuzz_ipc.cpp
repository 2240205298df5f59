// links: shellcore
// The single-instance link's readers of what another process sends: a
// request line arriving in pieces (the first byte chooses the piece size),
// read back as a request; the greeting and the answer a client checks; the
// display names of the environment made into a socket's name.
#include "fuzz/FuzzCommon.h"

#include "shell/core/link/IpcProtocol.h"
#include "shell/core/link/LinkPlace.h"
#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input in(data, size);
    const int piece = 1 + int(in.byte() % 64);
    const QByteArray bytes = fuzz::bytes(in.data(), in.size());

    ipc::LineReader reader;
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        if (reader.feed(bytes.mid(i, piece)) != ipc::LineReader::More)
            break;
    // Any name "is a file" now and then, so that joining pieces back runs too.
    auto someAreFiles = [](const QString& p) { return p.size() % 5 == 0; };
    (void)ipc::parseRequest(reader.line(), someAreFiles);
    (void)ipc::parseRequest(QString::fromLatin1(bytes), someAreFiles);
    (void)ipc::greetingAccepted(bytes, false);
    (void)ipc::greetingAccepted(bytes, true);
    (void)ipc::readAnswer(bytes);
    const qsizetype half = bytes.size() / 2;
    const QByteArray token = ipc::sessionToken("xcb", bytes.left(half), bytes.mid(half));
    for (char c : token)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
            __builtin_trap();
    return 0;
}
