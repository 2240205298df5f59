// links: shellcore
// Texts the shell reads from the system and the network: the kernel's list
// of TCP sockets with their owners (the first four bytes choose the ports
// looked for), and the update check's reply.
#include "fuzz/FuzzCommon.h"

#include "shell/core/help/UpdateCheck.h"
#include "shell/core/link/PeerCredentials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input in(data, size);
    const quint16 local = quint16(in.byte() << 8 | in.byte());
    const quint16 remote = quint16(in.byte() << 8 | in.byte());
    const QByteArray bytes = fuzz::bytes(in.data(), in.size());
    (void)peer::uidInListing(bytes, local, remote);
    (void)UpdateCheck::replyVersion(bytes);
    return 0;
}
