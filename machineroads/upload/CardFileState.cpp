#include "machineroads/upload/CardFileState.h"

#include "machine/card/FlashFs.h"

#include <algorithm>
#include <vector>

int readCardFileWhole(int address)
{
    file_handle fh;
    int rc = flash_open(address, &fh);
    if (rc != 0)
        return rc;
    std::vector<char> piece(4096);
    std::uint32_t done = 0;
    // At least one read: the card compares the check word of an empty file
    // too.
    do {
        int n = int(piece.size());
        rc = flash_read(&fh, piece.data(), &n);
        done += std::uint32_t(std::max(n, 0));
        if (rc == 0 && n <= 0 && done < fh.size)
            rc = FLASH_EDATA; // the size promised more than the card gave
    } while (rc == 0 && done < fh.size);
    flash_close(&fh);
    return rc;
}

int cardFileDamage(int address)
{
    file_info info;
    file_handle fh;
    int rc = flash_stat(address, &info);
    if (rc == 0)
        rc = flash_open(address, &fh);
    if (rc != 0)
        return rc;
    flash_close(&fh);
    // The programmer works the check word out over the file's blocks on
    // the card, a few exchanges a file where reading its bytes over the
    // link takes one for every 60; a list of files judges every row by it.
    // Where it does not hold, the bytes are read here whole and the card's
    // own comparison at their end decides.
    unsigned sum = 0;
    if (flash_cksum(address, &sum) == 0 && sum == info.cksum)
        return 0;
    return readCardFileWhole(address);
}
