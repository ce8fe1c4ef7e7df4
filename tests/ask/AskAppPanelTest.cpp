/*
 * Drives the Ask panel through its own widgets with QTest clicks, keys and accessibility actions,
 * then checks what is on screen and which requests the server logged. Before each test, init
 * clears the clipboard settings, starts the fixture, builds a ClipboardManager for the patient and
 * opens a panel that has loaded its history. After each test, cleanup tears these down in reverse
 * order. Faults, delays, holds and scripted streams are queued on the server before the action
 * that sends the request, so that request meets them. Replies arrive asynchronously, so most
 * checks wait in QTRY macros bounded by one deadline.
 */
#include "../clipboard/ClipboardTestSettings.h"
#include "AskFixture.h"
#include "FocusChain.h"
#include "ScreenTestKit.h"

#include "ask/AskAppPanel.h"
#include "ask/AskSession.h"
#include "ask/AskTurn.h"
#include "ask/AskTurnRow.h"
#include "ask/FittedListView.h"
#include "ask/MarkdownAnswerLabel.h"
#include "clipboard/ClipboardManager.h"
#include "clipboard/ClipboardTrackingTextField.h"
#include "widgets/Theme.h"
#include "window/WindowContext.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

using ScreenTestKit::child;
using ScreenTestKit::shownText;

namespace
{

// Bounds every QTRY wait below, in milliseconds, so that a slow reply fails the test at the same
// limit everywhere.
constexpr int deadline = AskFixture::deadlineMs;
// Tests count requests on this path and read its "refresh" query item to tell a first load from a
// refresh.
const QString suggestionsPath = QStringLiteral("/api/chats/suggested_questions");
// The only row expected in the history list after openPanel. Tests compare history rows,
// conversation titles and copied text against it.
const QString storedQuestion = QStringLiteral("What does my blood panel say?");

// Parses the logged request's raw UTF-8 query and returns the named item fully decoded, so
// percent-encoded "<" or "&" compare as typed. If the item is absent, the result is an empty
// string.
QString queryValue(const LoggedRequest &request, const QString &name)
{
    return QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(name, QUrl::FullyDecoded);
}

// Reads column 0 of every row from the model rather than from the drawn view, so rows that are
// scrolled off still count. With Qt::AccessibleTextRole it returns what a screen reader announces
// instead of the display text. An empty model gives an empty list.
QStringList rowTexts(const QAbstractItemView *list, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts << list->model()->index(row, 0).data(role).toString();
    return texts;
}

// findChildren searches recursively by object name, and isVisible is false when any ancestor is
// hidden. So labels inside a closed or hidden part are not counted, and the count of
// "questionBubble" labels is the number of questions on screen. The type parameter lets answer
// labels be matched as MarkdownAnswerLabel.
template <typename Label = QLabel> QList<Label *> shownLabels(const QWidget *root, const char *name)
{
    QList<Label *> shown;
    for (Label *label : root->findChildren<Label *>(QString::fromLatin1(name))) {
        if (label->isVisible())
            shown << label;
    }
    return shown;
}

} // namespace

