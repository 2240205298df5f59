// A parent of the font helper for the client's tests: it starts the helper
// given on its command line from a worker thread that ends at once (as the
// font client restarts a helper on its job thread), prints the helper's
// process id, and lives until its standard input closes. The helper must
// outlive the thread and end with this program.
#include "text/client/HelperProcess.h"

#include <QCoreApplication>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
HelperProcess* helper = nullptr; // left running when the thread ends
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 1;
    qint64 pid = -1;
    std::thread worker([&] {
        helper = new HelperProcess;
        QString error;
        if (!helper->start(QString::fromLocal8Bit(argv[1]),
                           {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])}, true, &error))
            return;
        QByteArray line;
        if (helper->readLine(&line, 10000) == HelperProcess::GotLine)
            pid = helper->pid();
    });
    worker.join();
    std::printf("%lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return pid > 0 ? 0 : 2;
}
