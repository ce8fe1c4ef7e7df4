/*
 * Runs the whole application object with an in-memory keychain and program records, opening one
 * window that settles on the sign-in screen. The tests check the application menu and its
 * shortcuts, the update command, the Settings window, New Window, and the About box. Settings is
 * one window per application, offered only while signed in and reached from any window. New Window
 * is refused while a sheet covers the window. Cleanup destroys the application before the records
 * and drains the shared client before the keychain goes.
 */
#include "app/MainWindow.h"
#include "AwaitTask.h"
#include "MemoryKeychain.h"
#include "ScreenTestKit.h"
#include "SignedInSession.h"
#include "StandinServer.h"
#include "app/RootView.h"
#include "app/SettingsView.h"
#include "app/VantorelleApp.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ProgramRecords.h"
#include "net/APIClient.h"
#include "net/AuthManager.h"
#include "platform/UpdaterController.h"
#include "widgets/ModalShield.h"
#include "widgets/Sheet.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

using namespace ScreenTestKit;

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void applicationMenu_listsItsCommandsInOrderWithShortcuts();
    void checkForUpdates_disabledWhileUpdatingIsNotConfigured();
    void settings_isOfferedOnlyWhileSignedIn_inOneWindow_data();
    void settings_isOfferedOnlyWhileSignedIn_inOneWindow();
    void newWindow_opensAnotherWindowWithItsOwnRootView();
    void newWindow_opensNothing_whileASheetIsOpen();
    void about_showsTheApplicationName();

private:
    void pressNewWindow();
    QAction *action(MainWindow *window, const char *name) const { return window->findChild<QAction *>(name); }
    void chooseSettings(MainWindow *window, const QString &route);
    bool settingsShown() const { return m_app->settingsView() && m_app->settingsView()->isVisible(); }

    StandinServer m_server;
    std::unique_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<ProgramRecords> m_records;
    std::unique_ptr<VantorelleApp> m_app;
    MainWindow *m_window = nullptr;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(m_server.isRunning());
    APIClient::shared().setBaseURLForTesting(m_server.apiBase());
    // As the application does at start.
    ModalShield::install();
}

void MainWindowTest::init()
{
    m_keychain = std::make_unique<MemoryKeychain>();
    m_records = std::make_unique<ProgramRecords>();
    m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    m_window = m_app->openNewWindow();
    // The root view reaches the sign-in screen only after a wait, so every test starts signed out.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->rootView()->screen(), RootView::Screen::SignIn, 10000);
}

// The application holds the keychain and the records' factory, so it is destroyed before them.
void MainWindowTest::cleanup()
{
    m_app.reset();
    m_records.reset();
    SignedInSession::drainSharedClient();
    m_keychain.reset();
}

