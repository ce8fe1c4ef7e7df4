#include "LineEditMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>

#include <optional>

namespace
{

// An item as Qt titles it, in its translation. Qt also leaves the keys out while an enabled shortcut of the
// application takes them; no shortcut of this program takes an editing key.
QString titleOf(const char *text, std::optional<QKeySequence::StandardKey> keys = std::nullopt)
{
    QString title = QCoreApplication::translate("QLineEdit", text);
    if (keys && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        title += u'\t' + QKeySequence(*keys).toString(QKeySequence::NativeText);
    return title;
}

// An item and its icon from the theme, as Qt adds them; `icon` names it without its "edit-".
QAction *addItem(QMenu *menu, const QString &title, bool enabled, const char *icon)
{
    QAction *action = menu->addAction(title);
    action->setEnabled(enabled);
    if (const QIcon themed = QIcon::fromTheme(QLatin1String("edit-") + QLatin1String(icon)); !themed.isNull())
        action->setIcon(themed);
    return action;
}

bool allSelected(const QLineEdit *field)
{
    return !field->text().isEmpty() && field->selectionStart() == 0 &&
           field->selectionLength() == field->displayText().size();
}

} // namespace

QMenu *LineEditMenu::create(QLineEdit *field, bool canPaste, const ClipboardItems &clipboard)
{
    auto *menu = new QMenu(field);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool editable = !field->isReadOnly();
    const bool selected = field->hasSelectedText();
    const bool shown = field->echoMode() == QLineEdit::Normal;
    const auto connect = [field](QAction *action, auto slot) {
        QObject::connect(action, &QAction::triggered, field, slot);
    };
    if (editable) {
        connect(addItem(menu, titleOf("&Undo", QKeySequence::Undo), field->isUndoAvailable(), "undo"),
                &QLineEdit::undo);
        connect(addItem(menu, titleOf("&Redo", QKeySequence::Redo), field->isRedoAvailable(), "redo"),
                &QLineEdit::redo);
        menu->addSeparator();
        connect(addItem(menu, titleOf("Cu&t", QKeySequence::Cut), selected && shown, "cut"), clipboard.cut);
    }
    connect(addItem(menu, titleOf("&Copy", QKeySequence::Copy), selected && shown, "copy"), clipboard.copy);
    if (editable) {
        connect(addItem(menu, titleOf("&Paste", QKeySequence::Paste), canPaste, "paste"), clipboard.paste);
        // Enabled only with a selection, which it deletes.
        connect(addItem(menu, titleOf("Delete"), selected && !field->text().isEmpty(), "delete"), [field] {
            if (field->hasSelectedText())
                field->del();
        });
    }
    menu->addSeparator();
    connect(addItem(menu, titleOf("Select All", QKeySequence::SelectAll),
                    !field->text().isEmpty() && !allSelected(field), "select-all"),
            &QLineEdit::selectAll);
    return menu;
}
