#pragma once
// A warning or question that model work raises for the user, handed back as
// data: the model never opens a box itself, so that no user event can run
// in the middle of its work. The caller shows the notices when the work is
// done: the program in message boxes, the command-line tools on standard
// error.
#include "foundation/messages/QelMessageBox.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct Notice
{
    MessageService::Kind kind = MessageService::Information;
    QString title;
    QString text;
    // A question's button texts (none: a plain "OK" notice), the buttons
    // that stand for Enter and Escape, and the button whose answer the work
    // went on with.
    QStringList buttons;
    int defaultButton = 0;
    int escapeButton = -1;
    int answer = -1;

    bool isQuestion() const { return buttons.size() > 1; }
    bool operator==(const Notice& o) const
    {
        return kind == o.kind && title == o.title && text == o.text && buttons == o.buttons
            && defaultButton == o.defaultButton && escapeButton == o.escapeButton && answer == o.answer;
    }
};

using Notices = QList<Notice>;

// The caller's answers to the questions work may ask, by the question's text
// or, for every question of that title, by its title. A question without an
// answer takes its default button.
class Answers
{
public:
    void set(const QString& textOrTitle, int button) { m_answers.insert(textOrTitle, button); }
    int answer(const Notice& question) const;
    // Whether the question (by its text or its title) has an answer here.
    bool has(const Notice& question) const
    {
        return m_answers.contains(question.text) || m_answers.contains(question.title);
    }
    bool isEmpty() const { return m_answers.isEmpty(); }

private:
    QHash<QString, int> m_answers;
};

// The notices that are not questions, each once: what is left to show once
// the questions a read met have been asked.
Notices warningsOf(const Notices& notices);

// Shows one notice in a message box (through the installed message service)
// and returns the button chosen.
int showNotice(const Notice& notice, QWidget* parent = nullptr);
// Asks the user, over `parent`, each question among `met` that `answers`
// has no answer for yet (its reader went on with its default), keeping each
// answer by the question's text; true when one differs from the answer
// taken. A box closed without a choice keeps the answer taken.
bool askQuestions(QWidget* parent, const Notices& met, Answers& answers);
// Reading outside data (a project, a pattern file, a library item, a
// dragged payload) the way the window does: runs `read` with `answers`,
// asks the questions it met (askQuestions) and, when an answer differs from
// the one taken, runs `read` again with them. Returns the warnings of the
// read that stands, for the caller to show (its questions are answered).
Notices readAsking(QWidget* parent, Answers& answers, const std::function<Notices(const Answers&)>& read);

// One line of text for a log or standard error: "title: text", the text's
// line breaks and markup kept as they are.
QString noticeLine(const Notice& notice);
