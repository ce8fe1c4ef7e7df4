#include "PlainTextEditor.h"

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
    return source && source->hasText() ? source->text() : QString();
}

void PlainTextEditor::insertAcceptedText(const QMimeData *, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QPlainTextEdit::insertFromMimeData(&data);
}
