/*
 * start marks a conversation undoing and launches run, which begins a change for the channel and
 * asks the service to undo. On success it emits undone with the removed ids, then clears the mark.
 */
#include "AskUndo.h"

#include "ChatAPIClient.h"

#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/LocalChanges.h"

void AskUndo::start(const QString &conversationID, const QString &channelID)
{
    if (isUndoing(conversationID))
        return;
    m_undoingConversationIDs.insert(conversationID);
    Q_EMIT undoingChanged(conversationID);
    run(this, conversationID, channelID);
}

QCoro::Task<> AskUndo::run(QPointer<AskUndo> undo, QString conversationID, QString channelID)
{
    {
        ChangesInFlight::Hold hold = APIClient::shared().changes().hold();
        const LocalChanges::Change undoing = co_await undo->m_changes->begin(channelID);
        // Destroyed while waiting: the service is never asked.
        if (!undo)
            co_return;
        try {
            const QStringList removedIDs = co_await ChatAPIClient::undoLastQuestion(channelID);
            if (undo)
                Q_EMIT undo->undone(conversationID, removedIDs);
        } catch (const APIError &error) {
            // A failed undo changes nothing and shows nothing here; only a sign-out waiting for it hears of it.
            hold.fail(error);
        }
    }
    // After the block, so the hold and change are let go before undoingChanged reports the end.
    if (undo)
        undo->finish(conversationID);
}

void AskUndo::finish(const QString &conversationID)
{
    m_undoingConversationIDs.remove(conversationID);
    Q_EMIT undoingChanged(conversationID);
}
