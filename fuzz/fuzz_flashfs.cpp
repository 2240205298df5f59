// links: machine
// The memory card's file system read from a damaged card: a card of one of
// three geometries is formatted and given a few files by the file system's
// own writer (once), then each input changes bytes of the file-system area
// (records of a 3-byte offset, a length byte and that many bytes) before the
// card is mounted, listed, scanned and every file read back. Bit 7 of the
// first byte also deletes the first file (if any) and writes a new one. Three bytes
// left after the records name a fault of the card during that put: bits 7-6
// of the first a worn cell (1), a bad block (2) or two worn cells (3), the
// rest an offset into the file-system area.
// Bit 6 of the first byte takes instead a card with a history (of one of
// three geometries, several sectors each): files put and deleted until
// compactions have moved blocks more than once and the spare lies before
// sectors holding files; with bit 5 too, half of them structured (zeros,
// one byte value, 0xFF, a repeated 32-byte record), names put again and
// puts until the card is full. There bit 7 does the work a card in use
// sees after a fault: two puts that compact (the fault during the first),
// two deletes, a put that does not fit and a new mount; with bit 4, the
// last byte of the three also makes a block of the spare worn at each
// put's compaction.
// After every step, every file that read back before reads back the same:
// a mount changes nothing on the card, and the card mounts again after the
// put; a put that reports success reads back, also after a new mount. A
// file whose own bytes (its blocks, their entries, their sectors' states)
// the input left alone reads back as put, or is refused as damaged where
// the card's bytes alone show that nothing tells its bytes from another's
// (judged by trying every reading of the holders of its numbers, and
// whether its check word holds for a longer size its last block allows),
// or refused by name where another finished file has its name and type and
// the card does not tell them apart (a copy a delete cut off left part
// deleted is told from a whole one).
// Where the input is one cleared bit at most (a fault of the card's own
// kind), or two of a class (one in a data block's number, one in a data
// block), no file at all reads whole with bytes other than its own.
#include "fuzz/FuzzCommon.h"

#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"
#include "machine/card/tests/CardCopies.h"
#include "machine/card/tests/CardHistory.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Geometry
{
    int total, sector;
};
const Geometry geometries[] = {{512 << 10, 2 << 10}, {1 << 20, 4 << 10}, {1 << 20, 64 << 10}};

EmulatedCard* current = nullptr;

std::vector<char> content(int length)
{
    std::vector<char> data(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        data[size_t(i)] = char(i * 7 + length);
    return data;
}

int putFile(const char* name, int length, char type, int* header = nullptr)
{
    file_info info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, name, std::strlen(name));
    info.time = 1700000000u;
    info.type = type;
    file_handle fh;
    int rc = flash_create(&info, &fh);
    const std::vector<char> data = content(length);
    for (int done = 0; rc == 0 && done < length; done += 128)
        rc = flash_write(&fh, data.data() + done, std::min(128, length - done));
    if (header)
        *header = fh.hdr;
    return rc == 0 ? flash_close(&fh) : rc;
}

// A card made once, with what its files hold and where they lie.
struct MadeCard
{
    std::vector<std::uint8_t> image;
    history::Files files;
    history::Layouts layouts;
    int blksize = 0;
};

// Makes a card with `make` on a formatted one of this geometry.
template<typename Make>
MadeCard makeCard(const Geometry& geometry, Make make)
{
    MadeCard made;
    EmulatedCard card(geometry.total, geometry.sector);
    current = &card;
    flash_reset();
    if (flash_format(nullptr) == 0 && flash_mount() == 0) {
        made.files = make(card);
        made.layouts = history::layouts(card);
        made.blksize = flash_geometry().blksize;
        flash_unmount();
    }
    flash_reset();
    made.image = card.bytes();
    current = nullptr;
    return made;
}

// A formatted card holding three files, made once per geometry.
const MadeCard& baseImage(int g)
{
    static MadeCard cards[3];
    if (cards[g].image.empty())
        cards[g] = makeCard(geometries[g], [](EmulatedCard&) {
            history::Files files;
            for (const auto& [name, length, type] : {std::tuple<const char*, int, char>{"board one.cod", 300, FLASH_TYPE_PROJECT},
                                                     {"scan", 5000, FLASH_TYPE_SCAN},
                                                     {"trace log", 17, FLASH_TYPE_TRACE}})
                if (putFile(name, length, type) == 0)
                    files[name] = content(length);
            return files;
        });
    return cards[g];
}