// The Ask panel through its widgets, against the stand-in: what the user sees and what the service got.
class AskAppPanelTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration, so m_panel goes first and m_settings
    // last. cleanup resets the two pointers earlier, in the same order.
    ClipboardTestSettings m_settings;
    AskFixture f;
    // Held by pointer so that each test gets a fresh manager in init and can drop it in cleanup
    // before f.stop().
    std::unique_ptr<ClipboardManager> m_clipboard;
    // Reset in cleanup, in reopenWith and mid-test in closedPanel_… to destroy the panel while its
    // stream still runs.
    std::unique_ptr<AskAppPanel> m_panel;

    // Looks up children of m_panel only. Tests that open a second panel call child on that panel
    // directly.
    template <typename T> T *find(const char *name) const { return child<T>(m_panel.get(), name); }
    // Exposes state the widgets do not show: isAsking, askText, followUpText and
    // isSuggestionsExpanded.
    AskSession *session() const { return m_panel->session(); }

    // A panel of the test's patient as a window shows it, over the records every window shares.
    std::unique_ptr<AskAppPanel> shownPanel()
    {
        // Each panel built here gets m_clipboard and the same f.sessions object. This is why two
        // panels from shownPanel see one conversation in the two-window test.
        WindowContext context;
        context.clipboardManager = m_clipboard.get();
        context.askSessions = f.sessions.get();
        context.patientID = f.patientId;
        auto panel = std::make_unique<AskAppPanel>(context);
        // A fixed 1000 by 700 size gives the list-width and scrolling checks a known starting
        // geometry. sentFollowUp_scrollsIntoView shrinks it to 420 high.
        panel->resize(1000, 700);
        panel->show();
        return panel;
    }

    // A failing QVERIFY here returns only from this helper; the failure is recorded but the
    // calling test keeps running. reopenWith passes false because its faults can leave the history
    // empty or in error, and waiting for a row would time out.
    void openPanel(bool waitForHistory = true)
    {
        m_panel = shownPanel();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        if (waitForHistory)
            QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractItemView>("historyList")->model()->rowCount() > 0, deadline);
    }

    // The panel again in a program started afresh, its first loads answered as the stand-in is told.
    void reopenWith(const QList<QJsonObject> &faults)
    {
        // The order matters. The old panel goes first, then the records restart and the request
        // log is cleared, then the faults are queued, and only then does a new panel open. That
        // way the faults meet the new panel's first loads and request counts start at zero.
        m_panel.reset();
        f.restartRecords();
        f.server.clearRequests();
        for (const QJsonObject &fault : faults)
            f.server.injectFault(fault);
        openPanel(false);
    }

    // Returns the accessible child at the given index of the named list. It dereferences the
    // list's interface, so the list must exist.
    QAccessibleInterface *row(const char *list, int index) const
    {
        return QAccessible::queryAccessibleInterface(find<QWidget>(list))->child(index);
    }

    // Maps the widget's top-left corner into the scroll area's viewport and requires the whole
    // rectangle to lie inside it, so a partly visible widget counts as out of view. Example: in a
    // viewport 300 high, a widget at y 280 with height 40 ends at 320 and gives false.
    bool isInView(QWidget *widget, const char *scrollName) const
    {
        QWidget *viewport = find<QScrollArea>(scrollName)->viewport();
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return viewport->rect().contains(shown);
    }

    // Works on any panel, unlike find; a null argument means m_panel. It clicks the centre of the
    // first history row and waits until two question bubbles are visible, which is how the stored
    // conversation looks once loaded.
    void openStoredConversation(AskAppPanel *panel = nullptr)
    {
        panel = panel ? panel : m_panel.get();
        auto *history = child<FittedListView>(panel, "historyList");
        QTRY_VERIFY_WITH_TIMEOUT(history->model()->rowCount() > 0, deadline);
        QTest::mouseClick(history->viewport(), Qt::LeftButton, {},
                          history->visualRect(history->model()->index(0, 0)).center());
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(panel, "questionBubble").size(), 2, deadline);
    }

    // Where a widget's drawn text begins, from the panel's left edge.
    int inkStart(QWidget *widget) const
    {
        // Takes the top-left pixel as the background colour. It scans columns left to right, each
        // one top to bottom, and treats the first pixel whose lightness differs by more than 80 as
        // ink. The x is mapped into panel coordinates so widgets with different parents compare.
        // Example: ink at pixel 4 of a label placed at panel x 16 gives 20. With no ink it returns
        // -1.
        const QImage drawn = widget->grab().toImage();
        const QColor ground = drawn.pixelColor(0, 0);
        for (int x = 0; x < drawn.width(); ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (qAbs(drawn.pixelColor(x, y).lightness() - ground.lightness()) > 80)
                    return widget->mapTo(m_panel.get(), QPoint(x, 0)).x();
            }
        }
        return -1;
    }

    // Sends with the Return key, not the send button, and returns right after the key press
    // without waiting for any reply.
    void ask(const char *question)
    {
        auto *field = find<ClipboardTrackingTextField>("askField");
        field->setFocus();
        QTest::keyClicks(field, QString::fromUtf8(question));
        QTest::keyClick(field, Qt::Key_Return);
    }

