// Runs a fuzz target without libFuzzer: every file named, and every file of
// every folder named (in name order), goes once through
// LLVMFuzzerTestOneInput. A folder that does not exist is skipped, so a
// target without regression inputs passes. Sanitizers and the test's time
// limit catch what the input provokes.
#include "fuzz/FuzzCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bool runFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray input = file.readAll();
    std::printf("replay: %s (%lld bytes)\n", qPrintable(path), (long long)input.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    fuzz::init();
    int count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(arg);
        if (info.isDir()) {
            const QStringList names = QDir(arg).entryList(QDir::Files, QDir::Name);
            for (const QString& name : names) {
                ok = runFile(QDir(arg).filePath(name)) && ok;
                ++count;
            }
        } else if (info.exists()) {
            ok = runFile(arg) && ok;
            ++count;
        }
    }
    std::printf("replay: %d inputs\n", count);
    return ok ? 0 : 1;
}