// Cards with a history: eight and sixteen sectors of 8 KiB, four of 64 KiB.
const Geometry historyGeometries[] = {
    {history::kTotal, history::kSector}, {0x40000 + 16 * (8 << 10), 8 << 10}, {0x40000 + 4 * (64 << 10), 64 << 10}};

// A card with a history, made once per geometry and kind.
const MadeCard& historyImage(int g, bool structured)
{
    static MadeCard cards[2][3];
    MadeCard& card = cards[structured][g];
    if (card.image.empty())
        card = makeCard(historyGeometries[g], [structured](EmulatedCard& c) {
            return (structured ? history::makeStructuredHistory(c) : history::makeHistory(c)).files;
        });
    return card;
}

// Every file that reads back whole, as its name and bytes.
using Files = std::set<std::pair<std::string, std::vector<char>>>;

bool readWhole(int address, std::vector<char>* out)
{
    file_handle fh;
    if (flash_open(address, &fh) != 0)
        return false;
    out->assign(fh.size, 0);
    int length = int(out->size());
    const int rc = flash_read(&fh, out->data(), &length);
    flash_close(&fh);
    return rc == 0 && length == int(out->size());
}

Files readable()
{
    Files files;
    int address = 0;
    for (int i = 0; i < 1000 && flash_dir(&address, 0) == 0; ++i) {
        file_info info;
        std::vector<char> data;
        if (flash_stat(address, &info) == 0 && readWhole(address, &data))
            files.emplace(std::string(info.name, strnlen(info.name, 32)), data);
    }
    return files;
}

// Names the files of `before` that `now` lacks or holds changed.
void requireKept(const Files& now, const Files& before, const char* step)
{
    if (std::includes(now.begin(), now.end(), before.begin(), before.end()))
        return;
    QString missing;
    for (const auto& file : before)
        if (!now.count(file))
            missing += QString::fromStdString(file.first) + QLatin1Char(' ');
    fuzz::require(false, step, missing.trimmed());
}

// A mount that writes nothing; false when the card does not mount.
bool mountUnchanged(const EmulatedCard& card)
{
    const std::vector<std::uint8_t> image = card.bytes();
    const bool mounted = flash_mount() == 0;
    fuzz::require(card.bytes() == image, "a mount changed the card");
    return mounted;
}

void readAll(int address)
{
    file_handle fh;
    if (flash_open(address, &fh) != 0)
        return;
    char chunk[1024];
    for (int i = 0; i < 64; ++i) {
        int length = int(sizeof chunk);
        if (flash_read(&fh, chunk, &length) != 0 || length <= 0)
            break;
    }
    (void)flash_tell(&fh);
    (void)flash_seek(&fh, 100);
    flash_close(&fh);
}

// The fault the last three bytes of an input name, on for one put.
history::Work faultOf(const uint8_t* tail, int area)
{
    history::Work work;
    if (!tail)
        return work;
    const int kind = tail[0] >> 6;
    const int at = FLS_mirrorBase + int(unsigned((tail[0] & 0x0F) << 16 | tail[1] << 8 | tail[2]) % unsigned(area));
    if (kind == 2) {
        work.badAt = at;
    } else if (kind != 0) {
        work.wornAt = at;
        work.wornBytes = kind == 3 ? 2 : 1;
    }
    return work;
}

void setFault(EmulatedCard& card, const uint8_t* tail, int area)
{
    const history::Work work = faultOf(tail, area);
    card.badFrom = work.badAt;
    card.badTo = work.badAt < 0 ? -1 : work.badAt + 1;
    card.wornFrom = work.wornAt;
    card.wornTo = work.wornAt < 0 ? -1 : work.wornAt + work.wornBytes;
}

// The bytes of the file-system area an input changed, and whether the
// change is one cleared bit at most: a fault of the card's own kind.
struct Change
{
    std::vector<int> at;
    bool ownKind = true;
};

// Where a byte of the card lies: in the number of a data block's table
// entry in use, or in a data block in use.
enum class Place { Other, DataNumber, DataBytes };

