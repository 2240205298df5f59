#pragma once
// A small modal window that sends one trace file from the card to the
// support server and shows how far it got; accepted once sent.
#include "machineroads/upload/TraceSender.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class SendTraceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SendTraceDialog(QWidget* parent = nullptr);

    void setFile(int address, const file_info& info) { m_sender.setFile(address, info); }
    void setFile(int address) { m_sender.setFile(address); }
    void setNotes(const QString& notes) { m_sender.setNotes(notes); }
    TraceSender& sender() { return m_sender; }

    int exec() override;
    // Reads, sends and returns without a modal loop of its own (tests and
    // the trace step drive it through the event loop).
    void start();

    QLabel* nameLabel;
    QLabel* statusLabel;
    QProgressBar* progressBar;
    QPushButton* buttonCancel;

private:
    void updateStatus();
    TraceSender m_sender;
};
