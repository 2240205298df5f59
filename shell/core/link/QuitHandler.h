#pragma once
// Turns a signal into a call of a plain function: connect any signal (a
// quit request) to quit() and the stored function runs once per emission.
#include <QObject>

class QuitHandler : public QObject
{
    Q_OBJECT
public:
    explicit QuitHandler(void (*function)(), QObject* parent = nullptr) : QObject(parent), m_function(function) {}

public slots:
    void quit()
    {
        if (m_function)
            m_function();
    }

private:
    void (*m_function)();
};
