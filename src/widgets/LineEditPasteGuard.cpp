#include "LineEditPasteGuard.h"

#include "LineEditMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

LineEditPasteGuard::LineEditPasteGuard(PastedText pastedText, QObject *parent)
    : QObject(parent), m_pastedText(std::move(pastedText))
{
    qApp->installEventFilter(this);
}

bool LineEditPasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the program passes here: the few it takes are told by their type first.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::ContextMenu)
        return false;
    auto *field = qobject_cast<QLineEdit *>(watched);
    // A disabled field still sees the mouse and the context menu here; Qt drops them after the filters.
    if (!field || field->metaObject() != &QLineEdit::staticMetaObject || field->isReadOnly() || !field->isEnabled())
        return false;
    if (event->type() == QEvent::ContextMenu && field->contextMenuPolicy() == Qt::DefaultContextMenu) {
        showMenu(field, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    const std::optional<QClipboard::Mode> mode = pasteOf(event);
    if (!mode)
        return false;
    if (*mode == QClipboard::Selection)
        field->deselect();
    insert(field, m_pastedText(*mode));
    return true;
}

void LineEditPasteGuard::showMenu(QLineEdit *field, const QPoint &position) const
{
    const bool canPaste = !m_pastedText(QClipboard::Clipboard).isEmpty();
    // The reading is taken along: the menu may outlive the guard.
    QMenu *menu = LineEditMenu::create(field, canPaste,
                                       {[field] { field->cut(); }, [field] { field->copy(); },
                                        [field, read = m_pastedText] { insert(field, read(QClipboard::Clipboard)); }});
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(position);
}

void LineEditPasteGuard::insert(QLineEdit *field, const QString &pasted)
{
    // The field may have been made read-only while its menu was open.
    if (!pasted.isEmpty() && !field->isReadOnly())
        field->insert(pasted);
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
