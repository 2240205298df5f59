// links: shell
// The stored contents of a toolbar, read back from the settings store (new
// form "name:Y,SEP,name:N", older form "name,SEP,name"): restored onto a
// toolbar that ends in fixed input widgets, then written again.
#include "fuzz/FuzzCommon.h"

#include "widgets/CustomizeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Widgets need the widget application; the shared set-up keeps it.
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
    fuzz::init();
    static QMainWindow* owner = [] {
        auto* w = new QMainWindow;
        for (const char* n : {"MakePatternAction", "EditCutoutAction", "MergeNormalAction", "MergeAdditiveAction",
                              "A", "B"})
            (new QAction(QString::fromLatin1(n), w))->setObjectName(QString::fromLatin1(n));
        return w;
    }();
    QToolBar bar(owner);
    bar.addWidget(new QLabel(QStringLiteral("Depth:")));
    bar.addSeparator();
    bar.addWidget(new QCheckBox(QStringLiteral("Pierced")));
    CustomizeDialog dialog(owner);
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    if (dialog.restoreToolbar(&bar, text)) {
        // What was restored is written back in the new form, and reads back
        // the same.
        const QString again = dialog.saveToolbar(&bar);
        dialog.restoreToolbar(&bar, again);
        if (dialog.saveToolbar(&bar) != again)
            __builtin_trap();
    }
    return 0;
}
