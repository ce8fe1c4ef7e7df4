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
    // The text is kept for the answer: the clipboard's data may be gone by then.
    CrossPatientPasteAlert::insertAfterAsking(this, asksBeforePasting(source),
                                              [this, text] { PlainTextEditor::insertAcceptedText(nullptr, text); });
}

QString PasteCheckedTextEdit::offeredText(const QMimeData *source) const
{
    // The clipboard and the selection are read once per change, however many pastes and menus ask.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (m_manager && source && source == clipboard->mimeData(mode))
            return m_manager->pasteboard()->pastedText(mode);
    }
    return PlainTextEditor::offeredText(source);
}

bool PasteCheckedTextEdit::asksBeforePasting(const QMimeData *source) const
{
    if (!m_manager)
        return false;
    // Both buffers are asked for their data the way the editor's paste and middle click ask for them.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (source == clipboard->mimeData(QClipboard::Clipboard))
        return m_manager->clipboardHoldsAnotherPatientsCopy(m_patientID);
    return clipboard->supportsSelection() && source == clipboard->mimeData(QClipboard::Selection) &&
           m_manager->selectionHoldsAnotherPatientsText(m_patientID);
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
