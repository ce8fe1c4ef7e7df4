#pragma once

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
// way: a change to the service, a sign-out asked for, a write of the keychain (a sign-in's save, a sign-out's
// delete of the password). One question decides, mayLeave(), and it is asked again at every wake-up: a change
// or a sign-out ended, the keychain answered, its deadline passed, another Quit. Whatever began while the leave
// waited (a star, a Sign Out pressed behind the saving window) is then waited for like the rest. While a leave
// waits, a Quit makes it a quit, and the close of another last window takes the place of the one that waits.
//
// The saving window shows at once and says what is awaited. All along it offers "Quit Now", which leaves at once
// (a sign-out asked for still ends the session here), and "Cancel", which keeps the program. A change that fails
// while the leave waits is shown there and the program stays; a Quit or a close of the last window asked after
// that is a new leave, which takes the saving window over or closes it. The keychain is awaited only until a
// deadline: a locked keyring's prompt that nobody answers never ends, and D-Bus gives up on a Secret Service that
// hangs only after 25 s a call.
//
// What a leave chose (Quit Now, the deadline passed) ends with it: should the program still run after the leave
// ended, the next one waits again for what is then on its way. Quit Now and a termination signal end the program
// without asking any window; any other quit asks each, and an open sheet goes as its Cancel would.
class LeaveSequence final : public QObject
{
    Q_OBJECT

public:
    LeaveSequence(AuthManager *authManager, Keychain *keychain, QObject *parent = nullptr);
    ~LeaveSequence() override;

    // Nothing is on its way that the exit would cut, or what is left may be cut: the user chose Quit Now, or
    // the keychain's deadline passed with only the keychain left.
    bool mayLeave() const;
    // The close of the program's last window: it goes now (true), or waits as a leave, or in the place of the
    // close that waits (false).
    bool letsLastCloseGo(QWidget *closing);
    // Quits (closing null), or closes `closing`, as soon as mayLeave(). Any leave brings its saving window to the
    // front.
    void leave(QWidget *closing);
    // The program ends at once, as with Quit Now, whatever window is open: a sign-out asked for ends its session
    // here, unheard by the service.
    void quitNow();
    // Null unless a leave waits, or shows why it stopped.
    SavingChangesDialog *savingChangesDialog() const;
    void setKeychainDeadline(std::chrono::milliseconds deadline) { m_keychainDeadline = deadline; }

private:
    enum class Wait { Changes, SignOuts, Keychain };

    bool isChangeOrSignOutOnItsWay() const;
    void reconsider();
    void showWhatIsLeft();
    void watch(Wait what);
    // Asks again once `ending` (something on its way that this leave waits for) has ended.
    template <typename Ending> QCoro::Task<> wakeAfter(Wait what, Ending ending);
    void passDeadline();
    void stopOnFailure(const QString &description);
    // The saving window's Quit Now: the leave it shows ends at once.
    void leaveNow();
    void cancel();
    void finish();
    // The leave ends without ending the program.
    void stop();
    // What the leave chose to cut is forgotten.
    void forgetChoices();

    AuthManager *m_authManager = nullptr;
    Keychain *m_keychain = nullptr;
    // Long enough to answer an unlock prompt.
    std::chrono::milliseconds m_keychainDeadline = std::chrono::seconds(30);
    bool m_isWaiting = false;
    bool m_isQuit = false;
    bool m_isDeadlinePassed = false;
    bool m_isQuitNowChosen = false;
    // One watcher of each kind at a time; each wakes the sequence when what it watches has ended.
    bool m_isWatching[3] = {false, false, false};
    QPointer<QWidget> m_closing;
    QPointer<SavingChangesDialog> m_dialog;
    QTimer m_deadline;
};