private Q_SLOTS:
    // If initTestCase fails, QtTest runs none of the test functions, so a dead server stops the
    // whole class here.
    void initTestCase() { QVERIFY(f.server.isRunning()); }

    void init()
    {
        // Settings are cleared before the fixture starts, so every test begins with the same
        // stored clipboard state.
        ClipboardTestSettings::clear();
        f.start();
        m_clipboard = std::make_unique<ClipboardManager>(f.patientId);
        openPanel();
    }

    void cleanup()
    {
        m_panel.reset();
        m_clipboard.reset();
        f.stop();
    }

    // Hiding and showing the panel must not reload anything. Each list endpoint is requested once,
    // and the first suggestions request carries no refresh item. The accessible text of a history
    // row starts with its question followed by ", ". find returning null shows that no
    // conversation detail exists until one is opened.
    void shown_listsSuggestionsThenHistory_andLoadsOnce()
    {
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(find<QAbstractItemView>("suggestionsList")).size(), 3, deadline);
        QVERIFY(!find<QLabel>("noSuggestionsLabel")->isVisible());
        QVERIFY(!find<QLabel>("noQuestionsLabel")->isVisible());
        const auto *history = find<QAbstractItemView>("historyList");
        QCOMPARE(rowTexts(history), QStringList{storedQuestion});
        QVERIFY(rowTexts(history, Qt::AccessibleTextRole).first().startsWith(storedQuestion + QStringLiteral(", ")));
        m_panel->hide();
        m_panel->show();
        QCOMPARE(f.requestCount(suggestionsPath), 1);
        QCOMPARE(f.server.requests(suggestionsPath).first().query.contains("refresh"), false);
        QCOMPARE(f.server.requests(QStringLiteral("/api/chats/my_questions")).size(), 1);
        QVERIFY(find<QWidget>("conversationDetail") == nullptr);
    }

    // Collapsing hides the list without showing the "no suggestions" label. During a refresh, the
    // button is replaced by a spinner until the reply arrives. Afterwards the rows differ from the
    // first load and the last request carries refresh=true.
    void suggestionsHeader_collapsesAndRefreshes()
    {
        auto *list = find<QAbstractItemView>("suggestionsList");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), deadline);
        const QStringList first = rowTexts(list);
        QTest::mouseClick(find<QToolButton>("suggestionsToggle"), Qt::LeftButton);
        QVERIFY(!list->isVisible());
        QVERIFY(!find<QLabel>("noSuggestionsLabel")->isVisible());
        QTest::mouseClick(find<QToolButton>("suggestionsToggle"), Qt::LeftButton);
        QVERIFY(list->isVisible());

        auto *refresh = find<QToolButton>("refreshSuggestionsButton");
        QCOMPARE(refresh->accessibleName(), QStringLiteral("Refresh Suggestions"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(!refresh->isVisible());
        QVERIFY(find<QWidget>("suggestionsSpinner")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(refresh->isVisible(), deadline);
        QVERIFY(rowTexts(list) != first);
        QCOMPARE(queryValue(f.server.requests(suggestionsPath).last(), QStringLiteral("refresh")),
                 QStringLiteral("true"));
    }

    // Three rows: empty, spaces only, and a letter between spaces. Send is expected to be enabled
    // only when the text has a non-space character.
    void askBar_sendEnabledOnlyForTextWhileIdle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("spaces only") << QStringLiteral("   ") << false;
        QTest::newRow("a letter between spaces") << QStringLiteral(" a ") << true;
    }
    void askBar_sendEnabledOnlyForTextWhileIdle()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QTest::keyClicks(find<QWidget>("askField"), typed);
        QCOMPARE(find<QToolButton>("askSendButton")->isEnabled(), enabled);
        // The session keeps the text exactly as typed, spaces included; only sending trims it.
        QCOMPARE(session()->askText(), typed);
    }

    // The question has surrounding spaces and markup. Title, bubble and accessible name must show
    // it trimmed and as plain text, so the tags appear literally rather than as bold. The sent
    // content is trimmed too, and a new question carries no channelId.
    void askedQuestion_opensItsConversation_andTheAnswerStreamsIn()
    {
        ask("  <b>Inhaler</b> & asthma?  ");
        QCOMPARE(find<QLineEdit>("askField")->text(), QString());
        auto *title = find<QLabel>("conversationTitle");
        QVERIFY(title);
        QTRY_COMPARE(title->text(), QStringLiteral("<b>Inhaler</b> & asthma?"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->accessibleName(), QStringLiteral("<b>Inhaler</b> & asthma?"));
        auto *bubble = find<QLabel>("questionBubble");
        QCOMPARE(bubble->text(), QStringLiteral("<b>Inhaler</b> & asthma?"));
        QCOMPARE(bubble->textFormat(), Qt::PlainText);
        QVERIFY(!find<QToolButton>("askSendButton")->isEnabled());

        auto *answer = find<MarkdownAnswerLabel>("answerText");
        QTRY_VERIFY_WITH_TIMEOUT(answer->isVisible() && answer->text().contains(QStringLiteral("Answer")), deadline);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
        auto *used = find<QLabel>("usedRecordsLabel");
        QTRY_VERIFY_WITH_TIMEOUT(used && used->isVisible(), deadline);
        // Accepts "1 record" in the singular, or "records" after a number whose first digit is 2
        // to 9.
        static const QRegularExpression countLine(
            QStringLiteral("^Based on (1 record|[2-9]\\d* records) from your timeline$"));
        QVERIFY2(countLine.match(used->text()).hasMatch(), qPrintable(used->text()));
        QCOMPARE(rowTexts(find<QAbstractItemView>("historyList")).first(), QStringLiteral("<b>Inhaler</b> & asthma?"));

        const LoggedRequest sent = f.server.requests(AskFixture::streamPath).first();
        QCOMPARE(queryValue(sent, QStringLiteral("content")), QStringLiteral("<b>Inhaler</b> & asthma?"));
        QCOMPARE(queryValue(sent, QStringLiteral("patientId")), f.patientId);
        QVERIFY(!QUrlQuery(QString::fromUtf8(sent.query)).hasQueryItem(QStringLiteral("channelId")));
    }

    // Clicks the second suggestion (row 1) after typing in the ask field. The conversation title
    // must equal that row's display text, and the typed draft must be cleared.
    void suggestion_click_asksIt_andClearsTheAskText()
    {
        auto *list = find<QAbstractItemView>("suggestionsList");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), deadline);
        QTest::keyClicks(find<QWidget>("askField"), QStringLiteral("typed"));
        const QModelIndex second = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
        QTRY_COMPARE(find<QLabel>("conversationTitle")->text(), second.data().toString());
        QCOMPARE(find<QLineEdit>("askField")->text(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
    }

    // Sent while the answer streams, the next follow-up waits in its field until the answer ends.
    void followUp_whileAnswerStreams_keepsTypingCaretAndFocus_andWaits()
    {
        // The stored conversation is opened first, so the follow-up goes to f.storedChannel.
        openStoredConversation();
        // The answer holds its end back long enough for the typing below, however busy the machine.
        QJsonArray chunks{
            QJsonObject{{"data", "event: message\ndata: {\"delta\":\"Part\"}\n\n"}, {"pauseMs", 0}},
            QJsonObject{{"data", "event: stream_error\ndata: {\"message\":\"Busy\"}\n\n"}, {"pauseMs", 8000}}};
        f.server.scriptStream({{"path", AskFixture::streamPath}, {"status", 200}, {"chunks", chunks}});
        auto *field = find<ClipboardTrackingTextField>("followUpField");
        QCOMPARE(field->placeholderText(), QStringLiteral("Ask anything"));
        QCOMPARE(field->source(), QStringLiteral("Ask"));
        field->setFocus();
        // Typed with surrounding spaces. The check further down expects the sent content trimmed
        // to "Is that low?".
        QTest::keyClicks(field, QStringLiteral("  Is that low?  "));
        QTest::mouseClick(find<QToolButton>("followUpSendButton"), Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QVERIFY(!find<QToolButton>("followUpSendButton")->isEnabled());
        QVERIFY(session()->isAsking());

        // Typed between deltas: the growing answer redraws its own row only.
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels<MarkdownAnswerLabel>(m_panel.get(), "answerText").size(), 3, deadline);
        QVERIFY(session()->isAsking());
        QTest::keyClicks(field, QStringLiteral("next"));
        QVERIFY(!find<QToolButton>("followUpSendButton")->isEnabled());
        // Return while the answer streams is refused: nothing is sent and the text stays in the
        // field.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("next"));
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
        QCOMPARE(field->text(), QStringLiteral("next"));
        // 4 is the length of "next". The caret must still be at the end after the stream ends, and
        // focus must not move.
        QCOMPARE(field->cursorPosition(), 4);
        QVERIFY(field->hasFocus());
        QVERIFY(find<QToolButton>("followUpSendButton")->isEnabled());
        const LoggedRequest sent = f.server.requests(AskFixture::streamPath).first();
        QCOMPARE(queryValue(sent, QStringLiteral("content")), QStringLiteral("Is that low?"));
        QCOMPARE(queryValue(sent, QStringLiteral("channelId")), f.storedChannel);
        QCOMPARE(f.requestCount(AskFixture::streamPath), 1);

        // Once the stream has ended, the same Return sends the waiting text, which gives a second
        // stream request whose content is "next".
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
        QCOMPARE(f.requestCount(AskFixture::streamPath), 2);
        QCOMPARE(queryValue(f.server.requests(AskFixture::streamPath).last(), QStringLiteral("content")),
                 QStringLiteral("next"));
    }

    // Every action button must have a non-empty accessible name, so a screen reader can announce
    // it.
    void actions_explainSimplyAsksTheFixedQuestion_andCopyAllWritesTheTurns()
    {
        openStoredConversation();
        for (const char *name : {"explainSimplyButton", "undoLastButton", "copyAllButton", "closeConversationButton",
                                 "followUpSendButton", "askSendButton", "refreshSuggestionsButton"})
            QVERIFY2(!find<QToolButton>(name)->accessibleName().isEmpty(), name);
        QCOMPARE(find<QToolButton>("copyAllButton")->accessibleName(), QStringLiteral("Copy All"));
        QCOMPARE(find<QToolButton>("copyAllButton")->toolTip(), QStringLiteral("Copy the whole conversation"));

        QTest::mouseClick(find<QToolButton>("copyAllButton"), Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        // Copy All writes turns as "Q: …" and "A: …" separated by blank lines. Exactly one "\n\nQ:
        // " means two questions, because the first "Q: " has no blank line before it.
        QVERIFY(copied.startsWith(QStringLiteral("Q: ") + storedQuestion +
                                  QStringLiteral("\n\nA: Your blood panel of **8 March 2024**")));
        QCOMPARE(copied.count(QStringLiteral("\n\nQ: ")), 1);
        // The copy goes to the system clipboard only; the ClipboardManager's item list stays
        // empty.
        QVERIFY(m_clipboard->items().isEmpty());

        // Explain Simply sends the fixed text "explain simply" as a new question: a third bubble,
        // and the content of the first stream request since init.
        QTest::mouseClick(find<QToolButton>("explainSimplyButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(m_panel.get(), "questionBubble").size(), 3, deadline);
        QCOMPARE(shownLabels(m_panel.get(), "questionBubble").last()->text(), QStringLiteral("explain simply"));
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
        QCOMPARE(queryValue(f.server.requests(AskFixture::streamPath).first(), QStringLiteral("content")),
                 QStringLiteral("explain simply"));
    }

    // The stream is delayed 500 ms, so the first Undo click lands while the follow-up is still
    // being asked. It must send no undo request and leave three bubbles. The second click, after
    // the stream ends, removes the last question and answer, leaving two.
    void undo_removesTheLastPair_butIsRefusedWhileTheAnswerStreams()
    {
        openStoredConversation();
        const QString undoPath = QStringLiteral("/api/chats/channels/") + f.storedChannel + QStringLiteral("/undo");
        f.delay(AskFixture::streamPath, 500);
        auto *field = find<QLineEdit>("followUpField");
        QTest::keyClicks(field, QStringLiteral("Again?"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::mouseClick(find<QToolButton>("undoLastButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
        QCOMPARE(f.requestCount(undoPath), 0);
        QCOMPARE(shownLabels(m_panel.get(), "questionBubble").size(), 3);

        QTest::mouseClick(find<QToolButton>("undoLastButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(m_panel.get(), "questionBubble").size(), 2, deadline);
        QCOMPARE(f.requestCount(undoPath), 1);
    }

    // A follow-up there waits in its field: the service never named the conversation.
    void failedAnswer_showsItsErrorInRed_withoutCount_andAFollowUpWaits()
    {
        // The stream sends one delta and then a stream_error whose message contains markup. The
        // answer label must show that message as plain text in the error colour and replace
        // "Part", with no count line.
        f.scriptAnswer({"event: message\ndata: {\"delta\":\"Part\"}\n\n",
                        "event: stream_error\ndata: {\"message\":\"<i>Busy</i>\"}\n\n"});
        ask("Anything?");
        auto *answer = find<MarkdownAnswerLabel>("answerText");
        QTRY_COMPARE_WITH_TIMEOUT(answer->text(), QStringLiteral("<i>Busy</i>"), deadline);
        QCOMPARE(answer->textFormat(), Qt::PlainText);
        QCOMPARE(ScreenTestKit::textColor(answer), Theme::errorColor());
        QVERIFY(!find<QLabel>("usedRecordsLabel")->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
        auto *field = find<ClipboardTrackingTextField>("followUpField");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("And then?"));
        QTest::keyClick(field, Qt::Key_Return);
        // The client counts replies by path. Waiting for the second my_questions reply (the first
        // load plus one after asking) gives the panel time to settle before checking that the
        // follow-up stayed in its field and no second stream went out.
        QTRY_COMPARE_WITH_TIMEOUT(f.client->finishedReplies(QStringLiteral("/chats/my_questions")), 2, deadline);
        QVERIFY(find<QLabel>("followUpNote")->isVisible());
        QCOMPARE(field->text(), QStringLiteral("And then?"));
        QCOMPARE(f.requestCount(AskFixture::streamPath), 1);
    }

    // Destroying the panel mid-answer must not cancel the stream. The client finishes the reply,
    // and a new panel lists two questions with the new one first.
    void closedPanel_letsItsStreamFinish_andTheNextPanelListsTheQuestion()
    {
        ask("Closed mid-answer?");
        QVERIFY(session()->isAsking());
        m_panel.reset();
        // The client counts replies by a shorter path than the server logs, as with my_questions
        // above.
        QTRY_COMPARE_WITH_TIMEOUT(f.client->finishedReplies(AskFixture::streamPath.mid(4)), 1, deadline);
        openPanel();
        QTRY_COMPARE_WITH_TIMEOUT(find<QAbstractItemView>("historyList")->model()->rowCount(), 2, deadline);
        QCOMPARE(rowTexts(find<QAbstractItemView>("historyList")).first(), QStringLiteral("Closed mid-answer?"));
    }

    // Return on the current history row opens it like a click. The accessible press action on the
    // header toggle then collapses suggestions, which start expanded.
    void keyboard_returnOnAHistoryRowOpensIt_andTheHeaderButtonToggles()
    {
        auto *history = find<FittedListView>("historyList");
        history->setFocus();
        history->setCurrentIndex(history->model()->index(0, 0));
        QTest::keyClick(history, Qt::Key_Return);
        QTRY_COMPARE(find<QLabel>("conversationTitle")->text(), storedQuestion);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(m_panel.get(), "questionBubble").size(), 2, deadline);

        auto *toggle = find<QToolButton>("suggestionsToggle");
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!session()->isSuggestionsExpanded());
    }

    // Each row names a list endpoint. "part" builds three object names, and "none" names the label
    // that must stay hidden while the list is in error.
    void failedList_showsItsError_andTryAgainLoadsIt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("part"); // "<part>List", "<part>Error", "<part>RetryButton"
        QTest::addColumn<QString>("none");
        QTest::newRow("suggestions") << suggestionsPath << QStringLiteral("suggestions")
                                     << QStringLiteral("noSuggestionsLabel");
        QTest::newRow("my questions") << QStringLiteral("/api/chats/my_questions") << QStringLiteral("history")
                                      << QStringLiteral("noQuestionsLabel");
    }
    void failedList_showsItsError_andTryAgainLoadsIt()
    {
        QFETCH(QString, path);
        QFETCH(QString, part);
        QFETCH(QString, none);
        // The list endpoint answers 500 with a message body, and the error label must show that
        // message text.
        reopenWith({{{"path", path}, {"status", 500}, {"body", R"({"message":"Lists are resting."})"}}});
        auto *error = find<QLabel>(qPrintable(part + QStringLiteral("Error")));
        QTRY_COMPARE_WITH_TIMEOUT(shownText(error), QStringLiteral("Lists are resting."), deadline);
        // In both rows, the history load must have gone out exactly once before the empty labels
        // and empty state are checked.
        QTRY_VERIFY_WITH_TIMEOUT(f.requestCount(QStringLiteral("/api/chats/my_questions")) == 1, deadline);
        QVERIFY(!find<QLabel>(qPrintable(none))->isVisible());
        QVERIFY(!find<QWidget>("askEmptyState")->isVisible());

        // Try Again must reload the list with rows and hide both the error and the "none" label.
        QTest::mouseClick(find<QPushButton>(qPrintable(part + QStringLiteral("RetryButton"))), Qt::LeftButton);
        auto *list = find<QAbstractItemView>(qPrintable(part + QStringLiteral("List")));
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), deadline);
        QVERIFY(list->model()->rowCount() > 0);
        QVERIFY(!error->isVisible());
        QVERIFY(!find<QLabel>(qPrintable(none))->isVisible());
    }

    // Suggestions come back as an empty array and my questions as an empty "data" array. Both
    // "none" labels show, and the empty-state message is in the secondary colour. Asking hides the
    // empty state at once, before any reply.
    void emptyLists_sayNone_andTheEmptyStateSaysWhatToDo()
    {
        reopenWith({{{"path", suggestionsPath}, {"status", 200}, {"body", "[]"}},
                    {{"path", "/api/chats/my_questions"}, {"status", 200}, {"body", R"({"data":[]})"}}});
        auto *noQuestions = find<QLabel>("noQuestionsLabel");
        QTRY_COMPARE_WITH_TIMEOUT(shownText(noQuestions), QStringLiteral("No questions yet."), deadline);
        QCOMPARE(shownText(find<QLabel>("noSuggestionsLabel")), QStringLiteral("No suggestions yet."));
        auto *message = find<QLabel>("askEmptyMessage");
        QVERIFY(message->isVisible());
        QVERIFY(message->text().startsWith(QStringLiteral("No questions yet. ")));
        QCOMPARE(ScreenTestKit::textColor(message), Theme::secondaryColor(message));
        ask("First?");
        QVERIFY(!find<QWidget>("askEmptyState")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
    }

    // A screen reader's row action does what a click does; the row it reads as selected is the open one.
    void rows_actThroughTheirAccessibleAction()
    {
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("suggestionsList")->isVisible(), deadline);
        QAccessibleInterface *suggestion = row("suggestionsList", 1);
        const QString question = suggestion->text(QAccessible::Name);
        suggestion->actionInterface()->doAction(suggestion->actionInterface()->actionNames().first());
        QTRY_COMPARE(find<QLabel>("conversationTitle")->text(), question);
        // A suggestion row reads as not selected after it is asked.
        QVERIFY(!row("suggestionsList", 1)->state().selected);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);

        // After the suggestion is asked the history has two rows. So 1 - stored is the other row,
        // and only the opened row may read as selected.
        const int stored = rowTexts(find<QAbstractItemView>("historyList")).indexOf(storedQuestion);
        QAccessibleInterface *history = row("historyList", stored);
        QVERIFY(!history->state().selected);
        history->actionInterface()->doAction(history->actionInterface()->actionNames().first());
        QTRY_COMPARE(find<QLabel>("conversationTitle")->text(), storedQuestion);
        QVERIFY(row("historyList", stored)->state().selected);
        QVERIFY(!row("historyList", 1 - stored)->state().selected);
    }

    // Tab goes through named stops only, in the order drawn; the two fields are told apart.
    void focusChain_isNamed_inVisualOrder()
    {
        // Drafts are typed in both fields so their send buttons are enabled; Qt skips disabled
        // widgets in the tab chain.
        openStoredConversation();
        QTest::keyClicks(find<QWidget>("askField"), QStringLiteral("draft"));
        QTest::keyClicks(find<QWidget>("followUpField"), QStringLiteral("draft"));
        QStringList names;
        for (QWidget *stop : FocusChain::stops(m_panel.get())) {
            if (!stop->objectName().isEmpty())
                names << stop->objectName();
        }
        const QStringList drawn{
            "suggestionsToggle", "refreshSuggestionsButton", "suggestionsList",     "historyList",    "askField",
            "askSendButton",     "closeConversationButton",  "explainSimplyButton", "undoLastButton", "copyAllButton",
            "followUpField",     "followUpSendButton"};
        QStringList reached = names;
        // removeIf keeps order, so unnamed and extra stops are ignored. Every drawn name must
        // still appear exactly once and in this order for the compare to pass.
        reached.removeIf([&drawn](const QString &name) { return !drawn.contains(name); });
        QCOMPARE(reached, drawn);
        const QStringList spoken = FocusChain::names(m_panel.get());
        // An empty accessible name among the stops fails the check, and the joined list is printed
        // to show which stop it was.
        QVERIFY2(!spoken.contains(QString()), qPrintable(spoken.join(u'|')));
        QVERIFY(spoken.contains(QStringLiteral("New question")));
        QVERIFY(spoken.contains(QStringLiteral("Follow-up question")));
        QCOMPARE(find<QLineEdit>("followUpField")->placeholderText(), QStringLiteral("Ask anything"));
        QCOMPARE(find<QWidget>("suggestionsSpinner")->accessibleName(), QStringLiteral("Loading suggestions"));
    }

    // The ask column must be 320 wide.
    void look_listWidth_capsuleFields_andRowsPaddedAlike()
    {
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("suggestionsList")->isVisible(), deadline);
        QCOMPARE(find<QWidget>("askList")->width(), 320);
        openStoredConversation();
        for (const char *name : {"askField", "followUpField"}) {
            auto *field = find<QLineEdit>(name);
            // The parent is grabbed so that a corner pixel shows what lies behind the field.
            // field->geometry() is in parent coordinates, so it indexes that image directly.
            const QImage drawn = field->parentWidget()->grab().toImage();
            const QRect box = field->geometry();
            const QColor base = field->palette().color(QPalette::Base);
            // Rounded: the corner shows the bar behind, the middle the field.
            QVERIFY2(drawn.pixelColor(box.topLeft() + QPoint(4, 4)) != base, name);
            QCOMPARE(drawn.pixelColor(box.center() + QPoint(0, box.height() / 4)), base);
        }
        // Every list row must be at least one font height plus 12 above and 12 below. Example: a
        // font 16 high needs rows of at least 40.
        const int padded = find<QWidget>("historyList")->fontMetrics().height() + 2 * 12;
        for (const char *name : {"suggestionsList", "historyList"}) {
            auto *list = find<QAbstractItemView>(name);
            QVERIFY2(list->visualRect(list->model()->index(0, 0)).height() >= padded, name);
        }
    }

    // One column: both headers start at one indent and in one colour; beside the list, with questions
    // listed and none open, the detail says how to open one.
    void column_headersAlike_andTheDetailSaysWhatToDo()
    {
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("historyList")->isVisible(), deadline);
        auto *toggle = find<QToolButton>("suggestionsToggle");
        auto *myQuestions = find<QLabel>("myQuestionsLabel");
        // Both headers must start drawing ink at the same x, and the toggle's button text must
        // match the label's window text colour.
        QCOMPARE(inkStart(toggle), inkStart(myQuestions));
        QCOMPARE(toggle->palette().color(QPalette::ButtonText), myQuestions->palette().color(QPalette::WindowText));
        // The hint shows only while questions are listed and none is open. It hides when one opens
        // and returns after Close.
        auto *hint = find<QLabel>("askChooseHint");
        QVERIFY(hint->isVisible());
        QCOMPARE(ScreenTestKit::textColor(hint), Theme::secondaryColor(hint));
        openStoredConversation();
        QVERIFY(!hint->isVisible());
        QTest::mouseClick(find<QToolButton>("closeConversationButton"), Qt::LeftButton);
        QTRY_VERIFY(hint->isVisible());
    }

    void sentFollowUp_scrollsIntoView()
    {
        // Shrinking to 420 high makes the turn list scroll. It is set to the top before sending,
        // so the new bubble starts out of view.
        m_panel->resize(1000, 420);
        openStoredConversation();
        find<QScrollArea>("turnList")->verticalScrollBar()->setValue(0);
        // The answer waits, so the rows stay as they are while the list scrolls.
        f.delay(AskFixture::streamPath, 1000);
        auto *field = find<QLineEdit>("followUpField");
        QTest::keyClicks(field, QStringLiteral("Seen?"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(shownLabels(m_panel.get(), "questionBubble").size(), 3);
        // QPointer becomes null if the label is deleted, so the QTRY below fails instead of
        // touching a freed widget.
        const QPointer<QLabel> asked = shownLabels(m_panel.get(), "questionBubble").last();
        QCOMPARE(asked->text(), QStringLiteral("Seen?"));
        QTRY_VERIFY(asked && isInView(asked, "turnList"));
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isAsking(), deadline);
    }

    // A double click undoes once; while it runs, a follow-up waits in its field.
    void undo_doubleClick_undoesOnce_andTheFollowUpWaits()
    {
        // Undo is delayed 400 ms. The second click comes while the button is disabled and must
        // send nothing. While undo runs, follow-up send is disabled and Return keeps "Wait?" in
        // the field. One bubble remains and no stream request goes out.
        openStoredConversation();
        const QString undoPath = QStringLiteral("/api/chats/channels/") + f.storedChannel + QStringLiteral("/undo");
        f.delay(undoPath, 400);
        auto *undo = find<QToolButton>("undoLastButton");
        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY(!undo->isEnabled());
        QTest::mouseClick(undo, Qt::LeftButton);
        auto *field = find<QLineEdit>("followUpField");
        QTest::keyClicks(field, QStringLiteral("Wait?"));
        QVERIFY(!find<QToolButton>("followUpSendButton")->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("Wait?"));
        QTRY_VERIFY_WITH_TIMEOUT(undo->isEnabled(), deadline);
        QTRY_COMPARE(shownLabels(m_panel.get(), "questionBubble").size(), 1);
        QVERIFY(find<QToolButton>("followUpSendButton")->isEnabled());
        QCOMPARE(f.requestCount(undoPath), 1);
        QCOMPARE(f.requestCount(AskFixture::streamPath), 0);
    }

    // A person's double click whose second press comes after the service answered the first.
    void undo_doubleClick_afterTheFirstUndoIsDone_undoesOnce()
    {
        const DoubleClickInterval within(60000);
        openStoredConversation();
        const QString undoPath = QStringLiteral("/api/chats/channels/") + f.storedChannel + QStringLiteral("/undo");
        auto *undo = find<QToolButton>("undoLastButton");
        QTest::mouseClick(undo, Qt::LeftButton);
        // The first undo completes before the double click: the button is enabled again and one
        // bubble is left.
        QTRY_VERIFY_WITH_TIMEOUT(undo->isEnabled() && shownLabels(m_panel.get(), "questionBubble").size() == 1,
                                 deadline);
        // A second undo would remove the last question. The checks below expect one undo request
        // and one bubble.
        QTest::mouseDClick(undo, Qt::LeftButton);
        QTest::mouseRelease(undo, Qt::LeftButton);
        QVERIFY(undo->isEnabled());
        QCOMPARE(f.requestCount(undoPath), 1);
        QCOMPARE(shownLabels(m_panel.get(), "questionBubble").size(), 1);
    }

    // Two windows on one conversation: while the other window's question or undo is under way, Undo and
    // Explain Simply are disabled in both, for the mouse and for a screen reader alike, and work again after.
    void undo_isDisabledEverywhere_whileAnotherWindowWorksOnTheConversation_data()
    {
        QTest::addColumn<QString>("work"); // the second window's button, its request held at the service
        QTest::addColumn<int>("questionsAfter");
        QTest::newRow("follow-up streams") << QStringLiteral("followUpSendButton") << 3;
        QTest::newRow("explain simply streams") << QStringLiteral("explainSimplyButton") << 3;
        QTest::newRow("undo runs") << QStringLiteral("undoLastButton") << 1;
    }
    void undo_isDisabledEverywhere_whileAnotherWindowWorksOnTheConversation()
    {
        QFETCH(QString, work);
        QFETCH(int, questionsAfter);
        // Holding the request keeps the second window's work under way until releaseHeldReplies.
        const DoubleClickInterval apart(0);
        const QString undoPath = QStringLiteral("/api/chats/channels/") + f.storedChannel + QStringLiteral("/undo");
        openStoredConversation();
        const std::unique_ptr<AskAppPanel> second = shownPanel();
        openStoredConversation(second.get());
        auto *undo = find<QToolButton>("undoLastButton");
        auto *otherUndo = child<QToolButton>(second.get(), "undoLastButton");
        QVERIFY(undo->isEnabled() && otherUndo->isEnabled());

        const bool undoing = work == QLatin1String("undoLastButton");
        // The second window types a draft so its follow-up send is enabled. In the other rows the
        // draft is not sent.
        f.server.injectFault({{"path", undoing ? undoPath : AskFixture::streamPath}, {"hold", true}});
        QTest::keyClicks(child<QWidget>(second.get(), "followUpField"), QStringLiteral("And now?"));
        QTest::mouseClick(child<QToolButton>(second.get(), qPrintable(work)), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldReplies(), 1, deadline);
        // The work runs in the second window, but Undo and Explain Simply must be disabled in both
        // windows.
        QVERIFY(!undo->isEnabled() && !otherUndo->isEnabled());
        auto *explain = find<QToolButton>("explainSimplyButton");
        QVERIFY(!explain->isEnabled() && !child<QToolButton>(second.get(), "explainSimplyButton")->isEnabled());
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(undo);
        QVERIFY(spoken->state().disabled);
        // The press action on a disabled Undo must not send a request. The count is 1 only when
        // the held request is itself the undo.
        spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.requestCount(undoPath), undoing ? 1 : 0);

        f.server.releaseHeldReplies();
        QTRY_VERIFY_WITH_TIMEOUT(undo->isEnabled() && otherUndo->isEnabled(), deadline);
        QVERIFY(explain->isEnabled());
        // After release, the first window shows three bubbles if a question was asked, or one if
        // the undo finished.
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(m_panel.get(), "questionBubble").size(), questionsAfter, deadline);
        QVERIFY(!spoken->state().disabled);
        spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The first window's undo, done through the screen reader action, must also show in the
        // second window, since both panels use the same sessions object.
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(second.get(), "questionBubble").size(), questionsAfter - 1, deadline);
        QCOMPARE(f.requestCount(undoPath), undoing ? 2 : 1);
    }

    // Messages that could not be loaded say so where they would be, offer Try Again, and no undo.
    void failedMessages_showTryAgain_andNoUndo_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("failed") << QJsonObject{{"status", 500}, {"body", R"({"message":"Messages are resting."})"}}
                                << QStringLiteral("Messages are resting.");
        // A numeric "_id" stands for a body the panel cannot read; the panel must show the generic
        // unexpected-response text.
        QTest::newRow("malformed") << QJsonObject{{"status", 200}, {"body", R"({"data":[{"_id":5}]})"}}
                                   << QStringLiteral("Received an unexpected response from the server.");
    }
    void failedMessages_showTryAgain_andNoUndo()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, error);
        // The fault is bound to the stored conversation's messages path, so the list loads fine
        // and only opening the conversation fails.
        fault.insert(QStringLiteral("path"), QStringLiteral("/api/chats/channels/") + f.storedChannel);
        f.server.injectFault(fault);
        auto *history = find<FittedListView>("historyList");
        QTest::mouseClick(history->viewport(), Qt::LeftButton, {},
                          history->visualRect(history->model()->index(0, 0)).center());
        auto *shownError = find<QLabel>("conversationHistoryFailureError");
        QTRY_COMPARE_WITH_TIMEOUT(shownText(shownError), error, deadline);
        // With no messages loaded there is nothing to undo, so Undo is disabled and no bubble
        // shows.
        QVERIFY(!find<QToolButton>("undoLastButton")->isEnabled());
        QCOMPARE(shownLabels(m_panel.get(), "questionBubble").size(), 0);

        QTest::mouseClick(find<QPushButton>("conversationHistoryFailureRetryButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(m_panel.get(), "questionBubble").size(), 2, deadline);
        QVERIFY(!find<QWidget>("conversationHistoryFailure")->isVisible());
        QVERIFY(find<QToolButton>("undoLastButton")->isEnabled());
    }

    // Row "one" must use the singular "record"; row "three" the plural.
    void countLine_isSingularForOneRecord_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << 1 << QStringLiteral("Based on 1 record from your timeline");
        QTest::newRow("three") << 3 << QStringLiteral("Based on 3 records from your timeline");
    }
    void countLine_isSingularForOneRecord()
    {
        QFETCH(int, used);
        QFETCH(QString, line);
        // Builds a finished answer turn directly, with no server, and gives it "used" references.
        // AskTurnRow shows one count for the list's length, and identical entries each count.
        AskTurn answer = AskTurn::localAnswerPlaceholder();
        answer.content = QStringLiteral("An answer.");
        answer.isStreaming = false;
        answer.usedMedbits = QList<UsedMedbitRef>(used, UsedMedbitRef{QStringLiteral("m"), QStringLiteral("entry")});
        AskTurnRow shown(answer);
        QCOMPARE(child<QLabel>(&shown, "usedRecordsLabel")->text(), line);
    }

    // Close removes the conversation detail and clears the follow-up draft held in the session,
    // not only the field.
    void closeButton_hidesTheConversation_andClearsTheFollowUp()
    {
        openStoredConversation();
        QTest::keyClicks(find<QWidget>("followUpField"), QStringLiteral("draft"));
        QTest::mouseClick(find<QToolButton>("closeConversationButton"), Qt::LeftButton);
        QTRY_VERIFY(find<QWidget>("conversationDetail") == nullptr);
        QCOMPARE(session()->followUpText(), QString());
    }
};

QTEST_MAIN(AskAppPanelTest)
#include "AskAppPanelTest.moc"
