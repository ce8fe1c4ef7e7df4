/*
 * Compares the menu LineEditMenu::create builds with the one QLineEdit::createStandardContextMenu
 * builds, item by item and by object name. It runs over eight field states, each with a clipboard
 * that holds a text and with one that is empty. Qt's menu reads the clipboard set at the start of
 * each case, while ours is told only whether it holds something.
 */
#include "widgets/LineEditMenu.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

namespace
{

// Turns each action into one string of its text, icon name, enabled flag and separator flag joined
// by '|', so a mismatch shows which item differs.
QStringList itemsOf(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(QStringList{action->text(), action->icon().name(), QString::number(action->isEnabled()),
                                 QString::number(action->isSeparator())}
                         .join(u'|'));
    return items;
}

} // namespace

// The menu is the one Qt gives the line edit, whatever state it is in; only its Paste is enabled from the caller's
// word instead of a read of the clipboard.
class LineEditMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The program's; with it, the items' icons are found where the theme is installed.
    void initTestCase() { SymbolIcons::installFallbackTheme(); }

    void menu_isQtsOwn_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("clipboard");
        for (const char *state : {"empty", "no selection", "part selected", "all selected", "after an insert",
                                  "after its undo", "read-only, part selected", "password, all selected"}) {
            QTest::newRow(state) << state << "Dana";
            // Each state gets a second row with an empty clipboard, 16 rows in all.
            QTest::newRow(QByteArray(state) + ", nothing to paste") << state << "";
        }
    }

    void menu_isQtsOwn()
    {
        QFETCH(QString, state);
        QFETCH(QString, clipboard);
        QGuiApplication::clipboard()->setText(clipboard);
        QLineEdit field(state == QLatin1String("empty") ? QString() : QStringLiteral("Leo Smith"));
        field.setReadOnly(state.startsWith(QLatin1String("read-only")));
        if (state.startsWith(QLatin1String("password")))
            field.setEchoMode(QLineEdit::Password);
        // Both "after" states insert, so the undo case differs from the insert case only in what
        // Undo and Redo allow.
        if (state.startsWith(QLatin1String("after")))
            field.insert(QStringLiteral(", 1965"));
        if (state == QLatin1String("after its undo"))
            field.undo();
        // Selects the first three characters, "Leo" of "Leo Smith".
        if (state.contains(QLatin1String("part selected")))
            field.setSelection(0, 3);
        if (state.contains(QLatin1String("all selected")))
            field.selectAll();

        // The caller owns the menu Qt creates, so unique_ptr deletes it at the end of the case.
        const std::unique_ptr<QMenu> qts(field.createStandardContextMenu());
        const std::unique_ptr<QMenu> ours(LineEditMenu::create(&field, !clipboard.isEmpty(), {}));
        QCOMPARE(itemsOf(ours.get()), itemsOf(qts.get()));
        QCOMPARE(ours->objectName(), qts->objectName());
    }
};

QTEST_MAIN(LineEditMenuTest)
#include "LineEditMenuTest.moc"
