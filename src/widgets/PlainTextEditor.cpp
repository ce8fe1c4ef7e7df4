#include "PlainTextEditor.h"

#include <QMimeData>

bool PlainTextEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText() && !source->text().isEmpty();
}

// The text is read once: another program's may be large, and a paste does not ask canInsertFromMimeData() first.
void PlainTextEditor::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    if (!text.isEmpty())
        insertAcceptedText(source, text);
}

void PlainTextEditor::insertAcceptedText(const QMimeData *, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QPlainTextEdit::insertFromMimeData(&data);
}