// Separators are listed as "-" so the expected order covers the grouping too. New Window sits in
// another menu and is checked by its action name.
void MainWindowTest::applicationMenu_listsItsCommandsInOrderWithShortcuts()
{
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("applicationMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Vantorelle"));
    QStringList items;
    for (const QAction *item : menu->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(items,
             (QStringList{QStringLiteral("About Vantorelle"), QStringLiteral("Check for Updates…"), QStringLiteral("-"),
                          QStringLiteral("Settings…"), QStringLiteral("-"), QStringLiteral("Quit")}));
    QCOMPARE(action(m_window, "settingsAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    QCOMPARE(action(m_window, "quitAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(action(m_window, "newWindowAction")->text(), QStringLiteral("New Window"));
    QCOMPARE(action(m_window, "newWindowAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
}

// No updater is configured in the tests, so Check for Updates must be greyed.
void MainWindowTest::checkForUpdates_disabledWhileUpdatingIsNotConfigured()
{
    QVERIFY(!m_app->updater()->isConfigured());
    QVERIFY(!action(m_window, "checkForUpdatesAction")->isEnabled());
}

// Each row opens Settings by a different route: the keyboard shortcut or the menu.
void MainWindowTest::settings_isOfferedOnlyWhileSignedIn_inOneWindow_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("Ctrl+,") << QStringLiteral("shortcut");
    QTest::newRow("the application menu") << QStringLiteral("menu");
}

// Signed out, Settings is disabled and opens nothing. Signed in, it opens a top-level window.
// Chosen again from a second window after closing, it brings back the same view. Signing out hides
// it and disables the item in every window.
void MainWindowTest::settings_isOfferedOnlyWhileSignedIn_inOneWindow()
{
    QFETCH(QString, route);
    QVERIFY(!action(m_window, "settingsAction")->isEnabled());
    chooseSettings(m_window, route);
    QVERIFY(!m_app->settingsView());

    // The login finishes before the next line, so the item's state is checked at once without
    // polling.
    AwaitTask::run(m_app->authManager()->login(StandinServer::demoEmail, StandinServer::demoPassword, false));
    QVERIFY(action(m_window, "settingsAction")->isEnabled());
    chooseSettings(m_window, route);
    SettingsView *settings = m_app->settingsView();
    QVERIFY(settingsShown());
    QVERIFY(settings->isWindow());
    // Closing does not destroy the view: the second window's choice must return the very same
    // object.
    settings->close();
    MainWindow *second = m_app->openNewWindow();
    chooseSettings(second, route);
    QCOMPARE(m_app->settingsView(), settings);
    QVERIFY(settingsShown());

    AwaitTask::run(m_app->authManager()->logout());
    QVERIFY(!settingsShown());
    // Signing out hands the keyboard back to the window Settings was opened from.
    QTRY_COMPARE(QApplication::activeWindow(), second);
    for (MainWindow *window : {m_window, second}) {
        QVERIFY(!action(window, "settingsAction")->isEnabled());
        chooseSettings(window, route);
        QVERIFY(!settingsShown());
    }
}

// As a person does: Ctrl+, in the active window, or a click on the item of the menu opened from the menu bar.
void MainWindowTest::chooseSettings(MainWindow *window, const QString &route)
{
    // The shortcut goes to the active window, so the window is activated and awaited first.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (route == QLatin1String("shortcut")) {
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        return;
    }
    auto *menu = window->findChild<QMenu *>(QStringLiteral("applicationMenu"));
    QMenuBar *bar = window->menuBar();
    // Clicks the application menu's title in the menu bar to open it, as a mouse user would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(window, "settingsAction")).center());
    // A greyed item leaves the menu open.
    if (menu->isVisible())
        QTest::keyClick(menu, Qt::Key_Escape);
    // Waits for the menu to close, so the next step never starts with it still open.
    QTRY_VERIFY(!menu->isVisible());
}

void MainWindowTest::newWindow_opensAnotherWindowWithItsOwnRootView()
{
    // The command opens a second window with a root view of its own, which starts on the sign-in
    // screen.
    action(m_window, "newWindowAction")->trigger();
    const QList<MainWindow *> windows = m_app->windows();
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows.at(1)->isVisible());
    QVERIFY(windows.at(1)->rootView() != m_window->rootView());
    QCOMPARE(windows.at(1)->rootView()->screen(), RootView::Screen::SignIn);

    windows.at(1)->close();
    // The window leaves the application's list only after closing completes, so the count is
    // polled.
    QTRY_COMPARE_WITH_TIMEOUT(m_app->windows().size(), 1, 5000);
}

// A screen reader reaches the menu bar of a window behind a sheet; the sheet works for the window's patient,
// which another window could switch.
void MainWindowTest::newWindow_opensNothing_whileASheetIsOpen()
{
    // The sheet deletes itself on close. While it is open, New Window must open nothing, whether
    // pressed through accessibility or triggered directly.
    auto *sheet = new Sheet(m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    pressNewWindow();
    action(m_window, "newWindowAction")->trigger();
    QCOMPARE(m_app->windows().size(), 1);

    sheet->accept();
    // The item is enabled again only after the sheet has gone, so this is polled before the press
    // that must now open a window.
    QTRY_VERIFY(action(m_window, "newWindowAction")->isEnabled());
    pressNewWindow();
    QCOMPARE(m_app->windows().size(), 2);
}

// Finds the item named New Window among the File menu's accessible children and presses it,
// reaching it as a screen reader does without opening the menu.
void MainWindowTest::pressNewWindow()
{
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(m_window->findChild<QMenu *>("fileMenu"));
    for (int index = 0; index < menu->childCount(); ++index) {
        if (menu->child(index)->text(QAccessible::Name) == QLatin1String("New Window"))
            menu->child(index)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
}

void MainWindowTest::about_showsTheApplicationName()
{
    // The About box is found by its object name, and its text must start with the application
    // name.
    action(m_window, "aboutAction")->trigger();
    auto *box = m_window->findChild<QMessageBox *>(QStringLiteral("aboutBox"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->text().startsWith(QStringLiteral("Vantorelle")));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
