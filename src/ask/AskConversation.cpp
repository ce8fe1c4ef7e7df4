/*
 * Builds conversations from two sources. One is a channel the service lists: the channel's id
 * serves as the conversation's own, and its history is still to load. The other is a question
 * begun here: it gets a fresh id, has no channel yet and has nothing to load. The rest finds a
 * turn by id, flattens the turns for copying, and orders a list for display.
 */
#include "AskConversation.h"

#include <QStringList>

#include <algorithm>

AskConversation AskConversation::fromChannel(const ChatChannel &channel)
{
    // A missing title becomes empty and a missing time becomes now, so such a channel sorts first
    // until a listing gives it a time.
    return AskConversation{.id = channel.id,
                           .channelID = channel.id,
                           .title = channel.title.value_or(QString()),
                           .turns = {},
                           .updatedAt = channel.updatedAt.value_or(QDateTime::currentDateTime()),
                           .hasLoadedHistory = false,
                           .isHistoryStale = false,
                           .isLoadingHistory = false,
                           .historyError = std::nullopt};
}

AskConversation AskConversation::begun(const QString &question)
{
    // Marked as loaded, since the service holds nothing for it yet; opening it fetches nothing.
    return AskConversation{.id = newAskID(),
                           .channelID = std::nullopt,
                           .title = question,
                           .turns = {},
                           .updatedAt = QDateTime::currentDateTime(),
                           .hasLoadedHistory = true,
                           .isHistoryStale = false,
                           .isLoadingHistory = false,
                           .historyError = std::nullopt};
}

void AskConversation::takeListing(const ChatChannel &channel)
{
    // The title is replaced even when the listing has none, leaving it empty; a missing time keeps
    // the current one.
    title = channel.title.value_or(QString());
    updatedAt = channel.updatedAt.value_or(updatedAt);
}

AskTurn *AskConversation::turn(const QString &turnID)
{
    const auto found = std::find_if(turns.begin(), turns.end(), [&turnID](const AskTurn &t) { return t.id == turnID; });
    // The pointer points into turns and is valid only until that list changes.
    return found == turns.end() ? nullptr : &*found;
}

QString AskConversation::copyAllText() const
{
    QStringList lines;
    lines.reserve(turns.size());
    for (const AskTurn &turn : turns)
        lines.append((turn.isQuestion() ? QStringLiteral("Q: ") : QStringLiteral("A: ")) + turn.content);
    // Example: a question "Why?" and its answer "Because." give "Q: Why?", an empty line, then "A:
    // Because.".
    return lines.join(QStringLiteral("\n\n"));
}

QList<AskConversation> sortAskConversations(QList<AskConversation> conversations)
{
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const AskConversation &a, const AskConversation &b) { return a.updatedAt > b.updatedAt; });
    return conversations;
}
