#pragma once

#include "net/Generation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>

class AuthManager;
class Keychain;
class QWidget;
class SavingChangesDialog;

// How the program leaves (Quit, or the close of its last window) while something the exit would cut is on its
// way. The saving window shows at once and says what is awaited: first the changes to the service, then the
// sign-outs asked for, then the keychain's writes (a sign-out's delete of the password). All along it offers
// "Quit Now", which leaves at once (a sign-out asked for still ends the session here), and "Cancel", which keeps
// the program. The keychain is awaited only until a deadline: a locked keyring's prompt
// that nobody answers never ends, and D-Bus gives up on a Secret Service that hangs only after 25 s a call.
class LeaveSequence final : public QObject
{
    Q_OBJECT

public:
    LeaveSequence(AuthManager *authManager, Keychain *keychain, QObject *parent = nullptr);
    ~LeaveSequence() override;

    bool isAnythingOnItsWay() const;
    // Quits (closing null), or closes `closing`, at once when nothing is on its way, else once it has ended.
    // While one leave waits, another brings its saving window to the front.
    void leave(QWidget *closing);
    // Only while the sequence quits, or closes the window it was asked to close: those closes go through.
    bool isLeaving() const { return m_isLeaving; }
    // Null unless a leave waits.
    SavingChangesDialog *savingChangesDialog() const;
    void setKeychainDeadline(std::chrono::milliseconds deadline) { m_keychainDeadline = deadline; }

private:
    enum class Step { Idle, Changes, Keychain };

    bool isChangeOrSignOutOnItsWay() const;
    // After a wait: whether the same leave still waits there (not cancelled, left, or begun again).
    bool isAt(Generation::Token run, Step step) const { return m_runs.isCurrent(run) && m_step == step; }
    QCoro::Task<> awaitChangesAndSignOuts(Generation::Token run);
    QCoro::Task<> awaitKeychain(Generation::Token run);
    void quitNow();
    void cancel(Generation::Token run);
    void finish();

    AuthManager *m_authManager = nullptr;
    Keychain *m_keychain = nullptr;
    // Long enough to answer an unlock prompt.
    std::chrono::milliseconds m_keychainDeadline = std::chrono::seconds(30);
    Generation m_runs;
    Step m_step = Step::Idle;
    QPointer<QWidget> m_closing;
    QPointer<SavingChangesDialog> m_dialog;
    QTimer m_deadline;
    bool m_isLeaving = false;
};
