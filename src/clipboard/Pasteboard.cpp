#include "Pasteboard.h"

#include <QMimeData>

namespace
{

const QString plainText = QStringLiteral("text/plain");
const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");

// Text put there as text only: QMimeData::hasText() and text() make one from a list of files too.
bool offersText(const QStringList &types)
{
    return types.contains(plainText) || types.contains(utf8Text);
}

QClipboard::Mode otherThan(QClipboard::Mode mode)
{
    return mode == QClipboard::Clipboard ? QClipboard::Selection : QClipboard::Clipboard;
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
    Buffer &buffer = m_buffers[mode];
    ++buffer.changeCount;
    buffer.changedAt = ++m_changes;
    buffer.isOwn = isOwn;
    buffer.offer.reset();
    buffer.servesOwn.reset();
    // This program's own contents are read from itself; another owner's only when asked for.
    if (!isOwn)
        return;
    buffer.own = contents(mode);
    buffer.ownChange = buffer.changeCount;
    buffer.ownAt = buffer.changedAt;
}

const Pasteboard::Offer &Pasteboard::offer(QClipboard::Mode mode) const
{
    const Buffer &buffer = m_buffers[mode];
    if (!buffer.offer)
        buffer.offer = readOffer(mode);
    return *buffer.offer;
}

Pasteboard::Offer Pasteboard::readOffer(QClipboard::Mode mode) const
{
    if (mode == QClipboard::Selection && m_seams.selectionText)
        return {{plainText}, m_seams.selectionText()};
    const QMimeData *data = m_clipboard->mimeData(mode);
    if (!data)
        return {};
    // The types once: while the owner names none, Qt asks it again at every question about a type.
    Offer offered{data->formats(), {}};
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

std::optional<QClipboard::Mode> Pasteboard::ownHeld(QClipboard::Mode mode) const
{
    const Buffer &buffer = m_buffers[mode];
    if (buffer.isOwn)
        return mode;
    if (!buffer.servesOwn)
        buffer.servesOwn = servesOwn(mode);
    // The same text in both: what this program put in either last.
    if (mirrorsOther(mode) && !(*buffer.servesOwn && buffer.ownAt > m_buffers[otherThan(mode)].ownAt))
        return otherThan(mode);
    return *buffer.servesOwn ? std::optional(mode) : std::nullopt;
}

bool Pasteboard::servesOwn(QClipboard::Mode mode) const
{
    if (!m_buffers[mode].own)
        return false;
    const Contents &own = *m_buffers[mode].own;
    if (own.text)
        return text(mode) == own.text;
    const QStringList &types = offer(mode).types;
    if (!types.contains(own.type) || offersText(types))
        return false;
    const QMimeData *data = m_clipboard->mimeData(mode);
    return data && data->data(own.type) == own.bytes;
}

bool Pasteboard::mirrorsOther(QClipboard::Mode mode) const
{
    const Buffer &buffer = m_buffers[mode];
    const Buffer &other = m_buffers[otherThan(mode)];
    // An empty text is nobody's.
    return other.own && other.own->text && !other.own->text->isEmpty() && buffer.changedAt > other.ownAt &&
           text(mode) == other.own->text;
}

bool Pasteboard::holdsChange(int changeCount) const
{
    const Buffer &clipboard = m_buffers[QClipboard::Clipboard];
    return changeCount == clipboard.changeCount ||
           (changeCount == clipboard.ownChange && ownHeld(QClipboard::Clipboard) == QClipboard::Clipboard);
}

std::optional<QString> Pasteboard::text(QClipboard::Mode mode) const
{
    const Offer &offered = offer(mode);
    return offersText(offered.types) ? std::optional(offered.text) : std::nullopt;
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
