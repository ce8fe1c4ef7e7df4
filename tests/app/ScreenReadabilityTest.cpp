#include "MemoryKeychain.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/VantorelleApp.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ProgramRecords.h"
#include "net/APIClient.h"
#include "widgets/BusyButton.h"

#include "ScreenTestKit.h"
#include "SignedInSession.h"
#include "StandinServer.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>

#include <memory>

using ScreenTestKit::child;
using ScreenTestKit::delayed;
using ScreenTestKit::shownText;

// What a user reads and what a screen reader hears on the account screens, in a real main window.
class ScreenReadabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void serviceMessage_isShownInFull_data();
    void serviceMessage_isShownInFull();
    void busyButton_keepsItsNameWhileSpinning_data();
    void busyButton_keepsItsNameWhileSpinning();
    void resetSheet_namesItsField();

private:
    // The content of a new window on `screen`: "signIn", "registration", "reset" signed out, "onboarding" signed in to
    // an account without patients.
    QWidget *openScreen(const QString &screen);
    void fill(QWidget *screen);

    StandinServer m_server;
    std::unique_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<ProgramRecords> m_records;
    std::unique_ptr<VantorelleApp> m_app;
    MainWindow *m_window = nullptr;
};

namespace
{

// Long enough to need at least three lines at the label's width, which
// serviceMessage_isShownInFull checks.
const QString longMessage =
    QStringLiteral("The service is down for maintenance. Your records are safe and nothing was lost. Please try "
                   "again in a few minutes, or write to support if this keeps happening.");

} // namespace

void ScreenReadabilityTest::initTestCase()
{
    QVERIFY(m_server.isRunning());
    APIClient::shared().setBaseURLForTesting(m_server.apiBase());
}

void ScreenReadabilityTest::init()
{
    m_server.reset();
    m_keychain = std::make_unique<MemoryKeychain>();
}

void ScreenReadabilityTest::cleanup()
{
    m_app.reset();
    m_records.reset();
    SignedInSession::drainSharedClient();
    m_keychain.reset();
}

QWidget *ScreenReadabilityTest::openScreen(const QString &screen)
{
    // Registers a new account on the service directly and stores its credentials, so that start-up
    // signs into an account without patients; the random email keeps it apart from any other
    // account.
    if (screen == QLatin1String("onboarding") || screen == QLatin1String("loadFailed")) {
        const QString email = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("@vantorelle.test");
        m_server.apiCall("POST", QStringLiteral("/auth/userRegister"),
                         {{"fullName", "Robin Park"}, {"email", email}, {"password", StandinServer::demoPassword}});
        m_keychain->save(email, Keychain::emailService);
        m_keychain->save(StandinServer::demoPassword, Keychain::passwordService);
    }
    m_records = std::make_unique<ProgramRecords>();
    m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    m_window = m_app->openNewWindow();
    // Gives start-up up to ten seconds to leave resolving; on timeout it returns nullptr, which
    // callers check.
    if (!QTest::qWaitFor([this] { return m_window->rootView()->screen() != RootView::Screen::Resolving; }, 10000))
        return nullptr;
    QWidget *content = m_window->rootView()->content();
    // Registration and the reset sheet are reached from the sign-in screen through its own
    // buttons.
    if (screen == QLatin1String("registration"))
        QTest::mouseClick(child<QPushButton>(content, "createAccountButton"), Qt::LeftButton);
    if (screen == QLatin1String("reset"))
        QTest::mouseClick(child<QPushButton>(content, "forgotPasswordButton"), Qt::LeftButton);
    // The screen a switch replaced is deleted later: look only inside the one shown now.
    return m_window->rootView()->content();
}

void ScreenReadabilityTest::fill(QWidget *screen)
{
    for (QLineEdit *field : screen->findChildren<QLineEdit *>()) {
        if (field->isVisible() && field->text().isEmpty())
            QTest::keyClicks(field, field->echoMode() == QLineEdit::Normal ? "x@vantorelle.test" : "pw");
    }
}

