#include "../clipboard/ClipboardTestSettings.h"
#include "AwaitTask.h"
#include "MemoryKeychain.h"
#include "ScreenTestKit.h"
#include "SignedInSession.h"
#include "StandinServer.h"
#include "StateWaits.h"
#include "app/LeaveSequence.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SavingChangesDialog.h"
#include "app/SettingsView.h"
#include "app/VantorelleApp.h"
#include "ask/AskRecords.h"
#include "ask/AskSessions.h"
#include "ask/HealthStory.h"
#include "ask/HealthStoryWriter.h"
#include "import/DocumentImportManager.h"
#include "import/DocumentImportReview.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ProgramRecords.h"
#include "mainwindow/entry/AttachmentUpload.h"
#include "net/APIClient.h"
#include "net/AuthManager.h"
#include "net/Keychain.h"
#include "records/MedbitLibrary.h"
#include "records/MedbitStore.h"
#include "records/PatientMedbits.h"
#include "records/PatientStore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <memory>
#include <optional>

using namespace ScreenTestKit;
using namespace Qt::StringLiterals;

namespace
{

const QString logoutPath = QStringLiteral("/api/auth/userLogout");
const QString loginPath = QStringLiteral("/api/auth/userLogin");
const QString editedText = QStringLiteral("Edited while signing out");
const QString createdText = QStringLiteral("Made while signing out");
const QString attachmentName = QStringLiteral("signing-out.pdf");

QCoro::Task<> changeEntry(QPointer<PatientMedbits> medbits, Medbit before, Medbit after)
{
    co_await medbits->updateMedbit(std::move(before), std::move(after));
}

QCoro::Task<> createEntry(QPointer<PatientMedbits> medbits, Medbit entry)
{
    co_await medbits->createMedbit(std::move(entry));
}

QCoro::Task<> attach(QPointer<PatientMedbits> medbits, QString patientID, QString entryID, QUrl file)
{
    const auto upload = [file, patientID, entryID] { return AttachmentUpload::upload(file, patientID, entryID); };
    co_await medbits->attachDocument(entryID, upload);
}

// As the entry form saves a new entry with an attachment: the upload starts as the creation's reply comes.
QCoro::Task<> createWithAttachment(QPointer<PatientMedbits> medbits, QString patientID, Medbit entry, QUrl file)
{
    const Medbit created = co_await medbits->createMedbit(std::move(entry));
    co_await attach(medbits, std::move(patientID), created.id, std::move(file));
}

QCoro::Task<> alreadyStarted()
{
    co_return;
}

// A star that waits its turn behind an edit of the same entry.
QCoro::Task<> editThenStar(QCoro::Task<> editing, QCoro::Task<> starring)
{
    co_await std::move(editing);
    co_await std::move(starring);
}

} // namespace

// Ending the session or the program with changes still on their way to the service, with two windows open:
// the sign-out and the quit wait for every change, whatever window or step it is in, and a change that fails
// meanwhile stops them where the user asked. Each change reaches the stand-in's handler only once the test
// opens its gate, after the sign-out or the quit was asked for.
class SessionEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signOut_waitsForAChangeOnItsWay_thenEndsTheSession_data();
    void signOut_waitsForAChangeOnItsWay_thenEndsTheSession();
    void signOut_whileAnAskAnswerStreams_waitsForTheAnswer();
    void signOut_stopsAndShowsTheError_whenAChangeFailsMeanwhile();
    void closingTheLastWindow_waitsForAChangeOnItsWay_thenCloses();
    void savingDialog_quitNowLeavesTheChange_cancelKeepsTheProgram_data();
    void savingDialog_quitNowLeavesTheChange_cancelKeepsTheProgram();
    void signOut_thatTheEndedSessionStopped_leavesNoCaptionForTheNextSignIn();
    void leavingWhileSigningOut_leavesTheAccountSignedOut_data();
    void leavingWhileSigningOut_leavesTheAccountSignedOut();
    void leavingWhileTheKeychainHangs_showsTheWait_andTheNextStartAsksToSignIn_data();
    void leavingWhileTheKeychainHangs_showsTheWait_andTheNextStartAsksToSignIn();
    void quitNowThatLeftAWindowOpen_leavesTheNextLastCloseWaiting();
    void aLeaveAskedAgain_isHonoured_data();
    void aLeaveAskedAgain_isHonoured();
    void aSheetOpen_holdsNoQuitBack_data();
    void aSheetOpen_holdsNoQuitBack();
    void signOutNoteUnwritten_isToldWhereTheUserLeaves();
    void quit_withNothingOnItsWay_endsAtOnce();
    // Last: once the application's event loop has quit, no local event loop runs in this process again.
    void quit_waitsForAChangeOnItsWay_thenQuits();

