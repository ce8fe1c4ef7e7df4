#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop logout, a shutdown, Ctrl+C in a terminal) as a Qt signal on the event
// loop: a Qt program otherwise dies on them at once, with nothing run and nothing written. A signal that was
// ignored when the program started stays ignored. A signal handler is the process's, so there is one object, made
// at the first call of shared() and owned by the application object; the handlers it installs write one byte into
// a socket pair, the only thing a handler may safely do, and the socket's notifier tells received().
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    static TerminationSignals *shared();
    ~TerminationSignals() override;

Q_SIGNALS:
    void received();

private:
    explicit TerminationSignals(QObject *parent);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
