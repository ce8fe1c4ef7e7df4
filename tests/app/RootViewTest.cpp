#include "app/RootView.h"
#include "AwaitTask.h"
#include "MemoryKeychain.h"
#include "ScreenTestKit.h"
#include "SignedInSession.h"
#include "StandinServer.h"
#include "app/MainContent.h"
#include "app/MainWindow.h"
#include "app/SettingsView.h"
#include "app/VantorelleApp.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ProgramRecords.h"
#include "net/APIClient.h"
#include "net/AuthManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ScreenTestKit;
using Screen = RootView::Screen;

class RootViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startUp_showsSigningInThenTheScreenOfTheOutcome_data();
    void startUp_showsSigningInThenTheScreenOfTheOutcome();
    void links_switchBetweenSignInAndRegistration_withoutTouchingTheSession();
    void enlargedWindow_keepsItsSizeAcrossScreens();
    void registerThenSignOut_showsAnEmptyRegistrationScreen();
    void windows_keepTheirOwnChoiceBetweenSignInAndRegistration();
    void newWindow_whileSignedIn_showsTheMainWindowAtOnce();
    void signedInSidebarSettings_opensTheSettingsWindow();
    void signOut_putsTheFocusOnTheSignInEmail();

private:
    void storeCredentials(const QString &email, const QString &password);
    MainWindow *startedWindow();
    void click(MainWindow *window, const char *button);

    StandinServer m_server;
    std::unique_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<ProgramRecords> m_records;
    // Built from raw pointers to the keychain and records held here, so it has to go before them;
    // cleanup resets it first.
    std::unique_ptr<VantorelleApp> m_app;
};

void RootViewTest::initTestCase()
{
    // Every case talks to this server, so a server that did not start fails the run here.
    QVERIFY(m_server.isRunning());
    APIClient::shared().setBaseURLForTesting(m_server.apiBase());
}

void RootViewTest::init()
{
    // Request counts in later checks, such as the single login request, then cover only the
    // current case.
    m_server.reset();
    // A fresh, empty keychain per case, which the "none stored" row relies on to find no
    // credentials.
    m_keychain = std::make_unique<MemoryKeychain>();
}

void RootViewTest::cleanup()
{
    m_app.reset();
    m_records.reset();
    // The API client is shared across cases and outlives each app, so it is drained only once the
    // app is gone.
    SignedInSession::drainSharedClient();
    m_keychain.reset();
}

// Signing out closes the settings window; the user is back in the window, in the field that signs in again.
void RootViewTest::signOut_putsTheFocusOnTheSignInEmail()
{
    // Valid stored credentials let start-up reach the main screen without any typing.
    storeCredentials(StandinServer::demoEmail, StandinServer::demoPassword);
    MainWindow *window = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::Main, 10000);
    m_app->showSettings();
    // The click and the later focus check need the settings window actually shown and active.
    QVERIFY(QTest::qWaitForWindowActive(m_app->settingsView()));
    QTest::mouseClick(child<QPushButton>(m_app->settingsView(), "signOutButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::SignIn, 10000);
    // Focus moves after the screen switch, so this is retried rather than checked at once.
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(window->rootView()->content(), "emailField"));
}

// Email and password are stored under separate keychain services.
void RootViewTest::storeCredentials(const QString &email, const QString &password)
{
    m_keychain->save(email, Keychain::emailService);
    m_keychain->save(password, Keychain::passwordService);
}

// Creates the app only on the first call; each later call in the same case opens another window of
// that app.
MainWindow *RootViewTest::startedWindow()
{
    if (!m_app) {
        m_records = std::make_unique<ProgramRecords>();
        m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    }
    return m_app->openNewWindow();
}

// Looks only inside the content shown now, because a replaced screen may linger until it is
// deleted later.
void RootViewTest::click(MainWindow *window, const char *button)
{
    QTest::mouseClick(child<QPushButton>(window->rootView()->content(), button), Qt::LeftButton);
}

// Rows: nothing stored gives sign-in with no login request; the valid password gives main and
// keeps it; a rejected password gives sign-in after one login request and still keeps the
// password.
void RootViewTest::startUp_showsSigningInThenTheScreenOfTheOutcome_data()
{
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<Screen>("outcome");
    QTest::addColumn<bool>("keepsCredentials");
    QTest::newRow("none stored") << QString() << Screen::SignIn << false;
    QTest::newRow("valid") << StandinServer::demoPassword << Screen::Main << true;
    QTest::newRow("rejected") << QStringLiteral("outdated-password") << Screen::SignIn << true;
}

