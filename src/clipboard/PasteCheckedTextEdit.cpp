#include "PasteCheckedTextEdit.h"

#include "ClipboardManager.h"
#include "CrossPatientPasteAlert.h"
#include "PasteCheckedAccessible.h"
#include "Pasteboard.h"

#include <QTextCursor>

#include <algorithm>

// Read as it is now; an owner that failed to answer at this change is not asked again.
PasteCheckedTextEdit::PasteCheckedTextEdit(ClipboardManager *manager, const QString &patientID, QWidget *parent)
    : PlainTextEditor(Pasteboard::pastedTextOf(manager ? manager->pasteboard() : nullptr), parent), m_manager(manager),
      m_patientID(patientID)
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
