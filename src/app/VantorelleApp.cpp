#include "VantorelleApp.h"

#include "MainWindow.h"
#include "SavingChangesDialog.h"
#include "SettingsView.h"
#include "net/APIClient.h"
#include "net/AuthManager.h"
#include "net/Keychain.h"
#include "platform/UpdaterController.h"
#include "records/PatientStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

VantorelleApp::VantorelleApp(Keychain *keychain, MainContentFactory mainContent, QObject *parent)
    : QObject(parent), m_keychain(keychain), m_mainContent(std::move(mainContent)),
      m_authManager(std::make_unique<AuthManager>(keychain))
{
    connect(m_authManager.get(), &AuthManager::isAuthenticatedChanged, this,
            &VantorelleApp::returnFromSettingsOnSignOut);
}

VantorelleApp::~VantorelleApp()
{
    // Windows use the stores, so they go first.
    for (const auto &window : std::as_const(m_windows))
        delete window.data();
    delete m_settingsView.data();
    delete m_savingChanges.data();
}

PatientStore *VantorelleApp::patientStore()
{
    if (!m_patientStore)
        m_patientStore = std::make_unique<PatientStore>(m_authManager.get());
    return m_patientStore.get();
}

UpdaterController *VantorelleApp::updater()
{
    if (!m_updater)
        m_updater = std::make_unique<UpdaterController>();
    return m_updater.get();
}

QList<MainWindow *> VantorelleApp::windows() const
{
    QList<MainWindow *> open;
    for (const auto &window : m_windows) {
        if (window)
            open.append(window);
    }
    return open;
}

SettingsView *VantorelleApp::settingsView() const
{
    return m_settingsView;
}

MainWindow *VantorelleApp::openNewWindow()
{
    m_windows.removeIf([](const QPointer<MainWindow> &window) { return window.isNull(); });
    auto *window = new MainWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->installEventFilter(this);
    m_windows.append(window);
    window->show();
    return window;
}

void VantorelleApp::showSettings()
{
    // Signed out, it would show no account and offer changes that fail.
    if (!m_authManager->isAuthenticated())
        return;
    if (auto *opener = qobject_cast<MainWindow *>(QApplication::activeWindow()))
        m_settingsOpener = opener;
    if (!m_settingsView) {
        m_settingsView = new SettingsView(m_authManager.get(), patientStore());
        m_settingsView->installEventFilter(this);
    }
    m_settingsView->show();
    m_settingsView->raise();
    m_settingsView->activateWindow();
}

// Signing out closes the settings window, which leaves no window active: the window it was opened from takes the
// keyboard back, on its sign-in screen, once the settings window has gone.
void VantorelleApp::returnFromSettingsOnSignOut(bool isAuthenticated)
{
    if (isAuthenticated || !m_settingsView || !m_settingsView->isVisible())
        return;
    const QList<MainWindow *> open = windows();
    QPointer<MainWindow> window = m_settingsOpener ? m_settingsOpener.data() : (open.isEmpty() ? nullptr : open.last());
    if (window)
        QTimer::singleShot(0, window, [window] { window->activateWindow(); });
}

SavingChangesDialog *VantorelleApp::savingChangesDialog() const
{
    return m_savingChanges;
}

void VantorelleApp::quit()
{
    if (!isAnythingOnItsWay()) {
        QCoreApplication::quit();
        return;
    }
    leaveWhenDone(nullptr);
}

// The close of the last window ends the program: with a change still on its way it waits, as Quit does.
bool VantorelleApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || m_isLeavingChanges || !isAnythingOnItsWay() || !isLastWindow(watched))
        return false;
    event->ignore();
    leaveWhenDone(qobject_cast<QWidget *>(watched));
    return true;
}

bool VantorelleApp::isLastWindow(const QObject *closing) const
{
    for (const MainWindow *window : windows()) {
        if (window != closing && window->isVisible())
            return false;
    }
    return !m_settingsView || m_settingsView == closing || !m_settingsView->isVisible();
}

bool VantorelleApp::isChangeOrSignOutOnItsWay() const
{
    return APIClient::shared().changes().count() > 0 || m_authManager->isSigningOut();
}

// A sign-out's last step, deleting the stored password, is a write of the keychain that the exit would cut.
bool VantorelleApp::isAnythingOnItsWay() const
{
    return isChangeOrSignOutOnItsWay() || m_keychain->isWriting();
}

QCoro::Task<> VantorelleApp::leaveWhenDone(QPointer<QWidget> closing)
{
    if (m_savingChanges) {
        m_savingChanges->raise();
        m_savingChanges->activateWindow();
        co_return;
    }
    const QPointer<VantorelleApp> self(this);
    if (isChangeOrSignOutOnItsWay() && !co_await awaitChangesAndSignOuts(closing))
        co_return;
    if (self)
        co_await finishQuitOnceWritten(closing);
}

QCoro::Task<bool> VantorelleApp::awaitChangesAndSignOuts(QPointer<QWidget> closing)
{
    const QPointer<SavingChangesDialog> dialog = new SavingChangesDialog;
    m_savingChanges = dialog;
    const QPointer<VantorelleApp> self(this);
    connect(dialog, &SavingChangesDialog::quitNowChosen, this, [this, closing] { leaveNow(closing); });
    dialog->show();
    // A sign-out and a quit that wait for the same changes wake in the same turn: the sign-out's own request
    // then goes out, and the program leaves only once it has ended the session.
    while (isChangeOrSignOutOnItsWay()) {
        ChangesInFlight::Settling changes = APIClient::shared().changes().settled();
        std::optional<QString> failure = co_await changes;
        if (self && dialog && !failure && m_authManager->isSigningOut()) {
            dialog->showSigningOut();
            ChangesInFlight::Settling signOuts = m_authManager->signOutsSettled();
            failure = co_await signOuts;
        }
        // Cancelled, or left with "Quit Now", meanwhile.
        if (!self || !dialog)
            co_return false;
        if (failure) {
            dialog->showFailure(*failure);
            co_return false;
        }
    }
    dialog->close();
    co_return true;
}

QCoro::Task<> VantorelleApp::leaveNow(QPointer<QWidget> closing)
{
    m_isLeavingChanges = true;
    // The user asked to be signed out: the next start must not sign in again, even if the service never
    // hears of it.
    if (m_authManager->isSigningOut())
        m_authManager->clearSession();
    co_await finishQuitOnceWritten(closing);
}

QCoro::Task<> VantorelleApp::finishQuitOnceWritten(QPointer<QWidget> closing)
{
    const QPointer<VantorelleApp> self(this);
    co_await m_keychain->written();
    if (self)
        finishQuit(closing);
}

void VantorelleApp::finishQuit(const QPointer<QWidget> &closing)
{
    if (closing)
        closing->close();
    else
        QCoreApplication::quit();
}
