#include "foundation/ui/FileChoice.h"

#include <QApplication>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// An installed chooser answers in turn, is told what was asked, and the one
// installed before it comes back when it goes.
TEST(FileChoice, ScriptedChoosersAnswerInTurnAndNest)
{
    ScriptedFileChooser outer({QStringLiteral("/a/outer.duz")});
    {
        ScriptedFileChooser inner({QStringLiteral("/tmp/x.mcn"), QString()});
        EXPECT_EQ(chooseFileToSave(nullptr, QStringLiteral("Save Constraints"), QString(),
                                   QStringLiteral("Constraints (*.mcn)")),
                  QStringLiteral("/tmp/x.mcn"));
        EXPECT_TRUE(chooseFileToOpen(nullptr, QStringLiteral("Open"), QStringLiteral("/s"), QString()).isNull());
        EXPECT_TRUE(chooseFileToOpen(nullptr, QStringLiteral("Again"), QString(), QString()).isNull());
        ASSERT_EQ(inner.asked.size(), 3);
        EXPECT_EQ(inner.asked[0].mode, FileChooser::Save);
        EXPECT_EQ(inner.asked[0].caption, QStringLiteral("Save Constraints"));
        EXPECT_EQ(inner.asked[0].filter, QStringLiteral("Constraints (*.mcn)"));
        EXPECT_EQ(inner.asked[1].mode, FileChooser::Open);
        EXPECT_EQ(inner.asked[1].startDir, QStringLiteral("/s"));
    }
    EXPECT_EQ(chooseFileToOpen(nullptr, QString(), QString(), QString()), QStringLiteral("/a/outer.duz"));
    EXPECT_EQ(outer.asked.size(), 1);
}

// Without an installed chooser the user gets the toolkit's file dialog, with
// the caption and filters asked for; closing it answers a null path.
TEST(FileChoice, WithoutAChooserTheFileDialogAsks)
{
    // The dialog remembers its state in the user's settings: keep them
    // private to this run.
    static QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QString caption;
    QStringList filters;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    timer.start();
    const QString answer = chooseFileToOpen(nullptr, QStringLiteral("Select Control Image"), QString(),
                                            QStringLiteral("DUZ File (*.duz *.s19)"));
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(caption, QStringLiteral("Select Control Image"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("DUZ File (*.duz *.s19)")});
}
