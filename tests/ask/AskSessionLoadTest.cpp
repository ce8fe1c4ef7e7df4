#include "AskFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace
{

const QString suggestionsPath = QStringLiteral("/api/chats/suggested_questions");
const QString historyPath = QStringLiteral("/api/chats/my_questions");

// When a load's reply comes back, against a question asked in the session.
enum class Reply { BackAtOnce, BackAfterTheAnswer, AskedAfterTheAnswer };

} // namespace

Q_DECLARE_METATYPE(Reply)

// What the Ask session loads: suggestions and history at start, a conversation's messages when opened.
class AskSessionLoadTest : public QObject
{
    Q_OBJECT

private:
    AskFixture f;

    // The ids of the list the service holds at `path`, fetched apart from the session.
    QStringList serviceIDs(const QString &path)
    {
        const StandinSession direct = f.server.signIn();
        QStringList ids;
        for (const QJsonValue &item :
             f.server.apiCall("GET", path, {}, direct.access)[QStringLiteral("data")].toArray())
            ids << item[QStringLiteral("_id")].toString();
        return ids;
    }

    // The session shows the conversation's stored messages, and nothing else.
    bool showsStoredMessages(const QString &conversationID)
    {
        const AskConversation *shown = f.session->conversation(conversationID);
        return shown && shown->channelID &&
               AskFixture::shownTurnIDs(*f.session, conversationID) ==
                   serviceIDs(QStringLiteral("/chats/channels/") + *shown->channelID);
    }

    // The service stores `question` with its whole answer: a follow-up in the stored conversation, else a new one.
    void storeAtTheService(const QString &question, bool followUp)
    {
        const QString asked = QString::fromUtf8(QUrl::toPercentEncoding(question));
        const QString channel = followUp ? QStringLiteral("&channelId=") + f.storedChannel : QString();
        f.server.apiCall("GET", "/chats/get_answer_free?patientId=" + f.patientId + "&content=" + asked + channel, {},
                         f.server.signIn().access);
    }