private:
    PatientMedbits *entries() const { return m_records->medbits()->patient(m_patientID); }
    Medbit firstEntry() const { return entries()->medbits().first(); }
    void prepare(const QString &change);
    QStringList shownTurns(const AskRecords *ask) const;
    QString gatedPath(const QString &change, const Medbit &entry) const;
    QCoro::Task<> start(const QString &change, const Medbit &entry);
    void verifyOnTheService(const QString &change, const Medbit &entry);
    void gate(const QString &path, std::optional<int> status = std::nullopt);
    void pressSignOut();
    void leaveWhileSigningOut(const QString &way);
    void setKeychainToWork(const QString &before);
    void leave(const QString &way);
    void beginDuringTheWait(const QString &during);
    void clickQuitNow();
    QDialog *openSheet(const QString &sheet);
    bool isLogoutOnItsWay() const;
    QJsonValue serviceCall(const QString &path);
    QJsonArray serviceList()
    {
        return serviceCall(QStringLiteral("/medbits/list/summary?patientId=") + m_patientID).toArray();
    }

    ClipboardTestSettings m_settings;
    StandinServer m_server;
    std::unique_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<ProgramRecords> m_records;
    std::unique_ptr<VantorelleApp> m_app;
    QPointer<MainWindow> m_first;
    QPointer<MainWindow> m_second;
    QString m_patientID;
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<DocumentImportManager> m_import;
    std::unique_ptr<MedbitStore> m_importStore;
    QString m_conversationID;
    QString m_channelID;
};

void SessionEndTest::initTestCase()
{
    QVERIFY(m_server.isRunning());
    APIClient::shared().setBaseURLForTesting(m_server.apiBase());
}

void SessionEndTest::init()
{
    m_server.reset();
    ClipboardTestSettings::clear();
    m_keychain = std::make_unique<MemoryKeychain>();
    m_records = std::make_unique<ProgramRecords>();
    m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    m_first = m_app->openNewWindow();
    m_second = m_app->openNewWindow();
    AwaitTask::run(m_app->authManager()->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
    for (MainWindow *window : {m_first.data(), m_second.data()})
        QTRY_COMPARE(window->rootView()->screen(), RootView::Screen::Main);
    QTRY_VERIFY(!m_app->patientStore()->selectedPatientID().isEmpty());
    m_patientID = m_app->patientStore()->selectedPatientID();
    QTRY_VERIFY(!entries()->medbits().isEmpty());
    m_files = std::make_unique<QTemporaryDir>();
}

void SessionEndTest::cleanup()
{
    m_server.openGates();
    m_server.clearFaults();
    QTRY_COMPARE(APIClient::shared().changes().count(), 0);
    m_import.reset();
    m_importStore.reset();
    m_app.reset();
    m_records.reset();
    SignedInSession::drainSharedClient();
    m_keychain->dropHeldWrites();
    m_keychain.reset();
}

void SessionEndTest::signOut_waitsForAChangeOnItsWay_thenEndsTheSession_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a star") << QStringLiteral("star");
    QTest::newRow("an edit") << QStringLiteral("edit");
    QTest::newRow("a delete") << QStringLiteral("delete");
    QTest::newRow("a star waiting its turn behind an edit") << QStringLiteral("editThenStar");
    QTest::newRow("a new entry") << QStringLiteral("create");
    QTest::newRow("an attachment upload") << QStringLiteral("upload");
    QTest::newRow("a new entry, then its attachment") << QStringLiteral("createWithAttachment");
    QTest::newRow("a batch save, storing its documents") << QStringLiteral("registerDocuments");
    QTest::newRow("a batch save, creating its entries") << QStringLiteral("bulkCreate");
    QTest::newRow("a health story") << QStringLiteral("healthStory");
    QTest::newRow("an Ask undo") << QStringLiteral("askUndo");
}

