#include "foundation/messages/Notice.h"

int Answers::answer(const Notice& question) const
{
    auto it = m_answers.constFind(question.text);
    if (it == m_answers.constEnd())
        it = m_answers.constFind(question.title);
    if (it != m_answers.constEnd() && *it >= 0 && *it < question.buttons.size())
        return *it;
    return question.defaultButton;
}

int showNotice(const Notice& notice, QWidget* parent)
{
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

QString noticeLine(const Notice& notice)
{
    return notice.title + QStringLiteral(": ") + notice.text;
}
