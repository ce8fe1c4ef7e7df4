#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>

namespace
{

bool isIgnored(int signal)
{
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler == SIG_IGN;
}

} // namespace

class TerminationSignalsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Started as nohup does: SIGHUP ignored before the handlers come.
    void initTestCase()
    {
        std::signal(SIGHUP, SIG_IGN);
        QVERIFY(TerminationSignals::shared());
    }

    void signalIgnoredAtStart_staysIgnored_andTheOthersStillArrive()
    {
        QSignalSpy received(TerminationSignals::shared(), &TerminationSignals::received);
        QVERIFY(isIgnored(SIGHUP));
        std::raise(SIGHUP);
        QVERIFY(!isIgnored(SIGTERM));
        QVERIFY(!isIgnored(SIGINT));
        std::raise(SIGTERM);
        QVERIFY(received.wait());
    }

    // The handler interrupts any code: with its socket full (nothing drained it yet) its failed write must not
    // leave EAGAIN where the interrupted code reads errno.
    void handler_keepsErrno_whenItsSocketIsFull()
    {
        QSignalSpy received(TerminationSignals::shared(), &TerminationSignals::received);
        // Far more one-byte writes than a local socket's buffer takes.
        for (int i = 0; i < 20000; ++i)
            std::raise(SIGTERM);
        errno = EDOM;
        std::raise(SIGTERM);
        QCOMPARE(errno, EDOM);
        QVERIFY(received.wait());
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
