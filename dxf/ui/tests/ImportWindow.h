#pragma once
// The import window as the tests drive it: shown on its start page with
// message boxes answered by script, files chosen by clicking the start
// page's buttons, screenshots of what it shows.
#include "dxf/ui/DXFStart.h"
#include "dxf/ui/DXFWinDialog.h"
#include "foundation/messages/QelMessageBox.h"
#include "tests/common/Wait.h"
#include "views/gl/GLWin.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#define SKIP_WITHOUT_OPENGL()                                                                \
    do {                                                                                      \
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())  \
            GTEST_SKIP() << "no OpenGL windows here (run under xvfb-run with Mesa)";          \
    } while (0)

namespace dxftest {

using namespace dxf;

class Boxes : public MessageService
{
public:
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int, int) override
    {
        shown << caption + QStringLiteral(": ") + text;
        return answer;
    }
    QStringList shown;
    int answer = 0;
};

inline void screenshot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    // A big drawing is drawn in slices: the picture waits for the whole
    // frame (a shown view only: a hidden one draws none).
    for (GLWin* v : w->findChildren<GLWin*>()) {
        if (!v->isVisible())
            continue;
        const int before = v->presentedFrames();
        v->updateGL();
        (void)QTest::qWaitFor([&] { return v->presentedFrames() > before; }, testutil::patience);
    }
    w->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

// Clicks the start page's picture button with that link where the page
// shows it.
inline void clickStartLink(DXFWinDialog& d, const char* link)
{
    QTextBrowser* browser = d.startPage()->browser();
    QTextDocument* doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != QLatin1String(link))
                continue;
            QTextCursor cursor(doc);
            cursor.setPosition(fragment.position());
            const QRect before = browser->cursorRect(cursor);
            cursor.setPosition(fragment.position() + 1);
            const QRect after = browser->cursorRect(cursor);
            const QPoint at((before.left() + after.left()) / 2, before.center().y());
            ASSERT_EQ(browser->anchorAt(at), QLatin1String(link)) << "no button under the pointer";
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    FAIL() << "no button " << link << " on the start page";
}

struct Window
{
    Boxes boxes;
    QTemporaryDir home;
    DXFWinDialog d{nullptr, "ImportDXFDialog"};

    Window()
    {
        qputenv("HOME", home.path().toLocal8Bit());
        d.setSamplesDir(home.filePath(QStringLiteral("no-samples")));
        d.showStartPage();
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    }
    void commit(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

} // namespace dxftest
