/*
 * Shows one conversation of an AskSession by its id: a header with the elided title and a close
 * button, the actions row, a disclaimer, a history failure with retry, the scrolling column of
 * turn rows and a follow-up input. It holds no conversation data of its own; each refresh looks
 * the conversation up again by id, so one that has gone shows no turns. Session signals carry a
 * conversation id, and the handlers that take one ignore other ids. turnsChanged rebuilds every
 * row, while turnChanged updates a single row in place. The ids of the rows last built are what
 * Undo sends and what the session is asked about to enable it.
 */
#include "AskConversationDetailView.h"

#include "AskInputBar.h"
#include "AskSession.h"
#include "AskTurnRow.h"

#include "clipboard/ClipboardTrackingTextField.h"
#include "widgets/FormKit.h"
#include "widgets/LoadFailure.h"
#include "widgets/SymbolIcons.h"
#include "widgets/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Side, in pixels, of the three action icons.
constexpr int actionIconSize = 16;

} // namespace

AskConversationDetailView::AskConversationDetailView(AskSession *session, QString conversationID,
                                                     ClipboardManager *clipboard, QWidget *parent)
    : QWidget(parent), m_session(session), m_conversationID(std::move(conversationID))
{
    setObjectName(QStringLiteral("conversationDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(makeActionsRow());
    layout->addWidget(FormKit::divider(this));
    layout->addWidget(makeDisclaimer());
    m_historyFailure =
        new LoadFailure(tr("Couldn't load this conversation."), QStringLiteral("conversationHistoryFailure"), this);
    // Retrying asks the session again for this conversation's stored messages.
    connect(m_historyFailure, &LoadFailure::tryAgainRequested, this,
            [this] { m_session->retryConversationHistory(m_conversationID); });
    layout->addWidget(m_historyFailure);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("turnList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only scrolls: the turns' texts take the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_turns = new QWidget(m_scroll);
    m_turnsLayout = new QVBoxLayout(m_turns);
    m_turnsLayout->setContentsMargins(24, 24, 24, 24);
    m_turnsLayout->setSpacing(24);
    // The stretch stays the last item: showTurns removes everything before it and inserts rows
    // ahead of it, so the turns sit at the top of the column.
    m_turnsLayout->addStretch(1);
    m_scroll->setWidget(m_turns);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(FormKit::divider(this));
    m_followUpNote = FormKit::errorCaption(this);
    m_followUpNote->setObjectName(QStringLiteral("followUpNote"));
    // Indented to line up with the rows and the input bar.
    m_followUpNote->setContentsMargins(24, 12, 24, 0);
    layout->addWidget(m_followUpNote);
    layout->addWidget(makeFollowUpRow(clipboard));

    connect(m_session, &AskSession::conversationsChanged, this, &AskConversationDetailView::showTitle);
    // A new conversation's channel comes with the list: only then can it be explained.
    connect(m_session, &AskSession::conversationsChanged, this, &AskConversationDetailView::refreshActions);
    connect(m_session, &AskSession::turnsChanged, this, [this](const QString &changed) {
        if (changed == m_conversationID)
            showTurns();
    });
    connect(m_session, &AskSession::turnChanged, this, &AskConversationDetailView::showTurn);
    connect(m_session, &AskSession::undoingChanged, this, [this](const QString &changed) {
        if (changed == m_conversationID)
            refreshActions();
    });
    connect(m_session, &AskSession::conversationHistoryStateChanged, this,
            &AskConversationDetailView::showHistoryState);
    connect(m_session, &AskSession::isAskingChanged, this, &AskConversationDetailView::refreshActions);
    // Initial fill; the session's signals only report later changes.
    showTitle();
    showTurns();
    showHistoryState(m_conversationID);
}

QWidget *AskConversationDetailView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 16, 24, 12);
    row->setSpacing(12);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("conversationTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont font = Theme::title2Font();
    font.setBold(true);
    m_title->setFont(font);
    // One line, elided at the column's edge; the whole title is its accessible name.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter elides the title again on each resize of the label, because the elided text was
    // cut for the old width.
    m_title->installEventFilter(this);
    row->addWidget(m_title, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("closeConversationButton"));
    close->setAccessibleName(tr("Close Conversation"));
    close->setToolTip(tr("Close Conversation"));
    close->setAutoRaise(true);
    close->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill")));
    connect(close, &QToolButton::clicked, m_session, &AskSession::closeConversation);
    row->addWidget(close);
    return header;
}

QToolButton *AskConversationDetailView::makeAction(const QString &name, const QString &title, const QString &symbol,
                                                   const QString &help)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setIconSize(QSize(actionIconSize, actionIconSize));
    return button;
}

QWidget *AskConversationDetailView::makeActionsRow()
{
    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(24, 0, 24, 12);
    row->setSpacing(18);
    // The Explain and Undo buttons are kept so refreshActions can enable them.
    QToolButton *explain = m_explainButton =
        makeAction(QStringLiteral("explainSimplyButton"), tr("Explain Simply"), QStringLiteral("lightbulb"),
                   tr("Explain this conversation in simple terms"));
    connect(explain, &QToolButton::clicked, this, [this] { m_session->explainSimply(m_conversationID); });
    QToolButton *undo = m_undoButton =
        makeAction(QStringLiteral("undoLastButton"), tr("Undo Last Question"), QStringLiteral("arrow.uturn.backward"),
                   tr("Remove the most recent question and answer"));
    connect(undo, &QToolButton::clicked, this,
            [this] { m_session->undoLastQuestion(m_conversationID, m_shownTurnIDs); });
    QToolButton *copy = makeAction(QStringLiteral("copyAllButton"), tr("Copy All"), QStringLiteral("doc.on.doc"),
                                   tr("Copy the whole conversation"));
    // This view copies nothing itself; it only emits the conversation's id.
    connect(copy, &QToolButton::clicked, this, [this] { Q_EMIT copyAllRequested(m_conversationID); });
    for (QToolButton *button : {explain, undo, copy})
        row->addWidget(button);
    row->addStretch(1);
    return actions;
}

QWidget *AskConversationDetailView::makeDisclaimer()
{
    auto *disclaimer = new QWidget(this);
    disclaimer->setObjectName(QStringLiteral("disclaimer"));
    disclaimer->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(disclaimer);
    row->setContentsMargins(24, 10, 24, 10);
    row->setSpacing(8);
    // One secondary colour, from the disclaimer's palette, tints both the icon and the text; the
    // icon is drawn at the screen's pixel ratio.
    const QColor secondary = Theme::secondaryColor(disclaimer);
    auto *icon = new QLabel(disclaimer);
    icon->setPixmap(SymbolIcons::tinted(QStringLiteral("exclamationmark.shield"), 14, secondary, devicePixelRatioF()));
    row->addWidget(icon);
    auto *text =
        new QLabel(tr("Vantorelle is for information only. Consult a qualified clinician for diagnosis and treatment."),
                   disclaimer);
    text->setObjectName(QStringLiteral("disclaimerText"));
    text->setWordWrap(true);
    text->setFont(Theme::captionFont());
    Theme::setTextColor(text, secondary);
    row->addWidget(text, 1);
    return disclaimer;
}

QWidget *AskConversationDetailView::makeFollowUpRow(ClipboardManager *clipboard)
{
    auto *bar = new AskInputBar(clipboard,
                                {.field = QStringLiteral("followUpField"),
                                 .fieldAccessible = tr("Follow-up question"),
                                 .send = QStringLiteral("followUpSendButton"),
                                 .sendAccessible = tr("Send Follow-up")},
                                this);
    m_followUpField = bar->field();
    m_sendButton = bar->sendButton();
    // The draft lives in the session. The bar starts from the session's text and writes each edit
    // back, and followUpTextChanged puts the session's text into the bar and updates the Send
    // button.
    bar->showText(m_session->followUpText());
    connect(bar, &AskInputBar::textEdited, m_session, &AskSession::setFollowUpText);
    connect(bar, &AskInputBar::submitted, this, &AskConversationDetailView::submitFollowUp);
    connect(m_session, &AskSession::followUpTextChanged, this, [this, bar](const QString &text) {
        bar->showText(text);
        refreshActions();
    });
    return bar;
}

void AskConversationDetailView::showTitle()
{
    // If the conversation has gone, the last known title stays shown.
    if (const AskConversation *conversation = m_session->conversation(m_conversationID))
        m_fullTitle = conversation->title;
    m_title->setAccessibleName(m_fullTitle);
    // A title wider than the label is cut to fit, with an ellipsis at the right end.
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, m_title->width()));
}

