/*
 * Drives the clipboard panel of one ClipboardManager: it tracks the selected item, turns a paste
 * into a recorded Paste event, and builds drafts for new entries. A paste captures the text, the
 * patient and whether to ask at once. It is queued whenever it carries a file or image, or when an
 * earlier paste is still queued. preparePastes drains that queue in order, reading each file in
 * the background. finishPaste then chooses between the file and the text, shows a problem, and
 * records the paste or holds it until allowPendingPaste or cancelPendingPaste answers
 * pasteNeedsAnswer. Each step drops a paste made under a patient other than the one shown now.
 */
#include "ClipboardPanelController.h"

#include "ClipboardManager.h"
#include "Pasteboard.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace
{

const QString pasteSource = QStringLiteral("Clipboard");

} // namespace

ClipboardPanelController::ClipboardPanelController(ClipboardManager *manager, QObject *parent)
    : ClipboardPanelController(manager, ClipboardDraftFolder(), parent)
{
}

ClipboardPanelController::ClipboardPanelController(ClipboardManager *manager, const ClipboardDraftFolder &drafts,
                                                   QObject *parent)
    : QObject(parent), m_manager(manager), m_drafts(drafts)
{
    // Set before connecting, so that the first itemsChanged emits selectedItemChanged only if the
    // shown item really moves.
    m_shownItemID = selectedItemID();
    connect(m_manager, &ClipboardManager::itemsChanged, this, &ClipboardPanelController::updateShownItem);
}

std::optional<ClipboardItem> ClipboardPanelController::selectedItem() const
{
    const QList<ClipboardItem> &items = m_manager->items();
    if (items.isEmpty())
        return std::nullopt;
    const auto chosen = std::find_if(items.cbegin(), items.cend(),
                                     [this](const ClipboardItem &item) { return item.id == m_selectedItemID; });
    // Falls back to the first item when no id is chosen or the chosen one is gone;
    // m_selectedItemID keeps the stale id.
    return chosen != items.cend() ? *chosen : items.first();
}

QUuid ClipboardPanelController::selectedItemID() const
{
    const std::optional<ClipboardItem> item = selectedItem();
    return item ? item->id : QUuid();
}

void ClipboardPanelController::select(const QUuid &id)
{
    m_selectedItemID = id;
    updateShownItem();
}

void ClipboardPanelController::handlePaste()
{
    Pasteboard *pasteboard = m_manager->pasteboard();
    const std::optional<QString> text = pasteboard->text();
    // Patient and asking are fixed at the moment of the paste, so that a switch or a clipboard
    // change during a slow file read does not alter them.
    PasteOffer offer{clipboardOffer(pasteboard->mimeData()), text.value_or(QString()), m_manager->patientID(),
                     m_manager->isAnotherPatientsPaste(QClipboard::Clipboard, text)};
    // Text alone is kept at once, unless an earlier paste is still being read.
    if (offer.clipboard.isEmpty() && m_pastes.isEmpty()) {
        finishPaste(offer, {});
        return;
    }
    m_pastes.append(std::move(offer));
    // Only the append that fills an empty queue starts the loop; later offers are taken up by the
    // loop already running, so a text paste behind a file paste is recorded after it.
    if (m_pastes.size() == 1)
        preparePastes();
}

QCoro::Task<> ClipboardPanelController::preparePastes()
{
    QPointer<ClipboardPanelController> self(this);
    // Re-checked after each await, so offers appended during a read are handled by the same run.
    while (!m_pastes.isEmpty()) {
        ClipboardOffer clipboard = m_pastes.first().clipboard;
        ClipboardFileRead read;
        if (!clipboard.isEmpty()) {
            read = co_await readClipboardFileInBackground(std::move(clipboard));
            // The panel went, and its pastes with it.
            if (!self)
                co_return;
        }
        // Taken off only after its read, so the queue stays non-empty meanwhile, which is what
        // keeps handlePaste from starting a second loop.
        finishPaste(m_pastes.takeFirst(), std::move(read));
    }
}

