#include "AwaitTask.h"

#include "MemoryKeychain.h"
#include "net/APIClient.h"
#include "net/AuthManager.h"
#include "net/ChangeFailure.h"

#include "StandinServer.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using AwaitTask::failureOf;

namespace
{

// Keychain item names for the stored email and password; expected log lines and item() lookups are
// built from them.
const QString emailItem = u"com.vantorelle.auth-email"_s;
const QString passwordItem = u"com.vantorelle.auth-password"_s;

} // namespace

class AuthManagerTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.isRunning()); }

    void init()
    {
        // Server state is cleared per test, and the shared APIClient outlives the tests, so its
        // base URL is set again each time.
        m_server.reset();
        APIClient::shared().setBaseURLForTesting(m_server.apiBase());
        m_log.clear();
        // The keychain is created first because the manager only gets a raw pointer to it;
        // cleanup() tears them down in the reverse order.
        m_keychain = std::make_unique<MemoryKeychain>(&m_log);
        m_auth = std::make_unique<AuthManager>(m_keychain.get());
        connect(m_auth.get(), &AuthManager::isAuthenticatedChanged, this,
                [this](bool value) { m_log.append(u"isAuthenticated=%1"_s.arg(value)); });
        connect(m_auth.get(), &AuthManager::isResolvingSessionChanged, this,
                [this](bool value) { m_log.append(u"isResolvingSession=%1"_s.arg(value)); });
        connect(m_auth.get(), &AuthManager::currentUserChanged, this, [this] {
            // currentUser() is read when the signal fires, so the entry shows the user then set,
            // or "none" when it is null.
            m_log.append(u"currentUser=%1"_s.arg(m_auth->currentUser() ? m_auth->currentUser()->fullName : u"none"_s));
        });
    }

    void cleanup()
    {
        m_auth.reset();
        // Writes a test left held are discarded rather than applied before the keychain goes.
        m_keychain->dropHeldWrites();
        m_keychain.reset();
    }

    void login_publishesUserThenFlagThenStoresEmailThenPassword()
    {
        // A new manager reports that it is resolving its session until restoreSession() ends.
        QVERIFY(m_auth->isResolvingSession());
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        QCOMPARE(m_log, (QStringList{u"currentUser=Dana Demo"_s, u"isAuthenticated=1"_s,
                                     "save "_L1 + emailItem + ' '_L1 + StandinServer::demoEmail,
                                     "save "_L1 + passwordItem + ' '_L1 + StandinServer::demoPassword}));
        QVERIFY(m_auth->accessToken());
        QVERIFY(m_auth->currentUserID());
        // A login also installs the manager as the client's source of tokens.
        QCOMPARE(APIClient::shared().authProvider(), m_auth.get());
    }

    void login_withoutPersistLeavesStoredItems()
    {
        // save() takes the value first and the item name second.
        m_keychain->save(u"old@x.test"_s, emailItem);
        // Clears the log so the setup's save does not count toward the comparison.
        m_log.clear();
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, false));
        QCOMPARE(m_log, (QStringList{u"currentUser=Dana Demo"_s, u"isAuthenticated=1"_s}));
        QCOMPARE(m_keychain->item(emailItem), u"old@x.test"_s);
    }

    void login_wrongPasswordChangesNothing()
    {
        const auto error = failureOf(m_auth->login(StandinServer::demoEmail, u"wrong"_s, true));
        QCOMPARE(error->kind(), APIError::Kind::Server);
        QCOMPARE(error->status(), 401);
        QVERIFY(m_log.isEmpty());
        QVERIFY(!m_auth->accessToken());
        // A rejected login neither publishes nor stores anything, and it does not go on to a token
        // refresh.
        QVERIFY(m_server.requests(u"/api/auth/refreshToken"_s).isEmpty());
    }

    void restore_signsInWithStoredCredentials()
    {
        storeDemoCredentials();
        AwaitTask::run(m_auth->restoreSession());
        // Both items are loaded before the sign-in, and the resolving flag ends last, after the
        // user and the flag are published.
        QCOMPARE(m_log, (QStringList{"load "_L1 + emailItem, "load "_L1 + passwordItem, u"currentUser=Dana Demo"_s,
                                     u"isAuthenticated=1"_s, u"isResolvingSession=0"_s}));
    }

    void restore_withoutPasswordEndsSignedOutAndKeepsEmail()
    {
        m_keychain->save(StandinServer::demoEmail, emailItem);
        m_log.clear();
        AwaitTask::run(m_auth->restoreSession());
        // isAuthenticated=0 is published although it was already false, and no login is sent
        // without a password.
        QCOMPARE(m_log, (QStringList{"load "_L1 + emailItem, "load "_L1 + passwordItem, u"isAuthenticated=0"_s,
                                     u"isResolvingSession=0"_s}));
        QCOMPARE(m_keychain->item(emailItem), StandinServer::demoEmail);
        QVERIFY(m_server.requests(u"/api/auth/userLogin"_s).isEmpty());
    }

    void restore_rejectedPasswordKeepsBothItems()
    {
        m_keychain->save(StandinServer::demoEmail, emailItem);
        m_keychain->save(u"outdated"_s, passwordItem);
        // The rejected stored password is kept, as is the email; restoring removes nothing.
        AwaitTask::run(m_auth->restoreSession());
        QVERIFY(!m_auth->isAuthenticated());
        QVERIFY(!m_auth->isResolvingSession());
        QVERIFY(m_keychain->item(emailItem));
        QVERIFY(m_keychain->item(passwordItem));
    }

    void restore_whenSignedInOnlyEndsResolving()
    {
        signInDemo();
        AwaitTask::run(m_auth->restoreSession());
        // With a session already present, restoring loads nothing and only ends the resolving
        // flag.
        QCOMPARE(m_log, QStringList{u"isResolvingSession=0"_s});
    }

    void refresh_replacesTokensOnly()
    {
        signInDemo();
        const auto before = m_auth->accessToken();
        QVERIFY(AwaitTask::run(m_auth->refreshAccessToken()));
        QVERIFY(m_auth->accessToken() != before);
        // A refresh swaps the tokens without publishing anything or touching the keychain.
        QVERIFY(m_log.isEmpty());
    }

    void refresh_rejectedFallsBackToStoredCredentials()
    {
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        m_log.clear();
        // With the refresh rejected, the manager loads both stored items and logs in again, which
        // republishes the user and the flag.
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"status"_L1, 401}});
        QVERIFY(AwaitTask::run(m_auth->refreshAccessToken()));
        QCOMPARE(m_log, (QStringList{"load "_L1 + emailItem, "load "_L1 + passwordItem, u"currentUser=Dana Demo"_s,
                                     u"isAuthenticated=1"_s}));
    }

    void refresh_withoutAnyWayBackClearsEverything()
    {
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        m_log.clear();
        // Unreachable service: Qt repeats a request once on a dropped keep-alive connection.
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"drop"_L1, true}, {"times"_L1, 0}});
        // The fallback login is made unreachable too, so neither way back works and the refresh
        // reports false.
        m_server.injectFault({{"path"_L1, "/api/auth/userLogin"_L1}, {"drop"_L1, true}, {"times"_L1, 0}});
        QVERIFY(!AwaitTask::run(m_auth->refreshAccessToken()));
        QCOMPARE(m_log, (QStringList{"load "_L1 + emailItem, "load "_L1 + passwordItem, u"currentUser=none"_s,
                                     u"isAuthenticated=0"_s, "remove "_L1 + emailItem, "remove "_L1 + passwordItem}));
        QVERIFY(!m_auth->accessToken());
    }

    void refresh_withNothingToGoOnMakesNoCall()
    {
        QVERIFY(!AwaitTask::run(m_auth->refreshAccessToken()));
        QVERIFY(m_server.requests().isEmpty());
        // Without a token or stored items no request goes out, but the session is still cleared,
        // so the log ends with the removals.
        QVERIFY(m_log.endsWith("remove "_L1 + passwordItem));
    }

    void refresh_completingAfterClearInstallsNothing()
    {
        signInDemo();
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"delayMs"_L1, 300}});
        // The refresh is held 300 ms at the server so that clearSession() runs while its reply is
        // still on the way.
        QCoro::Task<bool> refresh = m_auth->refreshAccessToken();
        m_auth->clearSession();
        // Clears the log after the clear itself, so only what the late reply causes is checked.
        m_log.clear();
        QVERIFY(!AwaitTask::run(std::move(refresh)));
        QVERIFY(!m_auth->accessToken());
        QVERIFY(!m_auth->isAuthenticated());
        QVERIFY(m_log.isEmpty());
    }

    void reauthentication_completingAfterClearSignsNobodyIn()
    {
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"status"_L1, 401}});
        m_server.injectFault({{"path"_L1, "/api/auth/userLogin"_L1}, {"delayMs"_L1, 2000}});
        QCoro::Task<bool> refresh = m_auth->refreshAccessToken();
        // Waits until the fallback login has reached the server, so the clear lands in the middle
        // of the reauthentication.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(u"/api/auth/userLogin"_s).size(), 1, 5000);
        m_auth->clearSession();
        m_log.clear();
        QVERIFY(!AwaitTask::run(std::move(refresh)));
        QVERIFY(!m_auth->isAuthenticated());
        QVERIFY(m_log.isEmpty());
    }

    // The deletes of a sign-out never reach the keychain (a locked keyring nobody unlocks): what it keeps signs
    // nobody in, neither after a failed refresh nor at the next start.
    void signOut_whoseDeletesNeverLand_signsNobodyInFromTheKeychain()
    {
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        // Held writes keep the logout's deletes from reaching the keychain, so the password stays
        // stored.
        m_keychain->holdWrites();
        AwaitTask::run(m_auth->logout());
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, false));
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"status"_L1, 401}});
        // The stored password is not used even though it is still there: the refresh fails.
        QVERIFY(!AwaitTask::run(m_auth->refreshAccessToken()));
        m_auth = std::make_unique<AuthManager>(m_keychain.get());
        AwaitTask::run(m_auth->restoreSession());
        QVERIFY(!m_auth->isAuthenticated());
        // Only the two explicit logins reached the server, so neither the failed refresh nor the
        // restart tried the stored credentials.
        QCOMPARE(m_server.requests(u"/api/auth/userLogin"_s).size(), 2);
        m_keychain->dropHeldWrites();
        QCOMPARE(m_keychain->item(passwordItem), StandinServer::demoPassword);
        // Dropping the held deletes leaves the password in place, and the sign-out note stays with
        // it.
        QVERIFY(m_keychain->isSignOutNoted());
    }

    // Once the keychain has done the deletes the note goes, and a sign-in stored later is used at the next start.
    void signOutNote_goesOnceTheDeletesLanded()
    {
        // Deferred writes finish on a later turn, so the note can be seen before the deletes land
        // and seen to go after.
        m_keychain->setWritesDeferred(true);
        m_auth->clearSession();
        QVERIFY(m_keychain->isSignOutNoted());
        QTRY_VERIFY(!m_keychain->isSignOutNoted());
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        m_auth = std::make_unique<AuthManager>(m_keychain.get());
        AwaitTask::run(m_auth->restoreSession());
        // With the note gone, a later stored sign-in is used on the next start.
        QVERIFY(m_auth->isAuthenticated());
    }

    void signOut_isNotedAtThePress_andActsOnlyOnItsOwnSession_data()
    {
        // Each row says what ends the sign-out while it waits on a held change: nothing, a failing
        // change, or an immediate sign-out followed by a new sign-in.
        QTest::addColumn<QString>("then");
        QTest::newRow("the process ends while it waits") << u"processEnds"_s;
        QTest::newRow("a change fails while it waits") << u"changeFails"_s;
        QTest::newRow("Quit Now, a sign-in, then the change ends") << u"signInAgain"_s;
    }

    // A sign-out waiting for a change: whatever ends it, the next start signs in only with what the user last asked
    // the keychain to hold.
    void signOut_isNotedAtThePress_andActsOnlyOnItsOwnSession()
    {
        QFETCH(QString, then);
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        // Holding a change keeps logout() waiting; the optional lets reset() release the hold at a
        // chosen point.
        auto change = std::make_optional(APIClient::shared().changes().hold());
        QCoro::Task<> signingOut = m_auth->logout();
        // The note is written as soon as the sign-out begins, before anything it waits on has
        // ended.
        QVERIFY(m_keychain->isSignOutNoted());
        if (then == "changeFails"_L1) {
            change->fail(ChangeFailure(u"The entry could not be saved."_s));
            change.reset();
            QVERIFY(failureOf<ChangeFailure>(std::move(signingOut)));
            // A failed change stops the sign-out: it ends with ChangeFailure and the session
            // stays.
            QVERIFY(m_auth->isAuthenticated());
        } else if (then == "signInAgain"_L1) {
            // The sign-out goes ahead at once without waiting, and a new sign-in with stored
            // credentials follows before the old sign-out resumes.
            m_auth->signOutNow();
            AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
            change.reset();
            AwaitTask::run(std::move(signingOut));
            QVERIFY(m_auth->isAuthenticated());
            // The old sign-out, resuming after a new session exists, neither calls the logout
            // service nor ends that session.
            QVERIFY(m_server.requests(u"/api/auth/userLogout"_s).isEmpty());
        }
        // Only in the row where nothing ends the wait does the note survive; a stopped or
        // superseded sign-out removes it.
        QCOMPARE(m_keychain->isSignOutNoted(), then == "processEnds"_L1);
        // In every row the password is still in the keychain, so only the note decides what the
        // next start does.
        QCOMPARE(m_keychain->item(passwordItem), StandinServer::demoPassword);
        m_auth = std::make_unique<AuthManager>(m_keychain.get());
        AwaitTask::run(m_auth->restoreSession());
        // A surviving note keeps the restart signed out despite the stored password.
        QCOMPARE(m_auth->isAuthenticated(), then != "processEnds"_L1);
    }

    void signIn_whoseSavesLand_outweighsAnEarlierSignOutsNote_data()
    {
        // False checks only the later sign-in; true adds a sign-out that is pressed while that
        // sign-in's saves are held and is then stopped.
        QTest::addColumn<bool>("isSignOutStopped");
        QTest::newRow("the saves land") << false;
        QTest::newRow("a Sign Out pressed meanwhile, stopped after they landed") << true;
    }

    // The deletes of a sign-out fail (a locked keyring, its prompt dismissed); a sign-in stored later lands, and is
    // then what the keychain holds for a failed refresh and the next start. So too when a Sign Out pressed while the
    // keyring still saved (its unlock prompt open) is stopped by a failed change after the saves landed: the note is
    // what it would be had the Sign Out never been pressed.
    void signIn_whoseSavesLand_outweighsAnEarlierSignOutsNote()
    {
        QFETCH(bool, isSignOutStopped);
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        m_keychain->holdWrites();
        AwaitTask::run(m_auth->logout());
        // Dropped, the sign-out's deletes never land, leaving its note behind.
        m_keychain->dropHeldWrites();
        // Holds the sign-in's saves so the second sign-out can start before they land.
        if (isSignOutStopped)
            m_keychain->holdWrites();
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        if (isSignOutStopped) {
            auto change = std::make_optional(APIClient::shared().changes().hold());
            QCoro::Task<> signingOut = m_auth->logout();
            // Applies the held saves while the second sign-out still waits on its change.
            m_keychain->landHeldWrites();
            change->fail(ChangeFailure(u"The entry could not be saved."_s));
            change.reset();
            QVERIFY(failureOf<ChangeFailure>(std::move(signingOut)));
        }
        // Saves that landed outweigh the earlier note, and the stopped sign-out leaves none of its
        // own.
        QVERIFY(!m_keychain->isSignOutNoted());
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"status"_L1, 401}});
        // The fallback after a rejected refresh now finds and uses the stored credentials.
        QVERIFY(AwaitTask::run(m_auth->refreshAccessToken()));
        m_auth = std::make_unique<AuthManager>(m_keychain.get());
        AwaitTask::run(m_auth->restoreSession());
        QVERIFY(m_auth->isAuthenticated());
    }

    // The manager can go (a closing test or application) while its replies are still on the way; they then
    // touch nothing of it.
    void operationsOutliveTheManager()
    {
        signInDemo();
        m_server.injectFault({{"path"_L1, "/api/auth/refreshToken"_L1}, {"delayMs"_L1, 300}});
        QCoro::Task<bool> refresh = m_auth->refreshAccessToken();
        m_server.injectFault({{"path"_L1, "/api/auth/userLogin"_L1}, {"delayMs"_L1, 300}});
        // Three operations are started together, each delayed 300 ms at the server, so all their
        // replies arrive after the manager is gone.
        QCoro::Task<> login = m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true);
        m_server.injectFault({{"path"_L1, "/api/auth/userLogout"_L1}, {"delayMs"_L1, 300}});
        QCoro::Task<> logout = m_auth->logout();
        m_auth.reset();
        // The orphaned refresh reports failure instead of installing anything.
        QVERIFY(!AwaitTask::run(std::move(refresh)));
        AwaitTask::run(std::move(login));
        AwaitTask::run(std::move(logout));
        // The orphaned logout does not go on to remove the stored items.
        QVERIFY(!m_log.contains("remove "_L1 + passwordItem));
    }

    void clientRefreshesExpiredTokenThroughTheManager()
    {
        signInDemo();
        // Makes the current access token fail at the server, so the first list request is refused.
        m_server.expireAccessTokens();
        const APIRequest request{.path = u"/patients/listAll"_s, .query = {{u"userId"_s, m_auth->currentUserID()}}};
        const QList<QJsonValue> patients = AwaitTask::run(APIClient::shared().request<QList<QJsonValue>>(request));
        QCOMPARE(patients.size(), 2);
        QCOMPARE(m_server.requests(u"/api/auth/refreshToken"_s).size(), 1);
        // The client asked the manager for exactly one refresh and then sent the request once
        // more.
        QCOMPARE(m_server.requests(u"/api/patients/listAll"_s).size(), 2);
    }

    void clearSession_republishesWhenAlreadyClear()
    {
        m_auth->clearSession();
        // Clearing with nobody signed in still publishes both changes and removes both items.
        QCOMPARE(m_log, (QStringList{u"currentUser=none"_s, u"isAuthenticated=0"_s, "remove "_L1 + emailItem,
                                     "remove "_L1 + passwordItem}));
    }

    void logout_callsServiceThenClears()
    {
        signInDemo();
        const QString userID = *m_auth->currentUserID();
        const QByteArray bearer = "Bearer " + m_auth->accessToken()->toUtf8();
        AwaitTask::run(m_auth->logout());
        const LoggedRequest sent = m_server.requests(u"/api/auth/userLogout"_s).value(0);
        QCOMPARE(sent.header("Authorization"), bearer);
        // The logout call carries the current bearer token and sends the user id in its body.
        QCOMPARE(sent.json().toObject(), (QJsonObject{{"userId"_L1, userID}}));
        // The clearing after the call happens in the same order as a clearSession().
        QCOMPARE(m_log, (QStringList{u"currentUser=none"_s, u"isAuthenticated=0"_s, "remove "_L1 + emailItem,
                                     "remove "_L1 + passwordItem}));
    }

    void logout_failingServiceStillSignsOut()
    {
        signInDemo();
        m_server.injectFault({{"path"_L1, "/api/auth/userLogout"_L1}, {"status"_L1, 500}});
        AwaitTask::run(m_auth->logout());
        QVERIFY(!m_auth->isAuthenticated());
        // A failing service does not stop the local sign-out, removals included.
        QVERIFY(m_log.endsWith("remove "_L1 + passwordItem));
    }

    void logout_signedOutMakesNoCall()
    {
        AwaitTask::run(m_auth->logout());
        QVERIFY(m_server.requests().isEmpty());
        // With nobody signed in there is no service call, but the four clearing entries are still
        // logged.
        QCOMPARE(m_log.size(), 4);
    }

    void updatePassword_storesTheNewPasswordWhenOneIsStored()
    {
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        m_log.clear();
        AwaitTask::run(m_auth->updatePassword(StandinServer::demoPassword, u"new-secret"_s));
        const LoggedRequest sent = m_server.requests(u"/api/auth/updatePassword"_s).value(0);
        // The password change is sent without a bearer header and carries the user id itself.
        QVERIFY(!sent.hasHeader("Authorization"));
        // QJsonObject::keys() is sorted, so this checks the full set of body keys.
        QCOMPARE(sent.json().toObject().keys(), (QStringList{u"newPass"_s, u"oldPass"_s, u"userId"_s}));
        // The password item is read first, and the new password is saved only because one was
        // stored.
        QCOMPARE(m_log, (QStringList{"load "_L1 + passwordItem, "save "_L1 + passwordItem + u" new-secret"_s}));
        QVERIFY(m_auth->isAuthenticated());
    }

    void updatePassword_withNothingStoredStoresNothing()
    {
        signInDemo();
        AwaitTask::run(m_auth->updatePassword(StandinServer::demoPassword, u"new-secret"_s));
        // A session signed in without storing finds no password item, so nothing is saved.
        QCOMPARE(m_log, QStringList{"load "_L1 + passwordItem});
    }

    void updatePassword_wrongCurrentPasswordIsServerErrorAndKeepsSession()
    {
        signInDemo();
        const auto error = failureOf(m_auth->updatePassword(u"wrong"_s, u"new"_s));
        QCOMPARE(error->status(), 401);
        // The server's description is passed through in the error, and the session stays.
        QCOMPARE(error->description(), u"The current password is incorrect."_s);
        QVERIFY(m_auth->isAuthenticated());
        QVERIFY(m_log.isEmpty());
    }

    void updatePassword_signedOutFailsWithoutCall()
    {
        // Without a session the call fails as Unauthorized before any request is sent.
        QCOMPARE(failureOf(m_auth->updatePassword(u"a"_s, u"b"_s))->kind(), APIError::Kind::Unauthorized);
        QVERIFY(m_server.requests().isEmpty());
    }

    void forgotPassword_worksSignedOut()
    {
        AwaitTask::run(m_auth->forgotPassword(StandinServer::demoEmail));
        QCOMPARE(m_server.requests(u"/api/auth/forgotPassword"_s).value(0).json().toObject(),
                 (QJsonObject{{"email"_L1, StandinServer::demoEmail}}));
        // A password reset needs no session and publishes or stores nothing.
        QVERIFY(m_log.isEmpty());
    }

    void register_signsInAndStoresCredentials()
    {
        AwaitTask::run(m_auth->registerAccount(u"Robin New"_s, u"robin@x.test"_s, u"pw-robin"_s));
        // Registering signs in and stores both items in the same order as a storing login.
        QCOMPARE(m_log, (QStringList{u"currentUser=Robin New"_s, u"isAuthenticated=1"_s,
                                     "save "_L1 + emailItem + u" robin@x.test"_s,
                                     "save "_L1 + passwordItem + u" pw-robin"_s}));
    }

    void register_emptyReplyFailsWithoutSignIn()
    {
        // A 200 reply with an empty object cannot be read as an account.
        m_server.injectFault({{"path"_L1, "/api/auth/userRegister"_L1}, {"status"_L1, 200}, {"body"_L1, "{}"_L1}});
        const auto error = failureOf(m_auth->registerAccount(u"R"_s, u"r@x.test"_s, u"pw"_s));
        QCOMPARE(error->kind(), APIError::Kind::DecodingFailed);
        // The decoding failure stops the flow before any login or publishing.
        QVERIFY(m_server.requests(u"/api/auth/userLogin"_s).isEmpty());
        QVERIFY(m_log.isEmpty());
    }

private:
    // Puts the demo credentials in the keychain directly and clears the log, so these setup saves
    // are not compared.
    void storeDemoCredentials()
    {
        m_keychain->save(StandinServer::demoEmail, emailItem);
        m_keychain->save(StandinServer::demoPassword, passwordItem);
        m_log.clear();
    }

    // Signs in without storing, then clears the server's request list and the log, so a test sees
    // only what follows.
    void signInDemo()
    {
        AwaitTask::run(m_auth->login(StandinServer::demoEmail, StandinServer::demoPassword, false));
        m_server.clearRequests();
        m_log.clear();
    }

    StandinServer m_server;
    QStringList m_log;
    std::unique_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<AuthManager> m_auth;
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(AuthManagerTest)
#include "AuthManagerTest.moc"