void SessionEndTest::signOut_waitsForAChangeOnItsWay_thenEndsTheSession()
{
    QFETCH(QString, change);
    const Medbit entry = firstEntry();
    const qsizetype listed = serviceList().size();
    prepare(change);
    gate(gatedPath(change, entry));
    QCoro::Task<> changing = start(change, entry);
    QTRY_COMPARE(m_server.gatedRequests(), 1);

    pressSignOut();
    // Nothing goes out while the change is on its way, and the settings window says what it waits for.
    QVERIFY(!isLogoutOnItsWay());
    QCOMPARE(child<QPushButton>(m_app->settingsView(), "signOutButton")->text(), QStringLiteral("Signing Out…"));
    QVERIFY(m_app->authManager()->isAuthenticated());

    m_server.openGates();
    QTRY_VERIFY(!m_app->authManager()->isAuthenticated());
    AwaitTask::run(std::move(changing));
    QCOMPARE(m_server.requests(logoutPath).size(), 1);
    for (MainWindow *window : {m_first.data(), m_second.data()})
        QTRY_COMPARE(window->rootView()->screen(), RootView::Screen::SignIn);

    AwaitTask::run(m_app->authManager()->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
    verifyOnTheService(change, entry);
    if (change.startsWith(QLatin1String("create")))
        QCOMPARE(serviceList().size(), listed + 1);
    if (change == QLatin1String("registerDocuments") || change == QLatin1String("bulkCreate"))
        QVERIFY(serviceList().size() > listed);
}

void SessionEndTest::signOut_whileAnAskAnswerStreams_waitsForTheAnswer()
{
    const QString streamPath = QStringLiteral("/api/chats/get_answer_free");
    const QJsonArray chunks{
        QJsonObject{{"data", "event: message\ndata: {\"delta\":\"Half \"}\n\n"}},
        QJsonObject{{"data", "event: message\ndata: {\"delta\":\"an answer\"}\n\n"}, {"gate", true}}};
    m_server.scriptStream({{"path", streamPath}, {"chunks", chunks}});
    AskRecords *ask = m_records->askSessions()->records(m_patientID);
    QString conversationID;
    ask->askNew(QStringLiteral("What changed?"), [&](const QString &id) { conversationID = id; });
    const auto answer = [&] { return ask->conversation(conversationID)->turns.last().content; };
    QTRY_COMPARE(answer(), QStringLiteral("Half "));
    QTRY_COMPARE(m_server.gatedRequests(), 1);

    pressSignOut();
    QVERIFY(!isLogoutOnItsWay());
    m_server.openGates();
    QTRY_VERIFY(!m_app->authManager()->isAuthenticated());
    // The whole answer came before the session ended.
    QCOMPARE(answer(), QStringLiteral("Half an answer"));
    QVERIFY(!ask->isAsking());
    QCOMPARE(m_server.requests(logoutPath).size(), 1);
}

void SessionEndTest::signOut_stopsAndShowsTheError_whenAChangeFailsMeanwhile()
{
    const Medbit entry = firstEntry();
    gate(QStringLiteral("/api/medbits/update"), 500);
    QCoro::Task<> starring = start(QStringLiteral("star"), entry);
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    pressSignOut();
    m_server.openGates();

    auto *error = child<QLabel>(m_app->settingsView(), "signOutError");
    QTRY_VERIFY(error->isVisible());
    QVERIFY2(error->text().startsWith(QStringLiteral("A change could not be saved, so you are still signed in: ")),
             qPrintable(error->text()));
    QVERIFY(m_app->authManager()->isAuthenticated());
    QVERIFY(m_server.requests(logoutPath).isEmpty());
    auto *signOut = child<QPushButton>(m_app->settingsView(), "signOutButton");
    QCOMPARE(signOut->text(), QStringLiteral("Sign Out"));
    QVERIFY(signOut->isEnabled());
    QVERIFY_THROWS_EXCEPTION(APIError, AwaitTask::run(std::move(starring)));

    // Nothing left on its way: the next press signs out at once, and the caption goes.
    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_VERIFY(!m_app->authManager()->isAuthenticated());
    QCOMPARE(m_server.requests(logoutPath).size(), 1);
}

void SessionEndTest::quit_waitsForAChangeOnItsWay_thenQuits()
{
    const Medbit entry = firstEntry();
    gate(QStringLiteral("/api/medbits/update"));
    QCoro::Task<> starring = start(QStringLiteral("star"), entry);
    QTRY_COMPARE(m_server.gatedRequests(), 1);

    // Ctrl+Q in the window that did not make the change.
    m_second->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
    SavingChangesDialog *saving = m_app->savingChangesDialog();
    QVERIFY(saving && saving->isVisible());
    QCOMPARE(child<QLabel>(saving, "savingChangesText")->text(), QStringLiteral("Saving changes…"));
    QVERIFY(m_first->isVisible() && m_second->isVisible());

    // The program's own event loop runs until the quit: it ends only after the change's reply came.
    QTimer::singleShot(0, this, [this] { m_server.openGates(); });
    QTimer::singleShot(StateWaits::timeoutMs, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(entries()->medbits().first().isStarred != entry.isStarred);
    QCOMPARE(APIClient::shared().changes().count(), 0);
    AwaitTask::run(std::move(starring));
    verifyOnTheService(QStringLiteral("star"), entry);
}

void SessionEndTest::closingTheLastWindow_waitsForAChangeOnItsWay_thenCloses()
{
    const Medbit entry = firstEntry();
    gate(QStringLiteral("/api/medbits/update"));
    QCoro::Task<> starring = start(QStringLiteral("star"), entry);
    QTRY_COMPARE(m_server.gatedRequests(), 1);

    // Another window stays open: this one closes at once, and the change goes on.
    QVERIFY(m_second->close());
    QTRY_VERIFY(!m_second);
    QVERIFY(!m_app->savingChangesDialog());
    QVERIFY(!m_first->close());
    QVERIFY(m_first->isVisible());
    QTRY_VERIFY(m_app->savingChangesDialog() && m_app->savingChangesDialog()->isVisible());

    m_server.openGates();
    QTRY_VERIFY(!m_first);
    QTRY_VERIFY(!m_app->savingChangesDialog());
    AwaitTask::run(std::move(starring));
    verifyOnTheService(QStringLiteral("star"), entry);
}

void SessionEndTest::savingDialog_quitNowLeavesTheChange_cancelKeepsTheProgram_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Quit Now") << QStringLiteral("quitNowButton") << true;
    QTest::newRow("Cancel") << QStringLiteral("cancelQuitButton") << false;
}

void SessionEndTest::savingDialog_quitNowLeavesTheChange_cancelKeepsTheProgram()
{
    QFETCH(QString, button);
    QFETCH(bool, closes);
    m_second->close();
    QTRY_VERIFY(!m_second);
    gate(QStringLiteral("/api/medbits/update"));
    QCoro::Task<> starring = start(QStringLiteral("star"), firstEntry());
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    m_first->close();
    QTRY_VERIFY(m_app->savingChangesDialog());

    QTest::mouseClick(child<QPushButton>(m_app->savingChangesDialog(), qPrintable(button)), Qt::LeftButton);
    QTRY_VERIFY(!m_app->savingChangesDialog());
    QTRY_COMPARE(m_first.isNull(), closes);
    m_server.openGates();
    AwaitTask::run(std::move(starring));
    // Once the change has ended, the kept window closes at once.
    if (m_first) {
        QTRY_COMPARE(APIClient::shared().changes().count(), 0);
        QVERIFY(m_first->close());
    }
}

// The star fails because the session ended under it (its token refused, no new one to be had): the sign-out that
// waited for it ends the session too, and says nothing of a session kept.
void SessionEndTest::signOut_thatTheEndedSessionStopped_leavesNoCaptionForTheNextSignIn()
{
    gate(QStringLiteral("/api/medbits/update"), 401);
    // The sign-out is noted at the press: the stored password signs nobody back in.
    m_server.injectFault(
        {{"path", "/api/auth/refreshToken"}, {"status", 401}, {"body", R"({"message":"Signed out."})"}});
    QCoro::Task<> starring = start(QStringLiteral("star"), firstEntry());
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    pressSignOut();
    m_server.openGates();
    QVERIFY_THROWS_EXCEPTION(APIError, AwaitTask::run(std::move(starring)));
    QTRY_VERIFY(!m_app->settingsView()->isVisible());
    QVERIFY(!m_app->authManager()->isAuthenticated());
    QTRY_COMPARE(child<QPushButton>(m_app->settingsView(), "signOutButton")->text(), QStringLiteral("Sign Out"));
    QCOMPARE(m_keychain->item(Keychain::passwordService), std::nullopt);

    AwaitTask::run(m_app->authManager()->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
    m_app->showSettings();
    QVERIFY(child<QLabel>(m_app->settingsView(), "signOutError")->text().isEmpty());
}

void SessionEndTest::leavingWhileSigningOut_leavesTheAccountSignedOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("isLogoutSent");
    QTest::newRow("Sign Out, then Quit") << QStringLiteral("quit") << true;
    QTest::newRow("Sign Out, then Quit Now") << QStringLiteral("quitNow") << false;
    QTest::newRow("Sign Out, then a termination signal") << QStringLiteral("sigterm") << false;
    QTest::newRow("Sign Out, then closing the last window") << QStringLiteral("closeLast") << true;
    QTest::newRow("Quit while the sign-out's own request is out") << QStringLiteral("quitDuringLogout") << true;
    QTest::newRow("Quit, then Sign Out, while a change is on its way") << QStringLiteral("quitThenSignOut") << true;
}

// Pressing Sign Out is a promise: however the program is left afterwards, it has forgotten the account when the
// process ends, and the next start asks to sign in. The keychain writes land a turn late, as a real one's do.
void SessionEndTest::leavingWhileSigningOut_leavesTheAccountSignedOut()
{
    QFETCH(QString, way);
    QFETCH(bool, isLogoutSent);
    m_keychain->setWritesDeferred(true);
    leaveWhileSigningOut(way);
    QTimer::singleShot(StateWaits::timeoutMs, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);

    // As the process would end here: nothing more runs for the old program. Quit Now does not wait for the
    // keychain: the sign-out note stands for its delete.
    const bool isForgotten = !m_keychain->item(Keychain::emailService) && !m_keychain->item(Keychain::passwordService);
    QVERIFY(isForgotten || (!isLogoutSent && m_keychain->isSignOutNoted()));
    QCOMPARE(m_server.requests(logoutPath).size(), isLogoutSent ? 1 : 0);
    m_app.reset();
    m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    MainWindow *restarted = m_app->openNewWindow();
    QTRY_COMPARE(restarted->rootView()->screen(), RootView::Screen::SignIn);
    QTRY_COMPARE(m_keychain->item(Keychain::passwordService), std::nullopt);
}

// Asks to sign out and then to leave, so that the program's own event loop ends once it may.
void SessionEndTest::leaveWhileSigningOut(const QString &way)
{
    if (way == QLatin1String("closeLast")) {
        QVERIFY(m_second->close());
        QTRY_VERIFY(!m_second);
    }
    const bool isLogoutHeld = way == QLatin1String("quitDuringLogout");
    gate(isLogoutHeld ? logoutPath : QStringLiteral("/api/medbits/update"));
    // The star runs on by itself; the service's copy of it is another case's concern.
    if (!isLogoutHeld) {
        QCoro::Task<> starring = start(QStringLiteral("star"), firstEntry());
        QTRY_COMPARE(m_server.gatedRequests(), 1);
    }
    QAction *quit = m_first->findChild<QAction *>(QStringLiteral("quitAction"));
    const bool quitsFirst = way == QLatin1String("quitThenSignOut");
    if (quitsFirst)
        quit->trigger();
    pressSignOut();
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    // A desktop logout sends it while the sign-out waits; the process must not die on the spot.
    if (way == QLatin1String("sigterm")) {
        QTimer::singleShot(0, this, [] { std::raise(SIGTERM); });
        return;
    }
    if (way == QLatin1String("closeLast")) {
        QVERIFY(m_app->settingsView()->close());
        QVERIFY(!m_first->close());
    } else if (!quitsFirst) {
        quit->trigger();
    }
    QTRY_VERIFY(m_app->savingChangesDialog() && m_app->savingChangesDialog()->isVisible());
    QVERIFY(!isLogoutOnItsWay() || isLogoutHeld);
    QCOMPARE(child<QLabel>(m_app->savingChangesDialog(), "savingChangesText")->text(),
             isLogoutHeld ? QStringLiteral("Signing out…") : QStringLiteral("Saving changes…"));
    // Quit Now leaves at once: from inside the program's own event loop, which the caller runs.
    if (way == QLatin1String("quitNow"))
        QTimer::singleShot(0, this, [this] { clickQuitNow(); });
    else
        m_server.openGates();
    QVERIFY(m_app->authManager()->isAuthenticated() || way == QLatin1String("quitNow"));
}

void SessionEndTest::leavingWhileTheKeychainHangs_showsTheWait_andTheNextStartAsksToSignIn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("during");
    QTest::addColumn<QString>("end");
    const QString none;
    QTest::newRow("Sign Out, Quit, Quit Now") << u"signOut"_s << u"quit"_s << none << u"quitNow"_s;
    QTest::newRow("Sign Out, Quit, the deadline") << u"signOut"_s << u"quit"_s << none << u"deadline"_s;
    QTest::newRow("Sign Out, the last window closed, Quit Now")
        << u"signOut"_s << u"closeLast"_s << none << u"quitNow"_s;
    QTest::newRow("Sign Out, the last window closed, the deadline")
        << u"signOut"_s << u"closeLast"_s << none << u"deadline"_s;
    QTest::newRow("Sign Out with a change, Quit, Quit Now")
        << u"signOutWithChange"_s << u"quit"_s << none << u"quitNow"_s;
    QTest::newRow("Sign Out with a change, the last window closed, the change, the deadline")
        << u"signOutWithChange"_s << u"closeLast"_s << none << u"deadline"_s;
    QTest::newRow("A stored sign-in, Quit, Quit Now") << u"signIn"_s << u"quit"_s << none << u"quitNow"_s;
    QTest::newRow("A stored sign-in, the last window closed, the deadline")
        << u"signIn"_s << u"closeLast"_s << none << u"deadline"_s;
    for (const QString &during : {u"star"_s, u"signOut"_s}) {
        for (const QString &end : {u"answer"_s, u"deadline"_s})
            QTest::addRow("A stored sign-in, Quit, then %s, then the keychain's %s", qPrintable(during),
                          qPrintable(end))
                << u"signIn"_s << u"quit"_s << during << end;
    }
}

