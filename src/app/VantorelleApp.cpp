#include "VantorelleApp.h"

#include "LeaveSequence.h"
#include "MainWindow.h"
#include "SettingsView.h"
#include "net/AuthManager.h"
#include "platform/TerminationSignals.h"
#include "platform/UpdaterController.h"
#include "records/PatientStore.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

VantorelleApp::VantorelleApp(Keychain *keychain, MainContentFactory mainContent, QObject *parent)
    : QObject(parent), m_mainContent(std::move(mainContent)), m_authManager(std::make_unique<AuthManager>(keychain)),
      m_leave(std::make_unique<LeaveSequence>(m_authManager.get(), keychain))
{
    connect(m_authManager.get(), &AuthManager::isAuthenticatedChanged, this,
            &VantorelleApp::returnFromSettingsOnSignOut);
    // A desktop logout or a shutdown ends the program as Quit Now does, not by killing it on the spot.
    connect(TerminationSignals::shared(), &TerminationSignals::received, m_leave.get(), &LeaveSequence::quitNow);
}

VantorelleApp::~VantorelleApp()
{
    // Windows use the stores, so they go first.
    for (const auto &window : std::as_const(m_windows))
        delete window.data();
    delete m_settingsView.data();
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
    return m_leave->savingChangesDialog();
}

void VantorelleApp::quit()
{
    m_leave->leave(nullptr);
}

// The close of the last window ends the program: with something still on its way it waits, as Quit does.
bool VantorelleApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !isLastWindow(watched) ||
        m_leave->letsLastCloseGo(qobject_cast<QWidget *>(watched)))
        return false;
    event->ignore();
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