void RootViewTest::startUp_showsSigningInThenTheScreenOfTheOutcome()
{
    QFETCH(QString, storedPassword);
    QFETCH(Screen, outcome);
    QFETCH(bool, keepsCredentials);
    if (!storedPassword.isEmpty())
        storeCredentials(StandinServer::demoEmail, storedPassword);
    m_records = std::make_unique<ProgramRecords>();
    // The app is built by hand and the window on the stack so that the state before show can be
    // checked; the window is destroyed on return, before cleanup resets the app.
    m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    MainWindow window(m_app.get());
    // Before show, the view is still resolving, shows "Signing in…" and sits at 420×420.
    QCOMPARE(window.rootView()->screen(), Screen::Resolving);
    QCOMPARE(child<QLabel>(&window, "progressLabel")->text(), QStringLiteral("Signing in…"));
    QCOMPARE(window.rootView()->content()->size(), QSize(420, 420));

    // The spy is attached before show so the first change is not missed; exactly one change means
    // resolving goes straight to the outcome.
    QSignalSpy screens(window.rootView(), &RootView::screenChanged);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(screens.size(), 1, 10000);
    QCOMPARE(screens.first().first().value<Screen>(), outcome);
    QCOMPARE(window.rootView()->screen(), outcome);
    QCOMPARE(m_keychain->item(Keychain::passwordService).has_value(), keepsCredentials);
    // For example, the "valid" row sent one login request, while "none stored" never reached the
    // server.
    QCOMPARE(m_server.requests(QStringLiteral("/api/auth/userLogin")).size(), storedPassword.isEmpty() ? 0 : 1);
}

void RootViewTest::links_switchBetweenSignInAndRegistration_withoutTouchingTheSession()
{
    MainWindow *window = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::SignIn, 10000);
    // The sign-in screen is 420×420.
    QCOMPARE(window->rootView()->size(), QSize(420, 420));

    click(window, "createAccountButton");
    QCOMPARE(window->rootView()->screen(), Screen::Registration);
    // Registration is taller (420×560), and the root view follows the content's size.
    QCOMPARE(window->rootView()->content()->size(), QSize(420, 560));
    QCOMPARE(window->rootView()->size(), QSize(420, 560));
    QTest::keyClicks(child<QLineEdit>(window, "fullNameField"), QStringLiteral("Jane"));
    click(window, "signInLinkButton");
    QCOMPARE(window->rootView()->screen(), Screen::SignIn);
    click(window, "createAccountButton");
    // Switching back builds a new registration form, so the name typed into the old one is not
    // carried over.
    QTRY_VERIFY_WITH_TIMEOUT(child<QLineEdit>(window->rootView()->content(), "fullNameField")->text().isEmpty(), 5000);
    QVERIFY(!m_app->authManager()->isAuthenticated());
    // Switching forms never reaches the service.
    QVERIFY(m_server.requests().isEmpty());
}

void RootViewTest::enlargedWindow_keepsItsSizeAcrossScreens()
{
    MainWindow *window = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::SignIn, 10000);
    // Larger than either form (420×420 or 420×560), so a switch that resized the window to its
    // content would show here.
    const QSize enlarged(900, 760);
    window->resize(enlarged);
    click(window, "createAccountButton");
    QCOMPARE(window->size(), enlarged);
    click(window, "signInLinkButton");
    QCOMPARE(window->size(), enlarged);

    QWidget *form = window->rootView()->content();
    QTest::keyClicks(child<QLineEdit>(form, "emailField"), StandinServer::demoEmail);
    QTest::keyClicks(child<QLineEdit>(form, "passwordField"), StandinServer::demoPassword);
    QTest::keyClick(child<QLineEdit>(form, "passwordField"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::Main, 10000);
    const QSize larger(1100, 800);
    window->resize(larger);
    // Signs out through the auth manager directly rather than through the settings window.
    AwaitTask::run(m_app->authManager()->logout());
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::SignIn, 10000);
    QCOMPARE(window->size(), larger);
}