// A keychain that never answers (a locked keyring whose prompt nobody answers): leaving shows the wait at once and
// always has a way out, and a sign-out holds at the next start though the keychain still has the password. A star
// or a Sign Out begun during the wait is waited for once the keychain answers or its deadline passes.
void SessionEndTest::leavingWhileTheKeychainHangs_showsTheWait_andTheNextStartAsksToSignIn()
{
    QFETCH(QString, before);
    QFETCH(QString, way);
    QFETCH(QString, during);
    QFETCH(QString, end);
    if (end == QLatin1String("deadline"))
        m_app->leaveSequence()->setKeychainDeadline(std::chrono::milliseconds(0));
    QVERIFY(m_second->close());
    setKeychainToWork(before);
    leave(way);
    const bool isChangeLeft = before == QLatin1String("signOutWithChange");
    auto *text = child<QLabel>(m_app->savingChangesDialog(), "savingChangesText");
    QVERIFY(text->isVisible());
    QCOMPARE(text->text(),
             before == QLatin1String("signOut") ? QStringLiteral("Signing out…") : QStringLiteral("Saving changes…"));
    if (!during.isEmpty()) {
        beginDuringTheWait(during);
        if (end == QLatin1String("answer"))
            m_keychain->dropHeldWrites();
        QVERIFY(text->isVisible());
    }
    // The change ends, then the sign-out, and only the keychain is left for the deadline.
    if ((isChangeLeft || !during.isEmpty()) && end != QLatin1String("quitNow"))
        m_server.openGates();
    if (end == QLatin1String("quitNow"))
        QTimer::singleShot(0, this, [this] { clickQuitNow(); });
    bool wasAnythingCut = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this, &wasAnythingCut] {
        wasAnythingCut = APIClient::shared().changes().count() > 0 || m_app->authManager()->isSigningOut();
    });
    QTimer::singleShot(StateWaits::timeoutMs, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, nullptr);
    QCOMPARE(wasAnythingCut, end == QLatin1String("quitNow") && isChangeLeft);

    // As the process would end here: the deletes never reached the store.
    QCOMPARE(m_keychain->item(Keychain::passwordService).has_value(), before != QLatin1String("signIn"));
    const qsizetype signIns = m_server.requests(loginPath).size();
    m_app.reset();
    m_keychain->dropHeldWrites();
    m_app = std::make_unique<VantorelleApp>(m_keychain.get(), ContentView::factory(m_records.get()));
    MainWindow *restarted = m_app->openNewWindow();
    QTRY_COMPARE(restarted->rootView()->screen(), RootView::Screen::SignIn);
    QCOMPARE(m_server.requests(loginPath).size(), signIns);
    // Asked again, the keychain forgets the password, and the note goes.
    QCOMPARE(m_keychain->item(Keychain::passwordService), std::nullopt);
    QVERIFY(!m_keychain->isSignOutNoted());
}

