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
    connect(&m_deadline, &QTimer::timeout, this, &LeaveSequence::finish);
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

// A sign-out's last step, deleting the stored password, is a write of the keychain that the exit would cut.
bool LeaveSequence::isAnythingOnItsWay() const
{
    return isChangeOrSignOutOnItsWay() || m_keychain->isWriting();
}

void LeaveSequence::leave(QWidget *closing)
{
    if (m_step != Step::Idle && m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    m_closing = closing;
    if (!isAnythingOnItsWay()) {
        finish();
        return;
    }
    const Generation::Token run = m_runs.next();
    m_dialog = new SavingChangesDialog;
    connect(m_dialog, &SavingChangesDialog::quitNowChosen, this, &LeaveSequence::quitNow);
    connect(m_dialog, &QDialog::rejected, this, [this, run] { cancel(run); });
    m_dialog->show();
    if (isChangeOrSignOutOnItsWay())
        awaitChangesAndSignOuts(run);
    else
        awaitKeychain(run);
}

QCoro::Task<> LeaveSequence::awaitChangesAndSignOuts(Generation::Token run)
{
    m_step = Step::Changes;
    const QPointer<LeaveSequence> self(this);
    // A sign-out and a leave that wait for the same changes wake in the same turn: the sign-out's own request
    // then goes out, and the program leaves only once it has ended the session.
    while (isChangeOrSignOutOnItsWay()) {
        ChangesInFlight::Settling changes = APIClient::shared().changes().settled();
        std::optional<QString> failure = co_await changes;
        if (self && isAt(run, Step::Changes) && !failure && m_authManager->isSigningOut()) {
            m_dialog->showSigningOut();
            ChangesInFlight::Settling signOuts = m_authManager->signOutsSettled();
            failure = co_await signOuts;
        }
        if (!self || !isAt(run, Step::Changes))
            co_return;
        // The program stays; the window says why and still offers both ways.
        if (failure) {
            m_dialog->showFailure(*failure);
            co_return;
        }
    }
    co_await awaitKeychain(run);
}

QCoro::Task<> LeaveSequence::awaitKeychain(Generation::Token run)
{
    m_step = Step::Keychain;
    if (!m_keychain->isWriting()) {
        finish();
        co_return;
    }
    // Signed out, what is left to write is the delete of the password.
    if (m_authManager->isAuthenticated())
        m_dialog->showSavingChanges();
    else
        m_dialog->showSigningOut();
    m_deadline.start(m_keychainDeadline);
    const QPointer<LeaveSequence> self(this);
    co_await m_keychain->written();
    if (self && isAt(run, Step::Keychain))
        finish();
}

// Leaves at once, whatever is still on its way. A sign-out asked for still ends the session here, though the
// service never hears of it; the keychain's delete may be cut, but its note makes the next start forget the password.
void LeaveSequence::quitNow()
{
    if (m_authManager->isSigningOut())
        m_authManager->clearSession();
    finish();
}

// Cancel, Escape, or the saving window closed: the program goes on.
void LeaveSequence::cancel(Generation::Token run)
{
    if (!m_runs.isCurrent(run))
        return;
    m_step = Step::Idle;
    m_deadline.stop();
}

void LeaveSequence::finish()
{
    m_step = Step::Idle;
    m_deadline.stop();
    if (m_dialog)
        m_dialog->close();
    // A quit closes every window first. When a window stays open (one that refused, or another beside the one
    // closed) the program goes on, and a later close waits again.
    m_isLeaving = true;
    if (m_closing)
        m_closing->close();
    else
        QCoreApplication::quit();
    m_isLeaving = false;
}
