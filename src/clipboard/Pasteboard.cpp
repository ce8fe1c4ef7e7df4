/*
 * Each QClipboard change signal goes to noteChange(), which raises that buffer's count, records
 * whether this program owns it, clears its unanswered mark and, only when owned, snapshots its
 * contents. Reads go through offer(), which asks the owner live via readOffer() unless that owner
 * already failed since the latest change, so text(), pastedText() and servesOwnData() ask a silent
 * owner at most once per change.
 */
#include "Pasteboard.h"

#include <QMimeData>

namespace
{

// Only these two types make offersText() true; text/uri-list is read for pastedText() but never
// counts as text.
const QString plainText = QStringLiteral("text/plain");
const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");

// Text put there as text only: QMimeData::hasText() and text() make one from a list of files too.
bool offersText(const QStringList &types)
{
    return types.contains(plainText) || types.contains(utf8Text);
}

} // namespace

Pasteboard::Pasteboard(QClipboard *clipboard, QObject *parent) : Pasteboard(clipboard, PasteboardSeams{}, parent) {}

Pasteboard::Pasteboard(QClipboard *clipboard, std::function<bool()> isOwn, QObject *parent)
    : Pasteboard(clipboard, PasteboardSeams{std::move(isOwn), {}, {}}, parent)
{
}

Pasteboard::Pasteboard(QClipboard *clipboard, PasteboardSeams seams, QObject *parent)
    : QObject(parent), m_clipboard(clipboard), m_seams(std::move(seams))
{
    connect(m_clipboard, &QClipboard::dataChanged, this, &Pasteboard::onDataChanged);
    connect(m_clipboard, &QClipboard::selectionChanged, this, &Pasteboard::onSelectionChanged);
}

void Pasteboard::onDataChanged()
{
    // Ownership is recorded before changed() is emitted, so its slots already see isOwn() for this
    // change.
    noteChange(QClipboard::Clipboard, ownsClipboard());
    Q_EMIT changed();
}

void Pasteboard::onSelectionChanged()
{
    noteChange(QClipboard::Selection, ownsSelection());
    Q_EMIT selectionChanged();
}

void Pasteboard::noteChange(QClipboard::Mode mode, bool isOwn)
{
    // The mode indexes the array directly: QClipboard::Clipboard is 0 and Selection is 1.
    Buffer &buffer = m_buffers[mode];
    ++buffer.changeCount;
    buffer.isOwn = isOwn;
    buffer.unanswered = false;
    // This program's own contents are read from itself; another owner's only when asked for.
    if (!isOwn)
        return;
    buffer.own = contents(mode);
    // ownChange moves only on owned changes: after an own copy at change 3 and another program's
    // at change 4, changeCount() is 4 and ownChangeCount() stays 3.
    buffer.ownChange = buffer.changeCount;
}

Pasteboard::Offer Pasteboard::offer(QClipboard::Mode mode) const
{
    const Buffer &buffer = m_buffers[mode];
    // unanswered is mutable so this const read can remember a failure; a buffer this program owns
    // is never marked.
    if (buffer.unanswered)
        return {};
    Offer offered = readOffer(mode);
    // What Qt gives of an owner that did not answer in time: no type, or no text for the text it named.
    buffer.unanswered =
        !buffer.isOwn && (offered.types.isEmpty() || (offersText(offered.types) && offered.text.isEmpty()));
    return buffer.unanswered ? Offer{} : offered;
}

Pasteboard::Offer Pasteboard::readOffer(QClipboard::Mode mode) const
{
    // With a selectionText seam the platform is not read at all, and text/plain is always named.
    if (mode == QClipboard::Selection && m_seams.selectionText)
        return {{plainText}, m_seams.selectionText()};
    const QMimeData *data = m_clipboard->mimeData(mode);
    if (!data)
        return {};
    // The types once: while the owner names none, Qt asks it again at every question about a type.
    Offer offered{data->formats(), {}};
    // An image or other non-text offer is never converted; a file list's text() gives the files'
    // addresses.
    if (offersText(offered.types) || offered.types.contains(QStringLiteral("text/uri-list")))
        offered.text = data->text();
    return offered;
}

Pasteboard::Contents Pasteboard::contents(QClipboard::Mode mode) const
{
    if (std::optional<QString> plain = text(mode))
        return {std::move(plain), {}, {}};
    const QMimeData *data = m_clipboard->mimeData(mode);
    if (!data || data->formats().isEmpty())
        return {};
    const QString type = data->formats().constFirst();
    return {std::nullopt, type, data->data(type)};
}

std::optional<QString> Pasteboard::ownText(QClipboard::Mode mode) const
{
    const std::optional<Contents> &own = m_buffers[mode].own;
    return own ? own->text : std::nullopt;
}

bool Pasteboard::servesOwnData() const
{
    const Buffer &clipboard = m_buffers[QClipboard::Clipboard];
    if (clipboard.isOwn || !clipboard.own || clipboard.own->text)
        return false;
    const QStringList types = offer(QClipboard::Clipboard).types;
    // Text on offer, or no offer of the own type, rules out a match before the possibly large
    // bytes are fetched.
    if (!types.contains(clipboard.own->type) || offersText(types))
        return false;
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    return data && data->data(clipboard.own->type) == clipboard.own->bytes;
}

std::optional<QString> Pasteboard::text(QClipboard::Mode mode) const
{
    const Offer offered = offer(mode);
    // A file list gives text to pastedText() but none here.
    return offersText(offered.types) ? std::optional(offered.text) : std::nullopt;
}

std::function<QString(QClipboard::Mode)> Pasteboard::pastedTextOf(const Pasteboard *pasteboard)
{
    if (!pasteboard)
        return {};
    return [pasteboard](QClipboard::Mode mode) { return pasteboard->pastedText(mode); };
}

QString Pasteboard::pastedText(QClipboard::Mode mode) const
{
    return offer(mode).text;
}

bool Pasteboard::ownsClipboard() const
{
    return m_seams.ownsClipboard ? m_seams.ownsClipboard() : m_clipboard->ownsClipboard();
}

bool Pasteboard::ownsSelection() const
{
    return m_seams.ownsSelection ? m_seams.ownsSelection() : m_clipboard->ownsSelection();
}

const QMimeData *Pasteboard::mimeData() const
{
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

void Pasteboard::write(QMimeData *data)
{
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
}
