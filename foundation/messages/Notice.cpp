/*
 * Carries the messages of model work from data to the user: a read hands back notices, its
 * questions are put in boxes, and the read is repeated when an answer changes its outcome. The
 * Answers object ties these steps together, since askQuestions adds to it and the second read
 * consults it.
 */
#include "foundation/messages/Notice.h"

// An entry under the text hides one under the title, even when its number is out of range: with
// two buttons, a stored 2 gives defaultButton and the title is not tried.
int Answers::answer(const Notice& question) const
{
    auto it = m_answers.constFind(question.text);
    if (it == m_answers.constEnd())
        it = m_answers.constFind(question.title);
    if (it != m_answers.constEnd() && *it >= 0 && *it < question.buttons.size())
        return *it;
    return question.defaultButton;
}

Notices warningsOf(const Notices& notices)
{
    Notices out;
    for (const Notice& n : notices)
        if (!n.isQuestion() && !out.contains(n))
            out.append(n);
    return out;
}

int showNotice(const Notice& notice, QWidget* parent)
{
    // value() gives an empty string past the end of the list, so a notice with fewer than three
    // buttons needs no size check.
    const QString b0 = notice.buttons.value(0), b1 = notice.buttons.value(1), b2 = notice.buttons.value(2);
    switch (notice.kind) {
    case MessageService::Critical:
        return QelMessageBox::critical(parent, notice.title, notice.text, b0, b1, b2, notice.defaultButton,
                                       notice.escapeButton);
    case MessageService::Question:
        return QelMessageBox::question(parent, notice.title, notice.text, b0, b1, b2, notice.defaultButton,
                                       notice.escapeButton);
    case MessageService::Warning:
        return QelMessageBox::warning(parent, notice.title, notice.text, b0, b1, b2, notice.defaultButton,
                                      notice.escapeButton);
    case MessageService::Information:
    default:
        return QelMessageBox::information(parent, notice.title, notice.text, b0, b1, b2, notice.defaultButton,
                                          notice.escapeButton);
    }
}

bool askQuestions(QWidget* parent, const Notices& met, Answers& answers)
{
    bool differ = false;
    for (const Notice& n : met) {
        // Tested anew on each turn, so a text that occurs twice in `met` is asked once: the first
        // turn has stored its answer.
        if (!n.isQuestion() || answers.has(n))
            continue;
        const int chosen = showNotice(n, parent);
        // With 1 taken by the read, closing the box (-1) stores 1 and leaves `differ` alone;
        // choosing 0 stores 0 and sets it.
        const int answer = chosen >= 0 ? chosen : n.answer;
        answers.set(n.text, answer);
        differ = differ || answer != n.answer;
    }
    return differ;
}

Notices readAsking(QWidget* parent, Answers& answers, const std::function<Notices(const Answers&)>& read)
{
    Notices met = read(answers);
    // The second result replaces the first completely, and there is no third read.
    if (askQuestions(parent, met, answers))
        met = read(answers);
    return warningsOf(met);
}

QString noticeLine(const Notice& notice)
{
    return notice.title + QStringLiteral(": ") + notice.text;
}
