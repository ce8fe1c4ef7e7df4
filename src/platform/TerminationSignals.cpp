#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace
{

constexpr std::array handledSignals{SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] read on the event loop.
int signalSockets[2] = {-1, -1};
// What each signal did before, put back when the handlers go.
std::array<struct sigaction, handledSignals.size()> previousActions = {};

void onSignal(int)
{
    // The handler runs in the middle of any code, which may read errno right after: a full socket's EAGAIN must
    // not reach it.
    const int savedErrno = errno;
    const char byte = 1;
    // Nothing to do if the socket is full: a byte is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

// A signal ignored when the program started stays ignored: whoever started it so (nohup, a shell's background
// job, which ignores SIGINT) asked it to outlive that signal.
void installHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        sigaction(handledSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction(handledSignals[i], &action, nullptr);
    }
}

void restoreHandlers()
{
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        sigaction(handledSignals[i], &previousActions[i], nullptr);
}

} // namespace

TerminationSignals *TerminationSignals::shared()
{
    static QPointer<TerminationSignals> instance;
    if (!instance)
        instance = new TerminationSignals(QCoreApplication::instance());
    return instance;
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        qWarning("TerminationSignals: no socket pair, so a termination signal ends the program at once");
        return;
    }
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    installHandlers();
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    restoreHandlers();
    delete m_notifier;
    for (int &socket : signalSockets)
        ::close(std::exchange(socket, -1));
}

void TerminationSignals::drain()
{
    char bytes[16];
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    Q_EMIT received();
}
