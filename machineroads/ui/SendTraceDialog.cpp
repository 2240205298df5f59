/*
 * Shows the progress of sending one trace and closes itself when the trace is sent. exec starts
 * the sender, whose changed signal drives updateStatus; that method redraws the labels and bar or
 * ends the dialog. The file and notes must be set before exec or start.
 */
#include "machineroads/ui/SendTraceDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

SendTraceDialog::SendTraceDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Sending Trace To Tessellan"));
    setSizeGripEnabled(false);
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Trace Name:"), this), 0, 0);
    nameLabel = new QLabel(QStringLiteral("xxx"), this);
    grid->addWidget(nameLabel, 0, 1);
    grid->addWidget(new QLabel(tr("Send Status:"), this), 1, 0);
    statusLabel = new QLabel(QStringLiteral("xxx"), this);
    grid->addWidget(statusLabel, 1, 1);
    for (QLabel* l : {nameLabel, statusLabel}) {
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
    }
    top->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    progressBar = new QProgressBar(this);
    progressBar->setTextVisible(false);
    buttonCancel = new QPushButton(tr("&Cancel"), this);
    buttonCancel->setAutoDefault(true);
    bottom->addWidget(progressBar, 1);
    bottom->addWidget(buttonCancel);
    top->addLayout(bottom);
    resize(QSize(250, 90).expandedTo(minimumSizeHint()));
    // The sender is stopped before the dialog closes, so it does not go on working for a window
    // that was dismissed.
    connect(buttonCancel, &QPushButton::clicked, this, [this] {
        m_sender.cancel();
        reject();
    });
    connect(&m_sender, &TraceSender::changed, this, &SendTraceDialog::updateStatus);
}

void SendTraceDialog::start()
{
    nameLabel->setText(m_sender.name());
    m_sender.start();
}

int SendTraceDialog::exec()
{
    start();
    // The sender may finish inside start, and updateStatus has then already called done.
    // QDialog::exec would clear that result and wait for an end that has passed, so the answer is
    // given here.
    if (result() == QDialog::Accepted && m_sender.sent())
        return 1;
    return QDialog::exec();
}

void SendTraceDialog::updateStatus()
{
    static const QString reading = tr("Reading Trace File...");
    static const QString sending = tr("Sending Trace File...");
    auto status = [this](const QString& text) {
        if (statusLabel->text() != text)
            statusLabel->setText(text);
    };
    // An error comes before all else and leaves the dialog open with its text until the user
    // closes it.
    if (m_sender.error() != 0) {
        status(tr("FAILED: Error %1").arg(m_sender.error()));
        progressBar->reset();
        return;
    }
    if (!m_sender.description().isEmpty())
        nameLabel->setText(m_sender.description());
    if (m_sender.sent()) {
        done(QDialog::Accepted);
        return;
    }
    status(m_sender.sending() ? sending : reading);
    progressBar->setMaximum(m_sender.total());
    progressBar->setValue(m_sender.progress());
}