    // Asks `question`, whose stream to here is cut once "Half" has been read; gives its conversation's id.
    QString askCut(const QString &question, bool followUp)
    {
        // Cut just after a few more bytes: Qt often takes a close that ends a quiet stream, or that comes with the
        // first bytes, for the end of the body.
        const QJsonArray chunks{QJsonObject{{"data", "event: message\ndata: {\"delta\":\"Half\"}\n\n"}},
                                QJsonObject{{"data", "event: message\n"}, {"gate", true}}};
        f.server.scriptStream({{"path", AskFixture::streamPath}, {"chunks", chunks}, {"cut", true}});
        // Qt's second send of a request whose connection closed under it is dropped too: no second answer stored.
        f.server.injectFault({{"path", AskFixture::streamPath}, {"drop", true}, {"times", 0}});
        if (followUp)
            f.session->sendFollowUp(f.storedChannel, question);
        else
            f.session->submitQuestion(question);
        const QString askedID = *f.session->selectedConversationID();
        if (!QTest::qWaitFor([&] { return f.session->conversation(askedID)->turns.last().content == "Half"; },
                             AskFixture::deadlineMs))
            return {};
        f.server.openGates();
        if (!f.waitForAnswer() || f.session->conversation(askedID)->turns.last().content != "Connection closed")
            return {};
        f.server.clearFaults(); // the next questions are answered
        return askedID;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(f.server.isRunning()); }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void startUp_loadsSuggestionsThenHistory_once()
    {
        QVERIFY(f.session->isSuggestionsExpanded());
        AwaitTask::run(f.session->load());
        QCOMPARE(f.session->suggestedQuestions().size(), 3);
        QCOMPARE(f.session->conversations().size(), 1);
        const AskConversation &listed = f.session->conversations().first();
        QCOMPARE(listed.id, f.storedChannel);
        QCOMPARE(listed.channelID, std::optional<QString>(f.storedChannel));
        QCOMPARE(listed.title, QStringLiteral("What does my blood panel say?"));
        QCOMPARE(listed.updatedAt, QDateTime(QDate(2025, 3, 1), QTime(9, 32), Qt::UTC));
        QVERIFY(!listed.hasLoadedHistory && listed.turns.isEmpty());
        const QList<LoggedRequest> all = f.server.requests();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).path, suggestionsPath);
        QCOMPARE(all.at(1).path, historyPath);

        AwaitTask::run(f.session->load());
        QCOMPARE(f.requestCount(suggestionsPath) + f.requestCount(historyPath), 2);
    }

    void emptyPatient_sendsNothing()
    {
        f.session = f.makeSession(QString());
        AwaitTask::run(f.session->load());
        AwaitTask::run(f.session->refreshSuggestions());
        QCOMPARE(f.requestCount(suggestionsPath) + f.requestCount(historyPath), 0);
        QVERIFY(f.session->suggestedQuestions().isEmpty() && f.session->conversations().isEmpty());
    }

    void failedLoads_leaveTheStateAsItWas()
    {
        f.server.injectFault({{"path", suggestionsPath}, {"status", 500}});
        f.server.injectFault({{"path", historyPath}, {"status", 200}, {"body", "{}"}});
        QSignalSpy loading(f.session.get(), &AskSession::isLoadingSuggestionsChanged);
        AwaitTask::run(f.session->load());
        QCOMPARE(loading.size(), 2);
        QVERIFY(!f.session->isLoadingSuggestions());
        QVERIFY(f.session->suggestedQuestions().isEmpty() && f.session->conversations().isEmpty());
        // Failed is not empty: the lists say why, and "none" waits for a reply.
        QVERIFY(f.session->suggestionsError() && f.session->historyError());
        QVERIFY(!f.session->hasLoadedSuggestions() && !f.session->hasLoadedHistory());

        AwaitTask::run(f.session->retrySuggestions());
        AwaitTask::run(f.session->retryHistory());
        QVERIFY(!f.session->suggestionsError() && !f.session->historyError());
        QVERIFY(f.session->hasLoadedSuggestions() && f.session->hasLoadedHistory());
        QCOMPARE(f.session->suggestedQuestions().size(), 3);
        QCOMPARE(f.session->conversations().size(), 1);
        QVERIFY(!f.server.requests(suggestionsPath).last().query.contains("refresh"));
    }

    void refresh_replacesTheSuggestions_andAFailedOneKeepsThem()
    {
        AwaitTask::run(f.session->load());
        const QStringList first = f.session->suggestedQuestions();
        AwaitTask::run(f.session->refreshSuggestions());
        QVERIFY(f.session->suggestedQuestions() != first);
        QCOMPARE(f.server.requests(suggestionsPath).last().query,
                 "patientId=" + f.patientId.toUtf8() + "&refresh=true");
        const QStringList refreshed = f.session->suggestedQuestions();
        f.server.injectFault({{"path", suggestionsPath}, {"status", 503}});
        AwaitTask::run(f.session->refreshSuggestions());
        QCOMPARE(f.session->suggestedQuestions(), refreshed);
        QVERIFY(!f.session->isLoadingSuggestions());
    }

    // A history asked for before or after a question was asked keeps that question's conversation as it is
    // here, listed once.
    void historyReply_keepsAQuestionAskedAfterItWasAskedFor_data()
    {
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<Reply>("reply");
        QTest::newRow("new question, reply back at once") << false << Reply::BackAtOnce;
        QTest::newRow("new question, reply back after the answer") << false << Reply::BackAfterTheAnswer;
        QTest::newRow("follow-up, reply back after the answer") << true << Reply::BackAfterTheAnswer;
        QTest::newRow("new question, history asked for after the answer") << false << Reply::AskedAfterTheAnswer;
    }

    void historyReply_keepsAQuestionAskedAfterItWasAskedFor()
    {
        QFETCH(bool, followUp);
        QFETCH(Reply, reply);
        QVERIFY(f.openStoredConversation());
        std::optional<QCoro::Task<>> history;
        if (reply != Reply::AskedAfterTheAnswer) {
            f.server.injectFault({{"path", historyPath}, {"hold", true}});
            history = f.session->retryHistory();
            QTRY_COMPARE_WITH_TIMEOUT(f.server.heldReplies(), 1, AskFixture::deadlineMs);
        }
        if (followUp)
            f.session->sendFollowUp(f.storedChannel, QStringLiteral("And now?"));
        else
            f.session->submitQuestion(QStringLiteral("Quick one?"));
        const QString askedID = *f.session->selectedConversationID();
        if (reply == Reply::BackAtOnce)
            f.server.releaseHeldReplies();
        QVERIFY(f.waitForAnswer());
        if (reply == Reply::BackAfterTheAnswer)
            f.server.releaseHeldReplies();
        AwaitTask::run(history ? std::move(*history) : f.session->retryHistory());

        QStringList channelsShown;
        for (const AskConversation &shown : f.session->conversations())
            channelsShown << shown.channelID.value_or(QString());
        QStringList channelsStored = serviceIDs(QStringLiteral("/chats/my_questions?patientId=") + f.patientId);
        channelsShown.sort();
        channelsStored.sort();
        QCOMPARE(channelsShown, channelsStored);
        const AskConversation *asked = f.session->conversation(askedID);
        QVERIFY(asked && asked->hasLoadedHistory);
        QCOMPARE(asked->turns.size(), followUp ? 6 : 2);
        QCOMPARE(asked->turns.last().id, serviceIDs(QStringLiteral("/chats/channels/") + *asked->channelID).last());
    }

    // The history asked for after a question began and back while its answer streams: the conversation
    // stays open with its streaming answer, and once the answer is over the list holds it once.
    void historyBackWhileTheAnswerStreams_keepsTheOpenConversation_data()
    {
        QTest::addColumn<bool>("afterAFailure");
        QTest::newRow("start-up, the suggestions still loading") << false;
        QTest::newRow("Try Again after a failed history") << true;
    }
    void historyBackWhileTheAnswerStreams_keepsTheOpenConversation()
    {
        QFETCH(bool, afterAFailure);
        if (afterAFailure) {
            f.server.injectFault({{"path", historyPath}, {"status", 500}});
            AwaitTask::run(f.session->load());
            QVERIFY(f.session->historyError());
        }
        f.server.injectFault({{"path", AskFixture::streamPath}, {"hold", true}});
        // Asked before the start-up's suggestions reply is taken, so the history is asked for after it.
        QCoro::Task<> history = afterAFailure ? QCoro::Task<>() : f.session->load();
        f.session->submitQuestion(QStringLiteral("While loading?"));
        const QString askedID = *f.session->selectedConversationID();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldReplies(), 1, AskFixture::deadlineMs);
        if (afterAFailure)
            history = f.session->retryHistory();
        QTRY_COMPARE_WITH_TIMEOUT(f.client->finishedReplies(historyPath.mid(4)), afterAFailure ? 2 : 1,
                                  AskFixture::deadlineMs);
        QVERIFY(f.session->selectedConversation());
        QCOMPARE(f.session->selectedConversation()->id, askedID);
        QVERIFY(f.session->selectedConversation()->turns.last().isStreaming);

        f.server.releaseHeldReplies();
        AwaitTask::run(std::move(history));
        QVERIFY(f.waitForAnswer());
        const AskConversation *asked = f.session->conversation(askedID);
        QVERIFY(asked && asked->channelID);
        QCOMPARE(asked->turns.size(), 2);
        QStringList channelsShown;
        for (const AskConversation &shown : f.session->conversations())
            channelsShown << shown.channelID.value_or(QString());
        QCOMPARE(channelsShown.count(*asked->channelID), 1);
        channelsShown.sort();
        QStringList channelsStored = serviceIDs(QStringLiteral("/chats/my_questions?patientId=") + f.patientId);
        channelsStored.sort();
        QCOMPARE(channelsShown, channelsStored);
    }

    void selection_loadsTheMessagesOnce_andEveryChangeClearsTheFollowUp()
    {
        AwaitTask::run(f.session->load());
        f.session->setFollowUpText(QStringLiteral("draft"));
        f.session->selectConversation(f.storedChannel);
        QCOMPARE(f.session->followUpText(), QString());
        QCOMPARE(f.session->selectedConversation()->id, f.storedChannel);
        QTRY_VERIFY_WITH_TIMEOUT(f.session->selectedConversation()->hasLoadedHistory, AskFixture::deadlineMs);
        const QList<AskTurn> &turns = f.session->selectedConversation()->turns;
        QCOMPARE(turns.size(), 4);
        QCOMPARE(turns.at(0).content, QStringLiteral("What does my blood panel say?"));
        QVERIFY(turns.at(0).isQuestion() && !turns.at(1).isQuestion());
        QCOMPARE(turns.at(1).usedMedbits.size(), 1);
        QCOMPARE(turns.at(3).date, QDateTime(QDate(2025, 3, 1), QTime(9, 32), Qt::UTC));

        f.session->setFollowUpText(QStringLiteral("draft"));
        f.session->closeConversation();
        QCOMPARE(f.session->followUpText(), QString());
        QVERIFY(!f.session->selectedConversation());
        f.session->setFollowUpText(QStringLiteral("draft"));
        f.session->selectConversation(f.storedChannel);
        QCOMPARE(f.session->followUpText(), QString());
        QCOMPARE(f.requestCount(QStringLiteral("/api/chats/channels/") + f.storedChannel), 1);
    }

    void failedMessageLoad_isTriedAgainOnTheNextOpening()
    {
        AwaitTask::run(f.session->load());
        const QString path = QStringLiteral("/api/chats/channels/") + f.storedChannel;
        f.server.injectFault({{"path", path}, {"status", 500}});
        f.session->selectConversation(f.storedChannel);
        QTRY_COMPARE_WITH_TIMEOUT(f.client->finishedReplies(path.mid(4)), 1, AskFixture::deadlineMs);
        QVERIFY(!f.session->selectedConversation()->hasLoadedHistory);
        QVERIFY(f.session->selectedConversation()->turns.isEmpty());
        f.session->closeConversation();
        QVERIFY(f.openStoredConversation());
        QCOMPARE(f.session->selectedConversation()->turns.size(), 4);
    }

    // A conversation's stored messages asked for before a follow-up was asked there come back with the
    // follow-up after them, once.
    void messagesReply_keepsAFollowUpAskedMeanwhile_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("back at once") << Reply::BackAtOnce;
        QTest::newRow("back after the answer") << Reply::BackAfterTheAnswer;
    }

    void messagesReply_keepsAFollowUpAskedMeanwhile()
    {
        QFETCH(Reply, reply);
        AwaitTask::run(f.session->load());
        f.server.injectFault({{"path", QStringLiteral("/api/chats/channels/") + f.storedChannel}, {"hold", true}});
        f.session->selectConversation(f.storedChannel);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldReplies(), 1, AskFixture::deadlineMs);
        f.session->sendFollowUp(f.storedChannel, QStringLiteral("And now?"));
        if (reply == Reply::BackAtOnce)
            f.server.releaseHeldReplies();
        QVERIFY(f.waitForAnswer());
        if (reply == Reply::BackAfterTheAnswer)
            f.server.releaseHeldReplies();
        const AskConversation *opened = f.session->conversation(f.storedChannel);
        QTRY_VERIFY_WITH_TIMEOUT(opened->hasLoadedHistory, AskFixture::deadlineMs);
        QStringList turnIDs;
        for (const AskTurn &turn : opened->turns)
            turnIDs << turn.id;
        QCOMPARE(turnIDs, serviceIDs(QStringLiteral("/chats/channels/") + f.storedChannel));
        QCOMPARE(opened->turns.at(4).content, QStringLiteral("And now?"));
    }

    // The stream to here was cut: opening the conversation again shows the stored messages in place of the cut
    // turns. Until the service has stored them, the conversation stays listed with the cut turns, to load again.
    // A follow-up typed in a first question cut before its channel was named waits in its field for the channel.
    void reopened_afterACutAnswer_showsTheStoredMessages_data()
    {
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<bool>("switched");    // away to another patient and back, else chosen again at once
        QTest::addColumn<bool>("storedLater"); // only after a first reopening, else before the cut
        QTest::addColumn<bool>("typed");       // a follow-up submitted there in place of each reopening
        QTest::newRow("first answer, chosen again") << false << false << false << false;
        QTest::newRow("first answer, after a patient switch") << false << true << false << false;
        QTest::newRow("follow-up, chosen again") << true << false << false << false;
        QTest::newRow("follow-up, after a patient switch") << true << true << false << false;
        QTest::newRow("first answer, chosen again before it was stored") << false << false << true << false;
        QTest::newRow("follow-up, chosen again before it was stored") << true << false << true << false;
        QTest::newRow("first answer, a follow-up typed there") << false << false << false << true;
        QTest::newRow("first answer, a follow-up typed there before it was stored") << false << false << true << true;
    }
    void reopened_afterACutAnswer_showsTheStoredMessages()
    {
        QFETCH(bool, followUp);
        QFETCH(bool, switched);
        QFETCH(bool, storedLater);
        QFETCH(bool, typed);
        const QString question = QStringLiteral("Cut short?");
        QVERIFY(f.openStoredConversation());
        if (!storedLater)
            storeAtTheService(question, followUp);
        const QString askedID = askCut(question, followUp);
        QVERIFY(!askedID.isEmpty());
        const QString typedText = typed ? QStringLiteral("Joined?") : QString();
        f.session->setFollowUpText(typedText);
        const auto reopen = [&] {
            typed ? f.session->submitFollowUp(askedID) : f.session->selectConversation(askedID);
        };

        if (switched) { // Back from another patient: a new panel's session over the same records.
            f.session = f.makeSession(f.patientId);
            AwaitTask::run(f.session->load());
        }
        if (storedLater) { // The reopening finds the list, or the messages, without the cut question.
            const QStringList cut = AskFixture::shownTurnIDs(*f.session, askedID);
            QSignalSpy listed(f.session.get(), &AskSession::conversationsChanged);
            reopen();
            if (followUp)
                QTRY_VERIFY_WITH_TIMEOUT(!f.session->conversation(askedID)->isLoadingHistory, AskFixture::deadlineMs);
            else
                QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, AskFixture::deadlineMs);
            QVERIFY(f.session->selectedConversation());
            QCOMPARE(AskFixture::shownTurnIDs(*f.session, askedID), cut);
            QVERIFY(f.session->selectedConversation()->turns.last().isError);
            QVERIFY(f.session->selectedConversation()->isHistoryStale);
            QCOMPARE(f.session->isFollowUpWaitingForChannel(askedID), typed);
            storeAtTheService(question, followUp);
        }
        reopen(); // without a switch, while it is still open
        QTRY_VERIFY_WITH_TIMEOUT(showsStoredMessages(askedID), AskFixture::deadlineMs);
        QCOMPARE(f.session->followUpText(), typedText);
        if (!typed)
            return;
        f.session->submitFollowUp(askedID); // the channel now known, it joins the conversation
        QVERIFY(f.waitForAnswer());
        const QList<LoggedRequest> sent = f.server.requests(AskFixture::streamPath);
        QCOMPARE(std::count_if(sent.cbegin(), sent.cend(),
                               [](const LoggedRequest &r) { return r.query.contains("Joined"); }),
                 1);
        QVERIFY(sent.last().query.contains("channelId=" + f.session->conversation(askedID)->channelID->toUtf8()));
        QVERIFY(showsStoredMessages(askedID) && f.session->conversation(askedID)->turns.size() == 4);
    }

    // Undo pressed after a cut answer and a follow-up, and the conversation chosen again before the service
    // answers: the service may hold other turns than those shown, so undo waits for the reopening that shows
    // them. From there an undo leaves what the service holds, whatever happens while it runs, and the next one
    // removes only the pair then shown last.
    void undo_afterACutAnswer_removesOnlyThePairShownLast_data()
    {
        QTest::addColumn<bool>("switched"); // away to another patient and back while it runs, else chosen again
        QTest::newRow("chosen again while it runs") << false;
        QTest::newRow("after a patient switch while it runs") << true;
    }
    void undo_afterACutAnswer_removesOnlyThePairShownLast()
    {
        QFETCH(bool, switched);
        const DoubleClickInterval apart(0);
        const QString messagesPath = QStringLiteral("/chats/channels/") + f.storedChannel;
        const QString undoPath = QStringLiteral("/api") + messagesPath + QStringLiteral("/undo");
        const QString question = QStringLiteral("Cut short?");
        QVERIFY(f.openStoredConversation());
        storeAtTheService(question, true);
        QVERIFY(!askCut(question, true).isEmpty());
        f.session->sendFollowUp(f.storedChannel, QStringLiteral("Later?"));
        QVERIFY(f.waitForAnswer());

        f.server.injectFault({{"path", undoPath}, {"gate", true}});
        f.undo(f.storedChannel);
        f.session->selectConversation(f.storedChannel);
        QTRY_COMPARE_WITH_TIMEOUT(f.client->finishedReplies(messagesPath), 2, AskFixture::deadlineMs);
        f.server.openGates(); // an undo sent would reach the service only after the reload's reply
        QTRY_VERIFY_WITH_TIMEOUT(showsStoredMessages(f.storedChannel), AskFixture::deadlineMs);
        QCOMPARE(f.requestCount(undoPath), 0);
        QCOMPARE(f.session->conversation(f.storedChannel)->turns.size(), 8);

        f.undo(f.storedChannel);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.gatedRequests(), 1, AskFixture::deadlineMs);
        if (switched) {
            f.session = f.makeSession(f.patientId);
            AwaitTask::run(f.session->load());
        }
        f.session->selectConversation(f.storedChannel);
        f.server.openGates();
        QTRY_VERIFY_WITH_TIMEOUT(!f.session->isUndoing(f.storedChannel), AskFixture::deadlineMs);
        QVERIFY(showsStoredMessages(f.storedChannel));
        QCOMPARE(f.session->conversation(f.storedChannel)->turns.at(4).content, question);

        f.undo(f.storedChannel);
        QTRY_COMPARE_WITH_TIMEOUT(f.session->conversation(f.storedChannel)->turns.size(), 4, AskFixture::deadlineMs);
        QVERIFY(showsStoredMessages(f.storedChannel));
        QCOMPARE(f.session->conversation(f.storedChannel)->turns.at(2).content,
                 QStringLiteral("Should I recheck my vitamin D?"));
        QCOMPARE(f.requestCount(undoPath), 2);
    }

    void displayOrder_isNewestAnswerFirst_andLeavesTheListAsItIs()
    {
        AwaitTask::run(f.session->load());
        f.session->submitQuestion(QStringLiteral("Newest?"));
        QVERIFY(f.waitForAnswer());
        QCOMPARE(f.session->displayedConversations().first().title, QStringLiteral("Newest?"));
        QVERIFY(f.openStoredConversation());
        f.session->sendFollowUp(f.storedChannel, QStringLiteral("And now?"));
        QVERIFY(f.waitForAnswer());
        QCOMPARE(f.session->displayedConversations().first().id, f.storedChannel);
        QCOMPARE(f.session->conversations().first().title, QStringLiteral("Newest?"));
    }
};

QTEST_MAIN(AskSessionLoadTest)
#include "AskSessionLoadTest.moc"
