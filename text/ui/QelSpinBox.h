#pragma once
// A spin box that reports every kind of edit through one signal: a value
// change, every keystroke in its editor, Return and the loss of focus. The
// receiver reads and checks the editor's text itself.
#include <QLineEdit>
#include <QSpinBox>

class QelSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit QelSpinBox(QWidget* parent = nullptr, const char* name = nullptr);
    // The editor, whose text the receiver checks and colours.
    QLineEdit* editor() const { return lineEdit(); }

signals:
    void changed();
    void returnPressed();

public slots:
    void handleChanges();
};
