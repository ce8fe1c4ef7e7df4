#include "PlainTextEditor.h"

#include <QMimeData>

bool PlainTextEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText() && !source->text().isEmpty();
}

void PlainTextEditor::insertFromMimeData(const QMimeData *source)
{
    if (canInsertFromMimeData(source))
        insertAcceptedMimeData(source);
}

void PlainTextEditor::insertAcceptedMimeData(const QMimeData *source)
{
    QPlainTextEdit::insertFromMimeData(source);
}