// While the quit waits for the keychain: a star, or a Sign Out, whose request the service holds.
void SessionEndTest::beginDuringTheWait(const QString &during)
{
    gate(during == QLatin1String("star") ? QStringLiteral("/api/medbits/update") : logoutPath);
    if (during == QLatin1String("star")) {
        QCoro::Task<> starring = start(during, firstEntry());
    } else {
        pressSignOut();
    }
    QTRY_COMPARE(m_server.gatedRequests(), 1);
}

// Gives the keychain a write that never lands: a sign-out's delete (after a change on its way, with one), or a
// sign-in's save.
void SessionEndTest::setKeychainToWork(const QString &before)
{
    if (before == QLatin1String("signIn")) {
        pressSignOut();
        QTRY_VERIFY(!m_app->authManager()->isAuthenticated());
        m_keychain->holdWrites();
        AwaitTask::run(m_app->authManager()->login(StandinServer::demoEmail, StandinServer::demoPassword, true));
        return;
    }
    m_keychain->holdWrites();
    if (before == QLatin1String("signOutWithChange")) {
        gate(QStringLiteral("/api/medbits/update"));
        QCoro::Task<> starring = start(QStringLiteral("star"), firstEntry());
        QTRY_COMPARE(m_server.gatedRequests(), 1);
    }
    pressSignOut();
    if (before == QLatin1String("signOut"))
        QTRY_VERIFY(!m_app->authManager()->isAuthenticated());
}

