#include "Pasteboard.h"

#include <QClipboard>
#include <QMimeData>

namespace
{

// Text put there as text only: QMimeData::hasText() and text() make one from a list of files too.
bool offersText(const QMimeData *data)
{
    return data && (data->hasFormat(QStringLiteral("text/plain")) ||
                    data->hasFormat(QStringLiteral("text/plain;charset=utf-8")));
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
    const bool isOwn = ownsClipboard();
    // Another owner's contents are looked at only at the first change after this program's own.
    if (!isOwn && m_ownContents && mayHold(*m_ownContents)) {
        m_handedOnUnread = !m_ownContents->text;
        return;
    }
    m_handedOnUnread = false;
    // An empty text is nobody's: another owner's empty clipboard mirrors nothing.
    m_clipboardMirrorsSelection = !isOwn && m_ownSelection && !m_ownSelection->isEmpty() && text() == m_ownSelection;
    if (isOwn)
        m_ownContents = contents();
    else
        m_ownContents = m_clipboardMirrorsSelection ? std::optional(Contents{m_ownSelection, {}, {}}) : std::nullopt;
    ++m_changeCount;
    Q_EMIT changed();
}

void Pasteboard::onSelectionChanged()
{
    const bool isOwn = ownsSelection();
    const std::optional<QString> ownText = m_ownContents ? m_ownContents->text : std::nullopt;
    // Another owner's selection is read only when it may be this program's text.
    const QString text = isOwn || m_ownSelection || ownText ? selectionText() : QString();
    if (!isOwn && m_ownSelection && text == *m_ownSelection)
        return;
    m_selectionMirrorsClipboard = !isOwn && ownText && !ownText->isEmpty() && text == *ownText;
    m_ownSelection = isOwn || m_selectionMirrorsClipboard ? std::optional(text) : std::nullopt;
    Q_EMIT selectionChanged();
}

Pasteboard::Contents Pasteboard::contents() const
{
    if (std::optional<QString> plain = text())
        return {std::move(plain), {}, {}};
    const QMimeData *data = mimeData();
    if (!data || data->formats().isEmpty())
        return {};
    const QString type = data->formats().constFirst();
    return {std::nullopt, type, data->data(type)};
}

bool Pasteboard::mayHold(const Contents &contents) const
{
    if (contents.text)
        return text() == contents.text;
    const QMimeData *data = mimeData();
    return data && !contents.type.isEmpty() && data->hasFormat(contents.type) && !offersText(data);
}

bool Pasteboard::holdsChange(int changeCount) const
{
    if (changeCount != m_changeCount)
        return false;
    if (!m_handedOnUnread)
        return true;
    const QMimeData *data = mimeData();
    return data && data->data(m_ownContents->type) == m_ownContents->bytes;
}

bool Pasteboard::ownsClipboard() const
{
    return m_seams.ownsClipboard ? m_seams.ownsClipboard() : m_clipboard->ownsClipboard();
}

bool Pasteboard::ownsSelection() const
{
    return m_seams.ownsSelection ? m_seams.ownsSelection() : m_clipboard->ownsSelection();
}

QString Pasteboard::selectionText() const
{
    return m_seams.selectionText ? m_seams.selectionText() : m_clipboard->text(QClipboard::Selection);
}

std::optional<QString> Pasteboard::text() const
{
    const QMimeData *data = mimeData();
    if (!offersText(data))
        return std::nullopt;
    return data->text();
}

const QMimeData *Pasteboard::mimeData() const
{
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

void Pasteboard::write(QMimeData *data)
{
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
}