// Each row names a screen, the request that fails, the button that sends it and the label that
// shows the message; "loadFailed" needs no button because the patient list is requested on its own
// after sign-in.
void ScreenReadabilityTest::serviceMessage_isShownInFull_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("sign-in") << "signIn"
                             << "/api/auth/userLogin"
                             << "signInButton"
                             << "errorLabel";
    QTest::newRow("registration") << "registration"
                                  << "/api/auth/userRegister"
                                  << "createAccountButton"
                                  << "errorLabel";
    QTest::newRow("reset sheet") << "reset"
                                 << "/api/auth/forgotPassword"
                                 << "sendResetLinkButton"
                                 << "statusLabel";
    QTest::newRow("onboarding") << "onboarding"
                                << "/api/patients/create"
                                << "continueButton"
                                << "errorLabel";
    QTest::newRow("patients load failed") << "loadFailed"
                                          << "/api/patients/listAll"
                                          << ""
                                          << "loadErrorLabel";
}

void ScreenReadabilityTest::serviceMessage_isShownInFull()
{
    QFETCH(QString, screen);
    QFETCH(QString, path);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    const QString body = QStringLiteral("{\"message\":\"%1\"}").arg(longMessage);
    // Injected before the screen opens, so that a request sent at start-up, such as the patient
    // list, already meets the fault.
    m_server.injectFault({{"path", path}, {"status", 500}, {"body", body}});
    QWidget *content = openScreen(screen);
    QVERIFY(content);
    if (!button.isEmpty()) {
        fill(content);
        auto *submit = content->findChild<QPushButton *>(button);
        // The button may stay disabled until the filled fields are accepted, so its state is
        // awaited.
        QTRY_VERIFY(submit->isVisible() && submit->isEnabled());
        QTest::mouseClick(submit, Qt::LeftButton);
    }
    QLabel *label = nullptr;
    // The label is looked up on each try, because it may appear only once the error is shown.
    QTRY_VERIFY_WITH_TIMEOUT((label = content->findChild<QLabel *>(caption)) && shownText(label) == longMessage, 10000);
    // The message needs at least three text lines at the label's current width.
    QVERIFY(label->heightForWidth(label->width()) >= 3 * label->fontMetrics().height());
    // The label is actually given the height its wrapped text needs.
    QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
    // The label's bottom-right corner lies inside its window, so no part of the message is cut
    // off.
    QVERIFY(label->window()->rect().contains(label->mapTo(label->window(), label->rect().bottomRight())));
    // The grown message must not squeeze any visible field below its size hint.
    for (QLineEdit *field : content->findChildren<QLineEdit *>()) {
        if (field->isVisible())
            QVERIFY2(field->height() >= field->sizeHint().height(), qPrintable(field->objectName()));
    }
}

void ScreenReadabilityTest::busyButton_keepsItsNameWhileSpinning_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("sign-in") << "signIn"
                             << "/api/auth/userLogin"
                             << "signInButton"
                             << "Sign In";
    QTest::newRow("registration") << "registration"
                                  << "/api/auth/userRegister"
                                  << "createAccountButton"
                                  << "Create Account";
    QTest::newRow("onboarding") << "onboarding"
                                << "/api/patients/create"
                                << "continueButton"
                                << "Continue";
}

void ScreenReadabilityTest::busyButton_keepsItsNameWhileSpinning()
{
    QFETCH(QString, screen);
    QFETCH(QString, path);
    QFETCH(QString, button);
    QFETCH(QString, name);
    // Holds the reply for a second, long enough to check the button while it spins.
    m_server.injectFault(delayed(path, 1000));
    QWidget *content = openScreen(screen);
    QVERIFY(content);
    fill(content);
    // The screen may be replaced once the reply comes, deleting the button, which the final wait
    // allows for.
    QPointer<BusyButton> submit = content->findChild<BusyButton *>(button);
    QTRY_VERIFY(submit->isVisible() && submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    QVERIFY(submit->isBusy());
    // While spinning, the visible caption is empty, yet a screen reader still hears the row's
    // name, for example "Sign In".
    QCOMPARE(submit->text(), QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(submit)->text(QAccessible::Name), name);
    QTRY_VERIFY_WITH_TIMEOUT(!submit || !submit->isBusy(), 10000);
}

void ScreenReadabilityTest::resetSheet_namesItsField()
{
    QWidget *content = openScreen(QStringLiteral("reset"));
    QVERIFY(content);
    QLineEdit *field = nullptr;
    // The sheet's field may appear only after the sheet opens, so its visibility is awaited.
    QTRY_VERIFY((field = content->findChild<QLineEdit *>(QStringLiteral("resetEmailField"))) && field->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), QStringLiteral("Email"));
}

QTEST_MAIN(ScreenReadabilityTest)
#include "ScreenReadabilityTest.moc"