// Quit, or the close of the last window (the settings window closed first).
void SessionEndTest::leave(const QString &way)
{
    if (way == QLatin1String("quit")) {
        m_first->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
        return;
    }
    if (m_app->settingsView())
        m_app->settingsView()->close();
    QVERIFY(!m_first->close());
}

void SessionEndTest::clickQuitNow()
{
    QTest::mouseClick(child<QPushButton>(m_app->savingChangesDialog(), "quitNowButton"), Qt::LeftButton);
}

// Change Password in the settings window, or the import sheet of the first window.
QDialog *SessionEndTest::openSheet(const QString &sheet)
{
    if (sheet == QLatin1String("import")) {
        QTest::mouseClick(child<QWidget>(m_first, "importDocumentRow"), Qt::LeftButton);
        return m_first->findChild<QDialog *>(QStringLiteral("importDocumentSheet"));
    }
    m_app->showSettings();
    QTest::mouseClick(child<QPushButton>(m_app->settingsView(), "changePasswordButton"), Qt::LeftButton);
    return m_app->settingsView()->findChild<QDialog *>(QStringLiteral("changePasswordSheet"));
}

// "Quit Now" while a window opened meanwhile stays open closes only the window that was closing: the program goes
// on, and closing its last window with a sign-out and a change on their way waits again.
void SessionEndTest::quitNowThatLeftAWindowOpen_leavesTheNextLastCloseWaiting()
{
    QVERIFY(m_second->close());
    gate(QStringLiteral("/api/medbits/update"));
    QCoro::Task<> starring = start(QStringLiteral("star"), firstEntry());
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    QVERIFY(!m_first->close());
    const QPointer<MainWindow> closing = m_first;
    m_first = m_app->openNewWindow();
    clickQuitNow();
    QTRY_VERIFY(!closing);
    QVERIFY(m_first->isVisible());
    m_server.openGates();
    AwaitTask::run(std::move(starring));

    gate(QStringLiteral("/api/medbits/update"));
    starring = start(QStringLiteral("star"), firstEntry());
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    pressSignOut();
    leave(QStringLiteral("closeLast"));
    QVERIFY(m_app->savingChangesDialog()->isVisible());
    m_server.openGates();
    QTRY_VERIFY(!m_first);
    AwaitTask::run(std::move(starring));
    QCOMPARE(m_server.requests(logoutPath).size(), 1);
}

void SessionEndTest::aLeaveAskedAgain_isHonoured_data()
{
    QTest::addColumn<bool>("isFailing");
    QTest::addColumn<QString>("again");
    QTest::newRow("Quit in a new window while the last window's close waits") << false << u"quit"_s;
    QTest::newRow("The new last window closed while the old one's close waits") << false << u"close"_s;
    QTest::newRow("Quit again after the saving window showed a failed change") << true << u"quit"_s;
    QTest::newRow("The last window closed after the saving window showed a failed change") << true << u"close"_s;
}

// The leave asked last is the one carried out, and no window of an earlier leave stays behind.
void SessionEndTest::aLeaveAskedAgain_isHonoured()
{
    QFETCH(bool, isFailing);
    QFETCH(QString, again);
    QVERIFY(m_second->close());
    gate(QStringLiteral("/api/medbits/update"), isFailing ? std::optional(500) : std::nullopt);
    // The star runs on by itself: no local event loop may await it once a row has quit the application's.
    start(QStringLiteral("star"), firstEntry());
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    leave(isFailing ? QStringLiteral("quit") : QStringLiteral("closeLast"));
    if (isFailing) {
        m_server.openGates();
        QTRY_COMPARE(child<QLabel>(m_app->savingChangesDialog(), "savingChangesText")->text(),
                     QStringLiteral("A change could not be saved, so Vantorelle did not quit."));
    } else {
        m_second = m_app->openNewWindow();
        // Not the last window any more, the old one goes at once.
        if (again == QLatin1String("close"))
            QVERIFY(m_first->close());
    }
    MainWindow *window = isFailing ? m_first.data() : m_second.data();
    QTimer::singleShot(0, window, [this, window, again] {
        if (again == QLatin1String("quit"))
            window->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
        else
            window->close();
        m_server.openGates();
    });
    QTimer::singleShot(StateWaits::timeoutMs, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    // The last window's close posts a quit of its own, which would end the next case's local event loops.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QVERIFY(!m_first || !m_first->isVisible());
    QVERIFY(!m_second || !m_second->isVisible());
    QVERIFY(!m_app->savingChangesDialog() || !m_app->savingChangesDialog()->isVisible());
}

void SessionEndTest::aSheetOpen_holdsNoQuitBack_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("way");
    QTest::newRow("Change Password open, Quit") << u"changePassword"_s << u"quit"_s;
    QTest::newRow("Change Password open, a star, Quit, Quit Now") << u"changePassword"_s << u"quitNow"_s;
    QTest::newRow("Change Password open, a termination signal") << u"changePassword"_s << u"sigterm"_s;
    QTest::newRow("Change Password saving, Quit") << u"changePasswordSaving"_s << u"quit"_s;
    QTest::newRow("An import sheet open in one window, Quit in the other") << u"import"_s << u"quit"_s;
    QTest::newRow("An import sheet open, a termination signal") << u"import"_s << u"sigterm"_s;
}

