#include "fuzz/FuzzCommon.h"

#include "foundation/messages/QelMessageBox.h"

#include <QGuiApplication>
#include <cstdlib>

namespace {

// Answers every box with its default button, without a window or a log line.
class SilentMessages : public MessageService
{
public:
    int show(Kind, QWidget*, const QString&, const QString&, const QString&, const QString&,
             const QString&, int defaultButtonNumber, int) override
    {
        return defaultButtonNumber;
    }
};

void quiet(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        // A fatal message marks a programming error: let the fuzzer see it.
        std::fprintf(stderr, "fatal: %s\n", qPrintable(text));
        std::abort();
    }
}

} // namespace

namespace fuzz {

void require(bool holds, const char* property, const QString& detail)
{
    if (holds)
        return;
    std::fprintf(stderr, "property does not hold: %s: %s\n", property, qPrintable(detail));
    std::abort();
}

void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QEL_TEST", "1");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // A target that needs widgets made the widget application first.
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QGuiApplication(argc, argv); // lives until exit
    (void)app;
    static SilentMessages messages;
    MessageService::install(&messages);
    if (qEnvironmentVariableIsEmpty("QEL_FUZZ_VERBOSE"))
        qInstallMessageHandler(quiet);
}

} // namespace fuzz