bool AskConversationDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && event->type() == QEvent::Resize)
        showTitle();
    // The resize is never consumed; the label still handles it.
    return QWidget::eventFilter(watched, event);
}

// The turns were added, replaced or removed: every row is made again.
void AskConversationDetailView::showTurns()
{
    const AskConversation *conversation = m_session->conversation(m_conversationID);
    // Takes items from the front until only the stretch remains, deleting each row or divider
    // together with its layout item.
    while (m_turnsLayout->count() > 1) {
        QLayoutItem *item = m_turnsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    // The old rows are deleted, so their pointers and ids must go too.
    m_rows.clear();
    m_shownTurnIDs.clear();
    if (!conversation)
        return;
    int position = 0;
    for (const AskTurn &turn : conversation->turns) {
        auto *row = new AskTurnRow(turn, m_turns);
        m_rows.insert(turn.id, row);
        m_shownTurnIDs << turn.id;
        // Each turn adds two items, its row and then a divider, so three turns fill positions 0 to
        // 5 and the stretch moves to 6.
        m_turnsLayout->insertWidget(position++, row);
        m_turnsLayout->insertWidget(position++, FormKit::divider(m_turns));
    }
    refreshActions();
}

void AskConversationDetailView::showTurn(const QString &conversationID, const QString &turnID)
{
    if (conversationID != m_conversationID)
        return;
    // A turn without a row yet is skipped; the next showTurns builds it.
    AskTurnRow *row = m_rows.value(turnID);
    const AskConversation *conversation = m_session->conversation(m_conversationID);
    if (!row || !conversation)
        return;
    // Finds the turn's current data by id and hands it to the existing row.
    for (const AskTurn &turn : conversation->turns) {
        if (turn.id == turnID) {
            row->setTurn(turn);
            return;
        }
    }
}

// The field is what the user sees: a text set there without an edit (a screen reader's) is sent as well.
void AskConversationDetailView::submitFollowUp()
{
    m_session->setFollowUpText(m_followUpField->text());
    // Read before submitting, so the view scrolls only when this submit started an answer: not
    // when an answer was already running, and not when the session declined to send.
    const bool idle = !m_session->isAsking();
    m_session->submitFollowUp(m_conversationID);
    if (idle && m_session->isAsking())
        scrollToLastQuestion();
    refreshActions();
}

// Undo and Explain Simply look as they act: a question on the conversation from any window, or its undo, leaves
// them disabled here.
void AskConversationDetailView::refreshActions()
{
    // Send needs a non-blank draft, no answer in progress anywhere in the session, and no undo
    // running on this conversation.
    m_sendButton->setEnabled(!m_followUpField->text().trimmed().isEmpty() && !m_session->isAsking() &&
                             !m_session->isUndoing(m_conversationID));
    m_undoButton->setEnabled(m_session->isUndoOffered(m_conversationID, m_shownTurnIDs));
    m_explainButton->setEnabled(m_session->isExplainOffered(m_conversationID));
    // The note appears only while the follow-up waits for the conversation's channel; otherwise it
    // is cleared.
    FormKit::setCaptionText(m_followUpNote,
                            m_session->isFollowUpWaitingForChannel(m_conversationID)
                                ? tr("This conversation is not on the service yet, so the follow-up waits here. "
                                     "Send it again in a moment, or ask it as a new question.")
                                : QString());
}

void AskConversationDetailView::showHistoryState(const QString &conversationID)
{
    if (conversationID != m_conversationID)
        return;
    const AskConversation *conversation = m_session->conversation(m_conversationID);
    // A conversation that has gone clears the failure.
    m_historyFailure->showError(conversation ? conversation->historyError : std::nullopt);
    refreshActions();
}

// After the rows are laid out: the new question's row has no place in the column before.
void AskConversationDetailView::scrollToLastQuestion()
{
    const AskConversation *conversation = m_session->conversation(m_conversationID);
    // It needs a question and its answer; the question is the second-last turn, so with four turns
    // it is at index 2.
    if (!conversation || conversation->turns.size() < 2)
        return;
    const QString questionID = conversation->turns.at(conversation->turns.size() - 2).id;
    // The timer runs after pending layout, and the row is looked up by id at that moment. With
    // this as the context, the timer is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, questionID] {
        if (AskTurnRow *row = m_rows.value(questionID))
            m_scroll->ensureWidgetVisible(row);
    });
}
