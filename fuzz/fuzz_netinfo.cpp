// links: shellcore
// What the shell reads from the network: the update check's reply.
#include "fuzz/FuzzCommon.h"

#include "shell/core/help/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    (void)UpdateCheck::replyVersion(fuzz::bytes(data, size));
    return 0;
}
