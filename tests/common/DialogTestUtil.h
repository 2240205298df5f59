#pragma once
// What the dialog tests share: a settings store of their own, the standard
// bits, message boxes answered by script and remembered, small boards, and
// pictures of the dialogs as test artifacts.
#include "bits/StandardBits.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/settings/QelSettings.h"
#include "model/board/Board.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace dialogtest {

// One shown box.
struct Box
{
    MessageService::Kind kind;
    QString caption;
    QString text;
    QStringList buttons;
    int defaultButton;
    int escapeButton;
};

// Answers every box with the next scripted answer (the default button when
// the script ran out) and remembers what was shown.
class ScriptedBoxes : public MessageService
{
public:
    ScriptedBoxes() { MessageService::install(this); }
    ~ScriptedBoxes() override { MessageService::install(nullptr); }

    int show(Kind kind, QWidget*, const QString& caption, const QString& text, const QString& b0,
             const QString& b1, const QString& b2, int def, int esc) override
    {
        QStringList buttons;
        for (const QString& b : {b0, b1, b2})
            if (!b.isEmpty())
                buttons.append(b);
        shown.append(Box{kind, caption, text, buttons, def, esc});
        if (answers.isEmpty())
            return def;
        return answers.takeFirst();
    }

    QList<Box> shown;
    QList<int> answers;
};

// Help topics asked for, and the active board's unit as the main window
// would tell it.
class RecordingHooks : public AppHooks
{
public:
    RecordingHooks() { AppHooks::install(this); }
    ~RecordingHooks() override { AppHooks::install(nullptr); }

    QWidget* mainWindow() const override { return window; }
    bool showHelpTopic(int topic) override
    {
        topics.append(topic);
        return true;
    }
    QString boardSystem(bool* metric) const override
    {
        if (unit.isEmpty())
            return QString();
        if (metric)
            *metric = unit == QLatin1String("cm");
        return unit;
    }

    QWidget* window = nullptr;
    QString unit;
    QList<int> topics;
};

// A settings store in a folder of the test's own.
class IsolatedSettings
{
public:
    IsolatedSettings()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
        QelSettings::resetCaches();
    }
    ~IsolatedSettings() { QelSettings::resetCaches(); }

private:
    QTemporaryDir m_dir;
};

class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initStandardBits(); }

    IsolatedSettings settings;
    ScriptedBoxes boxes;
    RecordingHooks hooks;
};

// A small board: length and width in cells, the thickness the tests are
// about.
inline std::unique_ptr<Board> board(int upm, int thickness, MeasureSystem ms = Inches)
{
    return std::make_unique<Board>(upm, 200, 120, thickness, ms, QStringLiteral("test"));
}

// Types a text into a field as the user would (clearing it first), so the
// field's validator has its say.
inline void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Chooses the combo box's item `index` as the user does: a click opens its
// list, a click on the row chooses it (also the item already shown). False
// when the list does not show.
inline bool chooseItem(QComboBox* box, int index)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, testutil::patience))
        return false;
    // The list takes no click in its first moments (it would be the release
    // of the click that opened it): a wait at least that long (a busy
    // machine only makes it longer).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([list] { return !list->isVisible(); }, testutil::patience);
}

// The widgets the Tab key visits from `start` on, `count` of them: those
// that take focus by Tab, are enabled, would be visible in the dialog and
// hand their focus to no other widget.
inline QList<QWidget*> tabStops(QWidget* dialog, QWidget* start, int count)
{
    QList<QWidget*> stops{start};
    QWidget* w = start;
    for (int guard = 0; stops.size() < count && guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (w == start
            || ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(dialog)
                && !w->focusProxy()))
            stops.append(w);
    }
    return stops;
}

// Shows the dialog, lets it lay out and keeps a picture of it.
inline void picture(QDialog& dialog, const QString& name)
{
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::patience));
    QCoreApplication::processEvents(); // the layout that follows the show
    EXPECT_FALSE(screenshot::save(dialog.grab().toImage(), name).isEmpty()) << name.toStdString();
}

} // namespace dialogtest