Place placeOf(const std::vector<std::uint8_t>& base, int at, int sector, int blk)
{
    const int start = at / sector * sector, off = at % sector;
    const auto dataInUse = [&](int e) {
        const size_t entry = size_t(start + history::kTable + 6 * e);
        return e >= 1 && e < sector / blk && base[entry] == 0x0F && base[entry + 5] == FLASH_BLK_DATA;
    };
    if (off >= history::kTable && off < history::kTable + 6 * (sector / blk)) {
        const int e = (off - history::kTable) / 6, k = (off - history::kTable) % 6;
        return k >= 1 && k <= 4 && dataInUse(e) ? Place::DataNumber : Place::Other;
    }
    return dataInUse(off / blk) ? Place::DataBytes : Place::Other;
}

// One cleared bit at most is a fault of the card's own kind; so are two of
// the class of two faults the reader must see through: one in the number
// of a data block (it may repeat another file's number), one in a data
// block's bytes (that file's own block of the number, say).
Change changeOf(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& now, int sector, int blk)
{
    Change change;
    int cleared = 0;
    std::vector<Place> places;
    for (size_t i = size_t(FLS_mirrorBase); i < now.size(); ++i) {
        if (now[i] == base[i])
            continue;
        change.at.push_back(int(i));
        change.ownKind = change.ownKind && (now[i] & ~base[i]) == 0;
        cleared += __builtin_popcount(unsigned(base[i] & ~now[i]));
        places.push_back(blk > 0 ? placeOf(base, int(i), sector, blk) : Place::Other);
    }
    const bool twoOfTheClass = cleared == 2 && places.size() == 2
        && std::count(places.begin(), places.end(), Place::DataNumber) == 1
        && std::count(places.begin(), places.end(), Place::DataBytes) == 1;
    change.ownKind = change.ownKind && (cleared <= 1 || twoOfTheClass);
    return change;
}

// Right after the mount, the card's files judged against what was put
// (see the top). Returns the files that must stay whole through the work
// that follows; *written gets what every file may read whole as: what was
// put, or for a file whose own bytes an input of another kind changed,
// what it read as after the mount.
history::Files judgeFiles(const EmulatedCard& card, const MadeCard& made, const Change& change,
                          history::Files* written)
{
    const history::Files now = history::readable();
    std::map<std::string, int> named;
    for (int address = 0, i = 0; i < 1000 && flash_dir(&address, 0) == 0; ++i) {
        file_info info;
        if (flash_stat(address, &info) == 0)
            ++named[std::string(info.name, strnlen(info.name, 32))];
    }
    history::Files intact;
    *written = made.files;
    for (const auto& file : made.layouts) {
        const std::string& name = file.first;
        const history::Layout& layout = file.second;
        const std::vector<char>& put = made.files.at(name);
        const auto read = now.find(name);
        // The rest of the last block past the size is no byte of the
        // file's. Another finished file of its name leaves nothing to tell
        // which a lookup means: refused; copies of one header (one number)
        // are one file.
        const bool twin = history::sharesName(card, made.blksize, layout.header);
        const bool touched = (named[name] > 1 && !twin)
            || std::any_of(change.at.begin(), change.at.end(), [&](int at) {
                   return history::owns(layout, at, card.sectorSize(), made.blksize)
                       && !history::pastSize(layout, at, made.blksize);
               });
        if (touched && !change.ownKind) {
            if (read != now.end())
                (*written)[name] = read->second;
            continue;
        }
        const QString which = QString::fromStdString(name);
        fuzz::require(read == now.end() || history::readsAsPut(put, read->second),
                      "a file read whole with bytes not its own", which);
        if (touched)
            continue;
        // Of the files of one name, a copy a delete cut off left part
        // deleted (its last blocks freed and marked dead) is told from a
        // whole one, which the name then means.
        const copies::ByName named = twin ? copies::byName(card, made.blksize, layout.header) : copies::ByName::Alone;
        if (named == copies::ByName::Refused) {
            std::vector<char> data;
            fuzz::require(getFile(layout.header, data) == FLASH_ESAMENAME,
                          "a file whose name another file has was not refused", which);
            continue;
        }
        if (named == copies::ByName::SetAside) {
            std::vector<char> data;
            fuzz::require(getFile(layout.header, data) == FLASH_EDATA,
                          "a copy part deleted beside the file of its name was not refused as damaged", which);
            continue;
        }
        if (!history::toldApart(card, made.blksize, layout)) {
            std::vector<char> data;
            fuzz::require(getFile(findFile(name.c_str()), data) == FLASH_EDATA,
                          "a file whose bytes cannot be told from another's was not refused as damaged", which);
            continue;
        }
        fuzz::require(read != now.end() && read->second == put, "a file the input left alone did not read as put",
                      which);
        intact[name] = put;
    }
    return intact;
}

