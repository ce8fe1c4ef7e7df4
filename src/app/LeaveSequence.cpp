#include "LeaveSequence.h"

#include "SavingChangesDialog.h"
#include "net/APIClient.h"
#include "net/AuthManager.h"
#include "net/Keychain.h"

#include <QCoreApplication>
#include <QWidget>

LeaveSequence::LeaveSequence(AuthManager *authManager, Keychain *keychain, QObject *parent)
    : QObject(parent), m_authManager(authManager), m_keychain(keychain)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &LeaveSequence::passDeadline);
    connect(&APIClient::shared().changes(), &ChangesInFlight::failed, this, &LeaveSequence::stopOnFailure);
}

LeaveSequence::~LeaveSequence()
{
    delete m_dialog.data();
}

SavingChangesDialog *LeaveSequence::savingChangesDialog() const
{
    return m_dialog;
}

bool LeaveSequence::isChangeOrSignOutOnItsWay() const
{
    return APIClient::shared().changes().count() > 0 || m_authManager->isSigningOut();
}

bool LeaveSequence::mayLeave() const
{
    if (m_isQuitNowChosen)
        return true;
    if (isChangeOrSignOutOnItsWay())
        return false;
    return !m_keychain->isWriting() || m_isDeadlinePassed;
}

bool LeaveSequence::letsLastCloseGo(QWidget *closing)
{
    if (m_isWaiting || !mayLeave()) {
        leave(closing);
        return false;
    }
    // A new leave that ends at once: the saving window, still telling why an earlier leave stopped, goes with it.
    if (m_dialog)
        m_dialog->close();
    return true;
}

void LeaveSequence::leave(QWidget *closing)
{
    if (m_isWaiting) {
        // A quit waiting stays a quit; the close of another last window takes the place of the one that waits.
        if (closing)
            m_closing = closing;
        else
            m_isQuit = true;
        reconsider();
        if (m_dialog) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return;
    }
    // A new leave, also one asked again after a failure was shown: the user has seen the failure.
    m_closing = closing;
    m_isQuit = !closing;
    m_isWaiting = true;
    reconsider();
}

// Every wake-up comes here: whatever began while the leave waited is waited for now.
void LeaveSequence::reconsider()
{
    if (!m_isWaiting)
        return;
    if (mayLeave()) {
        finish();
        return;
    }
    showWhatIsLeft();
    if (APIClient::shared().changes().count() > 0)
        watch(Wait::Changes);
    if (m_authManager->isSigningOut())
        watch(Wait::SignOuts);
    if (!m_keychain->isWriting() || m_isDeadlinePassed)
        return;
    watch(Wait::Keychain);
    // The keychain's time runs once only the keychain is left, so that an unlock prompt has all of it.
    if (!isChangeOrSignOutOnItsWay() && !m_deadline.isActive())
        m_deadline.start(m_keychainDeadline);
}

void LeaveSequence::showWhatIsLeft()
{
    if (!m_dialog) {
        m_dialog = new SavingChangesDialog;
        connect(m_dialog, &SavingChangesDialog::quitNowChosen, this, &LeaveSequence::leaveNow);
        connect(m_dialog, &QDialog::rejected, this, &LeaveSequence::cancel);
    }
    // Signed out, what is left to write is the delete of the password.
    const bool isSigningOut = APIClient::shared().changes().count() == 0 &&
                              (m_authManager->isSigningOut() || !m_authManager->isAuthenticated());
    if (isSigningOut)
        m_dialog->showSigningOut();
    else
        m_dialog->showSavingChanges();
    const bool mayStayRemembered = m_authManager->isSignOutAskedFor() || !m_authManager->isAuthenticated();
    m_dialog->setSignOutUnnoted(mayStayRemembered && m_authManager->isSignOutNoteMissing());
    m_dialog->show();
}

void LeaveSequence::watch(Wait what)
{
    bool &isWatching = m_isWatching[static_cast<int>(what)];
    if (isWatching)
        return;
    isWatching = true;
    switch (what) {
    case Wait::Changes:
        // A failure reaches stopOnFailure first.
        wakeAfter(what, APIClient::shared().changes().settled());
        break;
    case Wait::SignOuts:
        // A sign-out and a leave that wait for the same changes wake in the same turn: the sign-out's own request
        // then goes out, and the program leaves only once it has ended the session.
        wakeAfter(what, m_authManager->signOutsSettled());
        break;
    case Wait::Keychain:
        wakeAfter(what, m_keychain->written());
        break;
    }
}

template <typename Ending> QCoro::Task<> LeaveSequence::wakeAfter(Wait what, Ending ending)
{
    const QPointer<LeaveSequence> self(this);
    co_await std::move(ending);
    if (!self)
        co_return;
    m_isWatching[static_cast<int>(what)] = false;
    reconsider();
}

// The deadline ends the wait for the keychain only.
void LeaveSequence::passDeadline()
{
    m_isDeadlinePassed = true;
    reconsider();
}

// The program stays; the window says why and still offers both ways.
void LeaveSequence::stopOnFailure(const QString &description)
{
    if (!m_isWaiting)
        return;
    stop();
    if (m_dialog)
        m_dialog->showFailure(description);
}

void LeaveSequence::quitNow()
{
    m_isQuit = true;
    m_closing = nullptr;
    leaveNow();
}

// Whatever is on its way is cut. A sign-out asked for still ends the session here, though the service never hears
// of it; the keychain's delete may be cut, but the sign-out's note makes the next start forget the password.
void LeaveSequence::leaveNow()
{
    m_authManager->signOutNow();
    m_isQuitNowChosen = true;
    finish();
}

// Cancel, Escape, or the saving window closed: the program goes on.
void LeaveSequence::cancel()
{
    if (m_isWaiting)
        stop();
}

void LeaveSequence::finish()
{
    const QPointer<QWidget> closing = m_closing;
    m_isWaiting = false;
    m_deadline.stop();
    if (m_dialog)
        m_dialog->close();
    // Quit Now needs no window's consent. Any other quit asks each window, and each close asks mayLeave() again,
    // with what this leave chose to cut.
    if (m_isQuit && m_isQuitNowChosen)
        QCoreApplication::exit();
    else if (m_isQuit)
        QCoreApplication::quit();
    else if (closing)
        closing->close();
    // Should the program still run a turn (another window stays open, or a window kept it), this leave is over:
    // a later close waits again for what is then on its way. A close that began a leave of its own meanwhile
    // keeps it.
    forgetChoices();
}

void LeaveSequence::stop()
{
    m_isWaiting = false;
    m_deadline.stop();
    forgetChoices();
}

void LeaveSequence::forgetChoices()
{
    m_isDeadlinePassed = false;
    m_isQuitNowChosen = false;
}