void RootViewTest::registerThenSignOut_showsAnEmptyRegistrationScreen()
{
    MainWindow *window = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::SignIn, 10000);
    click(window, "createAccountButton");
    QWidget *form = window->rootView()->content();
    QTest::keyClicks(child<QLineEdit>(form, "fullNameField"), QStringLiteral("Jane Roe"));
    QTest::keyClicks(child<QLineEdit>(form, "emailField"), QStringLiteral("jane@vantorelle.test"));
    QTest::keyClicks(child<QLineEdit>(form, "passwordField"), QStringLiteral("pw"));
    QTest::keyClicks(child<QLineEdit>(form, "confirmPasswordField"), QStringLiteral("pw"));
    QTest::keyClick(child<QLineEdit>(form, "confirmPasswordField"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::Main, 10000);
    QVERIFY(child<QWidget>(window, "contentView"));

    m_app->showSettings();
    QTest::mouseClick(child<QPushButton>(m_app->settingsView(), "signOutButton"), Qt::LeftButton);
    // The window returns to the registration screen it was on before signing in, not to sign-in.
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::Registration, 10000);
    QCOMPARE(m_server.requests(QStringLiteral("/api/auth/userLogout")).size(), 1);
    QVERIFY(!m_keychain->item(Keychain::emailService));
    QWidget *emptyForm = window->rootView()->content();
    for (const char *field : {"fullNameField", "emailField", "passwordField", "confirmPasswordField"})
        QVERIFY(child<QLineEdit>(emptyForm, field)->text().isEmpty());
    // The main content is deleted later, so its removal is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(!child<QWidget>(window, "contentView"), 5000);
}

void RootViewTest::windows_keepTheirOwnChoiceBetweenSignInAndRegistration()
{
    MainWindow *first = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(first->rootView()->screen(), Screen::SignIn, 10000);
    click(first, "createAccountButton");

    MainWindow *second = startedWindow();
    // A window opened once the session is known skips resolving and shows sign-in at once, while
    // the first keeps its own registration choice.
    QCOMPARE(second->rootView()->screen(), Screen::SignIn);
    QCOMPARE(first->rootView()->screen(), Screen::Registration);

    QWidget *form = second->rootView()->content();
    QTest::keyClicks(child<QLineEdit>(form, "emailField"), StandinServer::demoEmail);
    QTest::keyClicks(child<QLineEdit>(form, "passwordField"), StandinServer::demoPassword);
    QTest::keyClick(child<QLineEdit>(form, "passwordField"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(first->rootView()->screen(), Screen::Main, 10000);
    // Signing in from one window moves every window to main.
    QCOMPARE(second->rootView()->screen(), Screen::Main);

    AwaitTask::run(m_app->authManager()->logout());
    QCOMPARE(first->rootView()->screen(), Screen::Registration);
    // After the logout, each window returns to the screen it had chosen.
    QCOMPARE(second->rootView()->screen(), Screen::SignIn);
}

void RootViewTest::newWindow_whileSignedIn_showsTheMainWindowAtOnce()
{
    storeCredentials(StandinServer::demoEmail, StandinServer::demoPassword);
    MainWindow *first = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(first->rootView()->screen(), Screen::Main, 10000);
    // Login requests so far, compared once the second window's start-up has finished resolving.
    const qsizetype signIns = m_server.requests(QStringLiteral("/api/auth/userLogin")).size();

    MainWindow *second = startedWindow();
    QCOMPARE(second->rootView()->screen(), Screen::Main);
    // Each window gets its own main content widget.
    QVERIFY(second->rootView()->content() != first->rootView()->content());
    QTRY_VERIFY_WITH_TIMEOUT(!m_app->authManager()->isResolvingSession(), 5000);
    // The second window's start-up finds the session signed in and does not sign in again.
    QCOMPARE(m_server.requests(QStringLiteral("/api/auth/userLogin")).size(), signIns);
}

void RootViewTest::signedInSidebarSettings_opensTheSettingsWindow()
{
    storeCredentials(StandinServer::demoEmail, StandinServer::demoPassword);
    MainWindow *window = startedWindow();
    QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->screen(), Screen::Main, 10000);
    QVERIFY(qobject_cast<MainContent *>(window->rootView()->content()));
    QSignalSpy requests(window->rootView(), &RootView::settingsRequested);
    // The sidebar row may appear only after the main content has loaded, so its visibility is
    // awaited.
    auto *settingsRow = child<QAbstractButton>(window->rootView()->content(), "settingsButton");
    QTRY_VERIFY_WITH_TIMEOUT(settingsRow && settingsRow->isVisible(), 10000);

    QTest::mouseClick(settingsRow, Qt::LeftButton);
    // One click emits one settingsRequested, and the app answers by showing its settings window.
    QCOMPARE(requests.size(), 1);
    QVERIFY(m_app->settingsView() && m_app->settingsView()->isVisible());
}

QTEST_MAIN(RootViewTest)
#include "RootViewTest.moc"
