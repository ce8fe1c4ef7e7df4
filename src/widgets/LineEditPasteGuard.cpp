#include "LineEditPasteGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

LineEditPasteGuard::LineEditPasteGuard(PastedText pastedText, QObject *parent)
    : QObject(parent), m_pastedText(std::move(pastedText))
{
    qApp->installEventFilter(this);
}

bool LineEditPasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || field->metaObject() != &QLineEdit::staticMetaObject || field->isReadOnly())
        return false;
    const std::optional<QClipboard::Mode> mode = pasteOf(event);
    if (!mode)
        return false;
    if (*mode == QClipboard::Selection)
        field->deselect();
    const QString pasted = m_pastedText(*mode);
    if (!pasted.isEmpty())
        field->insert(pasted);
    return true;
}

std::optional<QClipboard::Mode> LineEditPasteGuard::pasteOf(const QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<const QKeyEvent *>(event)->matches(QKeySequence::Paste))
        return QClipboard::Clipboard;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<const QMouseEvent *>(event)->button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection())
        return QClipboard::Selection;
    return std::nullopt;
}
