#include "PlainTextEditor.h"

#include <QGuiApplication>
#include <QMimeData>

bool PlainTextEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return !offeredText(source).isEmpty();
}

// The text is read once: another program's may be large, and a paste does not ask canInsertFromMimeData() first.
void PlainTextEditor::insertFromMimeData(const QMimeData *source)
{
    const QString text = offeredText(source);
    if (!text.isEmpty())
        insertAcceptedText(source, text);
}

QString PlainTextEditor::offeredText(const QMimeData *source) const
{
    if (m_pastedText) {
        if (const std::optional<QClipboard::Mode> mode = bufferOf(source))
            return m_pastedText(*mode);
    }
    return source && source->hasText() ? source->text() : QString();
}

void PlainTextEditor::insertAcceptedText(const QMimeData *, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QPlainTextEdit::insertFromMimeData(&data);
}

std::optional<QClipboard::Mode> PlainTextEditor::bufferOf(const QMimeData *source)
{
    // Both buffers are asked for their data the way the editor's paste and middle click ask for them.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!source)
        return std::nullopt;
    if (source == clipboard->mimeData(QClipboard::Clipboard))
        return QClipboard::Clipboard;
    if (clipboard->supportsSelection() && source == clipboard->mimeData(QClipboard::Selection))
        return QClipboard::Selection;
    return std::nullopt;
}
