#pragma once
// Ends the digests and scramblers a record started, on every path out of
// its reader or writer, so that a failure never leaves a filter running on
// the stream (a later seek or record would meet it).
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "model/board/CarvingNode.h"
#include <memory>

// Disposes of a node whose record failed to read. Points read for it may
// have been claimed from the stream, which still looks at them when it
// closes; so the node outlives the stream: a node of a board stays with
// the board (in no tree) and is freed with it, any other node is freed
// when the stream closes.
inline void retireFailedNode(Fio* f, CarvingNode* node)
{
    if (!node || node->board())
        return;
    f->own(std::shared_ptr<void>(node, [](void* p) { delete static_cast<CarvingNode*>(p); }));
}

class RecordFilters
{
public:
    explicit RecordFilters(Fio* f) : m_f(f) { }
    ~RecordFilters()
    {
        while (m_scramblers-- > 0)
            m_f->stopEncrypt();
        while (m_digests-- > 0)
            m_f->getMd5();
    }
    RecordFilters(const RecordFilters&) = delete;
    RecordFilters& operator=(const RecordFilters&) = delete;

    void digestOn()
    {
        m_f->startMd5();
        ++m_digests;
    }
    void scramblerOn(uint32_t seed)
    {
        m_f->startEncrypt(seed);
        ++m_scramblers;
    }
    void scramblerOff()
    {
        if (m_scramblers > 0) {
            --m_scramblers;
            m_f->stopEncrypt();
        }
    }
    // Ends the digest and writes its checksum text.
    bool writeChecksum()
    {
        --m_digests;
        return Checksum::writeText(m_f);
    }
    // Ends the digest and compares the stored checksum text with it.
    bool verifyChecksum(const QString& failText)
    {
        --m_digests;
        return Checksum::verifyText(m_f, failText);
    }
    // Ends the digest without a checksum.
    void endDigest()
    {
        if (m_digests > 0) {
            --m_digests;
            m_f->getMd5();
        }
    }

private:
    Fio* m_f;
    int m_digests = 0;
    int m_scramblers = 0;
};