// A sheet takes no part in ending the program: a quit dismisses it as its Cancel would, and Quit Now or a
// termination signal ends the program whatever is open.
void SessionEndTest::aSheetOpen_holdsNoQuitBack()
{
    QFETCH(QString, sheet);
    QFETCH(QString, way);
    const QPointer<QDialog> shown = openSheet(sheet);
    QVERIFY(shown && shown->isVisible());
    // The sheet's change on its way is waited for like any other.
    const bool isSaving = sheet == QLatin1String("changePasswordSaving");
    const QString newPassword = QStringLiteral("fresh-pass-1");
    if (isSaving) {
        gate(QStringLiteral("/api/auth/updatePassword"));
        QTest::keyClicks(child<QLineEdit>(shown, "currentPasswordField"), StandinServer::demoPassword);
        for (const char *field : {"newPasswordField", "confirmPasswordField"})
            QTest::keyClicks(child<QLineEdit>(shown, field), newPassword);
        QTest::mouseClick(child<QPushButton>(shown, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(m_server.gatedRequests(), 1);
    }
    if (way == QLatin1String("quitNow")) {
        gate(QStringLiteral("/api/medbits/update"));
        start(QStringLiteral("star"), firstEntry());
        QTRY_COMPARE(m_server.gatedRequests(), 1);
    }
    QTimer::singleShot(0, this, [this, way] {
        if (way == QLatin1String("sigterm")) {
            std::raise(SIGTERM);
            return;
        }
        m_second->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
        if (way == QLatin1String("quitNow"))
            clickQuitNow();
        m_server.openGates();
    });
    QTimer::singleShot(StateWaits::timeoutMs, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QVERIFY(way != QLatin1String("quit") || !shown || !shown->isVisible());
    if (isSaving)
        QCOMPARE(m_keychain->item(Keychain::passwordService), newPassword);
}

// Settings that cannot be written keep no note of a sign-out: the saving window says what leaving now risks.
void SessionEndTest::signOutNoteUnwritten_isToldWhereTheUserLeaves()
{
    m_keychain->setNoteWritable(false);
    gate(QStringLiteral("/api/medbits/update"));
    QCoro::Task<> starring = start(QStringLiteral("star"), firstEntry());
    QTRY_COMPARE(m_server.gatedRequests(), 1);
    pressSignOut();
    m_first->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
    auto *caption = child<QLabel>(m_app->savingChangesDialog(), "signOutUnnotedCaption");
    QVERIFY(caption->isVisible());
    QVERIFY(caption->text().contains(QStringLiteral("your password may stay remembered")));
}

// Nothing on its way, the keychain idle: the program ends in the same turn, with no window on its way out.
void SessionEndTest::quit_withNothingOnItsWay_endsAtOnce()
{
    bool isSavingShown = true;
    QTimer::singleShot(0, this, [this, &isSavingShown] {
        m_first->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
        isSavingShown = m_app->savingChangesDialog() != nullptr;
    });
    QTimer::singleShot(StateWaits::timeoutMs, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    // The last window's close posts a quit of its own, which would end the next case's local event loops.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QVERIFY(!isSavingShown);
}

// An undo needs a conversation whose stored messages are shown: asked and answered before the case begins.
void SessionEndTest::prepare(const QString &change)
{
    if (change != QLatin1String("askUndo"))
        return;
    AskRecords *ask = m_records->askSessions()->records(m_patientID);
    ask->askNew(QStringLiteral("What changed?"), [this](const QString &id) { m_conversationID = id; });
    QTRY_VERIFY(!ask->isAsking() && ask->conversation(m_conversationID)->channelID);
    m_channelID = *ask->conversation(m_conversationID)->channelID;
    ask->loadConversationHistory(m_conversationID);
    QTRY_VERIFY(ask->isUndoOffered(m_conversationID, shownTurns(ask)));
}

// The conversation's turns as a screen that shows them all would.
QStringList SessionEndTest::shownTurns(const AskRecords *ask) const
{
    QStringList shown;
    for (const AskTurn &turn : ask->conversation(m_conversationID)->turns)
        shown << turn.id;
    return shown;
}

QString SessionEndTest::gatedPath(const QString &change, const Medbit &entry) const
{
    if (change == QLatin1String("askUndo"))
        return QStringLiteral("/api/chats/channels/") + m_channelID + QStringLiteral("/undo");
    if (change == QLatin1String("delete"))
        return QStringLiteral("/api/medbits/delete/") + entry.id;
    if (change == QLatin1String("create") || change == QLatin1String("createWithAttachment"))
        return QStringLiteral("/api/medbits/create");
    if (change == QLatin1String("upload"))
        return QStringLiteral("/api/medbits/upload_image");
    if (change == QLatin1String("registerDocuments"))
        return QStringLiteral("/api/patients/update_vector_store");
    if (change == QLatin1String("bulkCreate"))
        return QStringLiteral("/api/medbits/bulk_create");
    if (change == QLatin1String("healthStory"))
        return QStringLiteral("/api/chats/health_story");
    return QStringLiteral("/api/medbits/update");
}

// Starts the change as the window's store does when the user acts; the analysis of a batch save (which
// changes nothing) runs to its end first.
QCoro::Task<> SessionEndTest::start(const QString &change, const Medbit &entry)
{
    Medbit changed = entry;
    if (change == QLatin1String("star")) {
        changed.isStarred = !changed.isStarred;
        return changeEntry(entries(), entry, changed);
    }
    if (change == QLatin1String("edit")) {
        changed.entryText = editedText;
        return changeEntry(entries(), entry, changed);
    }
    if (change == QLatin1String("editThenStar")) {
        changed.entryText = editedText;
        Medbit starred = entry;
        starred.isStarred = !starred.isStarred;
        QCoro::Task<> editing = changeEntry(entries(), entry, changed);
        QCoro::Task<> starring = changeEntry(entries(), entry, starred);
        return editThenStar(std::move(editing), std::move(starring));
    }
    if (change == QLatin1String("delete"))
        return entries()->deleteMedbit(entry);
    if (change == QLatin1String("healthStory"))
        return m_records->healthStoryWriter()->write(m_patientID);
    if (change == QLatin1String("askUndo")) {
        AskRecords *ask = m_records->askSessions()->records(m_patientID);
        ask->undoLastQuestion(m_conversationID, shownTurns(ask));
        return alreadyStarted();
    }
    Medbit made;
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    made.entryText = createdText;
    made.date = QDateTime::currentSecsSinceEpoch();
    if (change == QLatin1String("create"))
        return createEntry(entries(), made);
    const QString path = m_files->filePath(attachmentName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4 signing out") < 0)
        qFatal("cannot write a test file");
    file.close();
    if (change == QLatin1String("upload"))
        return attach(entries(), m_patientID, entry.id, QUrl::fromLocalFile(path));
    if (change == QLatin1String("createWithAttachment"))
        return createWithAttachment(entries(), m_patientID, made, QUrl::fromLocalFile(path));
    m_import = std::make_unique<DocumentImportManager>(m_patientID);
    m_importStore = std::make_unique<MedbitStore>(m_records->medbits(), m_patientID);
    m_import->importFiles({QUrl::fromLocalFile(path)});
    if (!QTest::qWaitFor([this] { return m_import->isExtractionDone(); }, StateWaits::timeoutMs))
        qFatal("the analysis did not finish");
    return m_import->review()->save(m_importStore.get());
}

void SessionEndTest::verifyOnTheService(const QString &change, const Medbit &entry)
{
    // The service writes the story and hands it back; it is kept here.
    if (change == QLatin1String("healthStory")) {
        QVERIFY(HealthStory::loadCached(m_patientID));
        return;
    }
    // The undo took the conversation's only question and answer, and the service dropped the channel with them.
    if (change == QLatin1String("askUndo")) {
        serviceCall(QStringLiteral("/chats/channels/") + m_channelID);
        QCOMPARE(m_server.lastStatus(), 404);
        return;
    }
    QString id = entry.id;
    if (change.startsWith(QLatin1String("create"))) {
        const QJsonArray list = serviceList();
        const auto made = std::find_if(list.begin(), list.end(), [](const QJsonValue &listed) {
            return listed[QLatin1String("entryText")].toString() == createdText;
        });
        QVERIFY(made != list.end());
        id = (*made)[QLatin1String("_id")].toString();
    }
    const QJsonValue stored = serviceCall(QStringLiteral("/medbits/get?medbitId=") + id);
    if (change == QLatin1String("star") || change == QLatin1String("editThenStar"))
        QCOMPARE(stored[QLatin1String("isStarred")].toBool(), !entry.isStarred);
    if (change == QLatin1String("edit") || change == QLatin1String("editThenStar"))
        QCOMPARE(stored[QLatin1String("entryText")].toString(), editedText);
    if (change == QLatin1String("delete"))
        QVERIFY(stored.isNull());
    if (change == QLatin1String("upload") || change == QLatin1String("createWithAttachment"))
        QCOMPARE(stored[QLatin1String("documents")].toArray().last()[QLatin1String("fileName")].toString(),
                 attachmentName);
}

void SessionEndTest::gate(const QString &path, std::optional<int> status)
{
    QJsonObject fault{{"path", path}, {"gate", true}};
    if (status) {
        fault.insert(QStringLiteral("status"), *status);
        fault.insert(QStringLiteral("body"), QStringLiteral(R"({"message":"The entry could not be saved."})"));
    }
    m_server.injectFault(fault);
}

// In the settings window, opened from the first window.
void SessionEndTest::pressSignOut()
{
    m_first->activateWindow();
    m_app->showSettings();
    QTest::mouseClick(child<QPushButton>(m_app->settingsView(), "signOutButton"), Qt::LeftButton);
}

// The client sends a request as soon as it is asked to: a sign-out that did not wait is already on its way.
bool SessionEndTest::isLogoutOnItsWay() const
{
    const QList<QNetworkReply *> replies = APIClient::shared().network()->findChildren<QNetworkReply *>();
    return std::any_of(replies.cbegin(), replies.cend(),
                       [](const QNetworkReply *reply) { return reply->url().path().endsWith(logoutPath.mid(4)); });
}

// The service's own copy, read with a session of the test's.
QJsonValue SessionEndTest::serviceCall(const QString &path)
{
    const StandinSession session = m_server.signIn();
    return m_server.apiCall("GET", path, {}, session.access);
}

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
