#pragma once
// Questions held open as a user reading them would, then answered as the
// user does: a key or a click on the shown box, sent through the window
// system, so that a box another modal window blocks takes neither.
//
// While a box waits, whatever might show itself over it has its time: the
// box stays open until the progress windows' own delay has passed
// (QProgressDialog shows itself once its minimum duration has passed since
// it was made or its work began), and a while more. Then it is noted whether
// the box is still the window that takes input and whether any progress
// window shows, and the box is answered. A box the answer did not close (its
// input was taken) is closed by force once the test's patience is spent, so
// that the test ends and fails instead of hanging.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/WidgetMessageService.h"
#include "tests/common/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testutil {

class HeldQuestions
{
public:
    // How a box is answered: by `key` (Return: the default button, Escape:
    // the escape button), or, when `button` is given, by a click on it.
    struct Answer
    {
        Qt::Key key = Qt::Key_Return;
        QString button;
    };
    // What was seen of one box.
    struct Seen
    {
        QString caption;
        QString text;
        bool onTop = false; // it took input when it was answered
        QStringList progressShown; // the progress windows shown by then
        bool closedByAnswer = false;
    };

    // The time a box is held: past QProgressDialog's own delay.
    static int holdPastProgressDelay() { return QProgressDialog().minimumDuration() + 2000; }

    // Real boxes (the program's own) for the holder's life; each is
    // answered with the next of `answers` (Return once they ran out).
    explicit HeldQuestions(int holdMs = holdPastProgressDelay())
        : m_before(MessageService::instance()), m_holdMs(holdMs)
    {
        WidgetMessageService::installDefault();
        m_poll.setInterval(30);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start();
    }
    ~HeldQuestions() { MessageService::install(m_before); }

    QList<Answer> answers;
    QList<Seen> seen;

    // The progress windows shown now, by title.
    static QStringList shownProgress()
    {
        QStringList titles;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QList<QProgressDialog*> all = top->findChildren<QProgressDialog*>();
            if (auto* p = qobject_cast<QProgressDialog*>(top))
                all << p;
            for (QProgressDialog* p : all)
                if (p->isVisible() && !titles.contains(p->windowTitle()))
                    titles << p->windowTitle();
        }
        return titles;
    }

private:
    static QMessageBox* shownBox()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                return box;
        return nullptr;
    }

    void look()
    {
        if (m_answered) {
            // The answer closes the box; one that stays was never reached.
            if (!m_answered->isVisible())
                m_answered = nullptr;
            else if (m_sinceAnswer.elapsed() > patience)
                m_answered->done(0); // not by the answer: closedByAnswer stays false
            return;
        }
        QMessageBox* box = shownBox();
        if (box != m_box) {
            m_box = box;
            m_since.start();
        }
        if (!box || m_since.elapsed() < m_holdMs)
            return;
        Seen s;
        s.caption = box->windowTitle();
        s.text = box->text();
        s.onTop = QApplication::activeModalWidget() == box;
        s.progressShown = shownProgress();
        seen << s;
        const Answer a = answers.isEmpty() ? Answer {} : answers.takeFirst();
        m_answered = box;
        m_box = nullptr;
        m_sinceAnswer.start();
        const qsizetype at = seen.size() - 1;
        QObject::connect(box, &QDialog::finished, box, [this, at, box] {
            if (m_sinceAnswer.elapsed() <= patience && box == m_answered)
                seen[at].closedByAnswer = true;
        });
        if (!a.button.isEmpty()) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == a.button)
                    QTest::mouseClick(b, Qt::LeftButton);
        } else {
            QTest::keyClick(box->windowHandle(), a.key);
        }
    }

    MessageService* m_before;
    int m_holdMs;
    QTimer m_poll;
    QPointer<QMessageBox> m_box;
    QPointer<QMessageBox> m_answered;
    QElapsedTimer m_since;
    QElapsedTimer m_sinceAnswer;
};

} // namespace testutil