// The work after the faults on a card with a history: the files that must
// stay whole do, and none reads whole with bytes other than it may.
void workOnHistory(EmulatedCard& card, const history::Files& intact, const history::Files& written,
                   history::Work work)
{
    const std::string failure = history::workAfterFault(card, intact, written, work);
    fuzz::require(failure.empty(), "the work after a fault on a card with a history",
                  QString::fromStdString(failure));
}

// Deletes the first file (if any) and writes a new one, the files that read back
// before kept throughout.
void deleteAndPut(EmulatedCard& card, int first, const uint8_t* fault, int area)
{
    Files expected = readable();
    if (first) {
        file_info gone;
        std::vector<char> goneData;
        const bool goneReadable = flash_stat(first, &gone) == 0 && readWhole(first, &goneData);
        (void)flash_delete(first);
        if (goneReadable)
            expected.erase({std::string(gone.name, strnlen(gone.name, 32)), goneData});
        requireKept(readable(), expected, "a delete lost another file");
    }
    if (fault)
        setFault(card, fault, area);
    const int rc = putFile("new", 700, FLASH_TYPE_PROJECT);
    card.wornFrom = card.wornTo = card.badFrom = card.badTo = -1;
    if (rc == 0)
        expected.emplace("new", content(700));
    requireKept(readable(), expected, "a put lost a file, or reported success over one that does not read");
    flash_unmount();
    fuzz::require(mountUnchanged(card), "the card does not mount after a put");
    requireKept(readable(), expected, "a file was lost after a put and a mount");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool installed = (FLS_setTransportFactory([] { return current->transport(); }), true);
    (void)installed;
    if (size < 1)
        return 0;
    const unsigned flags = data[0];
    const int g = int(flags % 3);
    const bool withHistory = flags & 0x40;
    const Geometry& geometry = withHistory ? historyGeometries[g] : geometries[g];
    const MadeCard& made = withHistory ? historyImage(g, flags & 0x20) : baseImage(g);
    EmulatedCard card(geometry.total, geometry.sector);
    card.bytes() = made.image;
    const int area = card.totalSize() - FLS_mirrorBase;
    fuzz::Input in(data + 1, size - 1);
    while (in.size() >= 4) {
        const int offset = int((in.byte() << 16 | in.byte() << 8 | in.byte()) % unsigned(area));
        const int length = int(std::min<size_t>(in.byte() + 1u, in.size()));
        const int n = std::min(length, area - offset);
        for (int i = 0; i < n; ++i)
            card.bytes()[size_t(FLS_mirrorBase + offset + i)] = std::uint8_t(in.byte());
    }
    const uint8_t* fault = in.size() == 3 ? in.data() : nullptr;
    const Change change = changeOf(made.image, card.bytes(), geometry.sector, made.blksize);

    current = &card;
    flash_reset();
    if (mountUnchanged(card)) {
        history::Files written;
        const history::Files intact = judgeFiles(card, made, change, &written);
        const Files before = readable();
        (void)flash_freespace();
        (void)flash_scan();
        int address = 0, first = 0;
        for (int i = 0; i < 1000 && flash_dir(&address, 0) == 0; ++i) {
            file_info info;
            if (flash_stat(address, &info) != 0)
                continue;
            if (!first)
                first = address;
            unsigned sum = 0;
            (void)flash_cksum(address, &sum);
            readAll(address);
        }
        requireKept(readable(), before, "reading lost a file");
        if ((flags & 0x80) && withHistory) {
            history::Work work = faultOf(fault, area);
            if (fault && (flags & 0x10))
                work.wornSpareBlock = 1 + fault[2] % (card.sectorSize() / made.blksize - 1);
            workOnHistory(card, intact, written, work);
        } else if (flags & 0x80) {
            deleteAndPut(card, first, fault, area);
        }
        flash_unmount();
    }
    flash_reset();
    current = nullptr;
    return 0;
}
