// "designer -t project.mpc", run as the program itself: the project's cut
// program written beside it and status 1; a project that carves nothing (or
// cannot be read) writes nothing, ends with status 0 and says why in the
// log, naming a program file of that name it left as it was.
#include "bits/StandardBits.h"
#include "machine/program/ProgramReader.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include "shell/mainwindow/tests/LinkFixture.h"
#include "shell/mainwindow/tests/NoticeBoxes.h"
#include "shell/mainwindow/tests/WindowFixture.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace shelltest;

TEST(CommandLineCompile, AProjectThatCarvesNothingWritesNothingAndTheLogSaysWhy)
{
    // The program opens its window (OpenGL) to compile: a display is needed.
    SKIP_WITHOUT_X();
    initStandardBits();
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<Board>()> board; // null: a damaged project file
        int status; // 1: the program was written
        bool older = false; // a program file of that name is there from before
    };
    const auto flat = [] {
        auto b = plainBoard(0.75, "flat");
        rectangle(b.get(), 1, 1, 3, 3)->cut->depth = Dim(0);
        return b;
    };
    const auto demo = [] {
        DemoBoardOptions options;
        options.cellsPerInch = 16;
        options.reliefs = 2;
        return buildDemoBoard(options);
    };
    const Row rows[] = {
        {"empty", [] { return plainBoard(0.75, "empty"); }, 0},
        {"flat", flat, 0},
        {"demo", demo, 1},
        // What a run that writes nothing leaves beside the project is named.
        {"empty-older", [] { return plainBoard(0.75, "empty"); }, 0, true},
        {"flat-older", flat, 0, true},
        {"damaged-older", nullptr, 0, true},
        {"demo-older", demo, 1, true},
    };
    const QByteArray olderBytes = "an older program\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RuntimeFolder runtime;
        PrivateHome home;
        const QString project = home.path(QString::fromLatin1(r.name) + QStringLiteral(".mpc"));
        const QString program = home.path(QString::fromLatin1(r.name) + QStringLiteral(".cod"));
        if (r.board) {
            QString error;
            ASSERT_TRUE(ProjectFile::save(*r.board(), project, &error)) << error.toStdString();
        } else {
            QFile damaged(project);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(QByteArray("QELB\0\1\0", 7));
        }
        if (r.older) {
            QFile older(program);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write(olderBytes);
        }
        QProcess designer;
        designer.setProgram(QStringLiteral(QEL_PROGRAM_DIR "/bin/designer"));
        designer.setArguments({QStringLiteral("-t"), project});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QEL_TEST"), QStringLiteral("1"));
        designer.setProcessEnvironment(env);
        designer.start();
        ASSERT_TRUE(designer.waitForFinished(testutil::patience)) << "the compile did not end";
        EXPECT_EQ(designer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(designer.exitCode(), r.status) << designer.readAllStandardError().toStdString();
        QFile log(home.path(QStringLiteral("home/Library/Tessellan/tslog.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QByteArray why = r.board ? "Compile Failed the project does no carving: no program was written"
                                 : "Compile Failed " + project.toUtf8() + " was not opened: no program was written";
        why += r.older ? "; the older program " + program.toUtf8() + " was left as it was\n" : QByteArray("\n");
        if (r.status == 0) {
            if (r.older) {
                QFile older(program);
                ASSERT_TRUE(older.open(QIODevice::ReadOnly));
                EXPECT_EQ(older.readAll(), olderBytes);
            } else {
                EXPECT_FALSE(QFile::exists(program));
            }
            EXPECT_TRUE(logged.contains(why)) << logged.toStdString();
        } else {
            // Written, and a whole program: its records and check words read.
            QFile cod(program);
            ASSERT_TRUE(cod.open(QIODevice::ReadOnly));
            cutprogram::Program read;
            QString error;
            EXPECT_TRUE(cutprogram::readProgram(cod.readAll(), &read, &error)) << error.toStdString();
            EXPECT_FALSE(read.rasters.empty());
            EXPECT_FALSE(logged.contains("Compile Failed")) << logged.toStdString();
        }
    }
}