void ClipboardPanelController::finishPaste(const PasteOffer &offer, ClipboardFileRead read)
{
    // Made for another patient's history than the one shown now.
    if (offer.patientID != m_manager->patientID())
        return;
    PendingPaste paste{std::move(read.file), QString(), offer.patientID};
    // A copied file comes with its link as text: a file that cannot be kept refuses the paste, or the link
    // would stand in for it. An image left out gives way to text that came with it, which is its own content.
    const bool fileRefused =
        read.problem == ClipboardFileProblem::FileTooLarge || read.problem == ClipboardFileProblem::FileUnreadable;
    // An unreadable file that came with its link as text keeps nothing and shows its problem; an
    // image too large that came with text keeps the text and clears any problem.
    if (!paste.file && !fileRefused)
        paste.text = offer.text;
    const bool keepsNothing = !paste.file && paste.text.isEmpty();
    // A file or image left out is told only when nothing is kept instead.
    setPasteProblem(keepsNothing ? problemText(read.problem) : QString());
    if (keepsNothing)
        return;
    if (!offer.asks) {
        performPaste(paste);
        return;
    }
    // Overwrites any paste still awaiting an answer.
    m_pendingPaste = std::move(paste);
    Q_EMIT pasteNeedsAnswer();
}

void ClipboardPanelController::allowPendingPaste()
{
    // Cleared before the check, so a paste asked for under another patient is dropped rather than
    // left pending.
    const std::optional<PendingPaste> paste = std::exchange(m_pendingPaste, std::nullopt);
    // Asked for one patient's history; another one's is shown now.
    if (paste && paste->patientID == m_manager->patientID())
        performPaste(*paste);
}

void ClipboardPanelController::cancelPendingPaste()
{
    m_pendingPaste.reset();
}

void ClipboardPanelController::performPaste(const PendingPaste &paste)
{
    if (paste.file)
        m_manager->recordFile(ClipboardActionType::Paste, *paste.file, pasteSource);
    else
        m_manager->record(ClipboardActionType::Paste, paste.text, pasteSource);
}

void ClipboardPanelController::clearAll(const QList<QUuid> &ids)
{
    // Cleared so that the shown item falls back to the first one left.
    m_selectedItemID = QUuid();
    m_manager->deleteItems(QSet<QUuid>(ids.cbegin(), ids.cend()));
}

void ClipboardPanelController::deleteItem(const QUuid &id)
{
    m_manager->deleteItems({id});
}

std::optional<CreateEntryDraft> ClipboardPanelController::makeCreateEntryDraft(const ClipboardItem &item) const
{
    if (!item.file)
        return CreateEntryDraft{QUuid::createUuid(), item.text, std::nullopt};
    const std::optional<QString> path = m_drafts.write(*item.file);
    // No draft when the file cannot be written to the draft folder.
    if (!path)
        return std::nullopt;
    return CreateEntryDraft{QUuid::createUuid(), QString(), QUrl::fromLocalFile(*path)};
}

void ClipboardPanelController::setPasteProblem(const QString &problem)
{
    // Emits only on a real change, so repeated successful pastes do not signal.
    if (problem == m_pasteProblem)
        return;
    m_pasteProblem = problem;
    Q_EMIT pasteProblemChanged();
}

QString ClipboardPanelController::problemText(ClipboardFileProblem problem)
{
    switch (problem) {
    case ClipboardFileProblem::None:
        return {};
    case ClipboardFileProblem::FileTooLarge:
        return tr("The copied file is over 25 MB and can't be kept.");
    case ClipboardFileProblem::FileUnreadable:
        return tr("The copied file can't be read; it may have been moved or deleted.");
    case ClipboardFileProblem::ImageTooLarge:
        return tr("The image is over 25 MB as PNG and can't be kept.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

void ClipboardPanelController::updateShownItem()
{
    const QUuid shown = selectedItemID();
    if (shown == m_shownItemID)
        return;
    m_shownItemID = shown;
    Q_EMIT selectedItemChanged();
}
