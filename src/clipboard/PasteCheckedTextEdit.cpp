#include "PasteCheckedTextEdit.h"

#include "ClipboardManager.h"
#include "CrossPatientPasteAlert.h"
#include "PasteCheckedAccessible.h"
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

PasteCheckedTextEdit::PasteCheckedTextEdit(ClipboardManager *manager, const QString &patientID, QWidget *parent)
    : PlainTextEditor(parent), m_manager(manager), m_patientID(patientID)
{
    PasteCheckedAccessible::install();
}

void PasteCheckedTextEdit::insertAcceptedText(const QMimeData *source, const QString &text)
{
    const std::optional<QClipboard::Mode> mode = bufferOf(source);
    const bool asks = m_manager && mode && m_manager->isAnotherPatientsPaste(*mode, text, m_patientID);
    // The text is kept for the answer: the clipboard's data may be gone by then.
    CrossPatientPasteAlert::insertAfterAsking(this, asks,
                                              [this, text] { PlainTextEditor::insertAcceptedText(nullptr, text); });
}

QString PasteCheckedTextEdit::offeredText(const QMimeData *source) const
{
    // Read as it is now; an owner that failed to answer at this change is not asked again.
    if (const std::optional<QClipboard::Mode> mode = bufferOf(source); m_manager && mode)
        return m_manager->pasteboard()->pastedText(*mode);
    return PlainTextEditor::offeredText(source);
}

std::optional<QClipboard::Mode> PasteCheckedTextEdit::bufferOf(const QMimeData *source) const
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

void PasteCheckedTextEdit::insertAccessibly(int position, const QString &text)
{
    if (isReadOnly())
        return;
    const bool asks = m_manager && m_manager->isAnotherPatientsCopy(text, m_patientID);
    CrossPatientPasteAlert::insertAfterAsking(this, asks, [this, position, text] {
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
        cursor.insertText(text);
        setTextCursor(cursor);
    });
}
