/*
 * Tests one suggested-entry row on its own. open builds a parentless row, shows it, and only then
 * attaches a spy to its updated signal, so building and showing are never counted. Some tests call
 * echoUpdates to feed each update back through setMedbit, as an owner would. Other tests leave it
 * off to see what the row does with changes it receives from outside. Edits come from mouse
 * clicks, from typing into the editor that a click opens, and from the accessibility interfaces a
 * screen reader uses.
 */
#include "import/PreviewMedbitRow.h"
#include "import/ReviewTextField.h"

#include "ScreenTestKit.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QToolButton>

using ScreenTestKit::child;

namespace
{

// The base entry has an approximate date, no translation and both flags off. starTwice and the
// flag tests compare against it to prove that two toggles return the row to where it started.
PreviewMedbit entry(std::optional<QString> translated = std::nullopt)
{
    return {.id = QStringLiteral("m1"),
            .entryText = QStringLiteral("Asthma"),
            .translated = translated,
            .language = QStringLiteral("en"),
            .date = 1700000000,
            .isApproxDate = true,
            .isLocked = false,
            .isStarred = false,
            .tags = {QStringLiteral("hx")}};
}

} // namespace

// One suggested entry row on its own: what it reports for each edit and how it follows the entry it is given.
class PreviewMedbitRowTest : public QObject
{
    Q_OBJECT

private:
    // The row is owned here and freed in cleanup, so each test starts with a fresh row.
    std::unique_ptr<PreviewMedbitRow> m_row;
    std::unique_ptr<QSignalSpy> m_updates;

    void open(const PreviewMedbit &medbit)
    {
        // The row has no parent, so it shows as its own top-level window at a fixed size.
        m_row = std::make_unique<PreviewMedbitRow>(medbit, nullptr);
        m_row->resize(520, 120);
        m_row->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_row.get()));
        // The spy is attached after the window is exposed, so the counts below cover only what
        // each test does.
        m_updates = std::make_unique<QSignalSpy>(m_row.get(), &PreviewMedbitRow::updated);
    }

    // The review fields are found by object name, which the row's code must keep stable.
    ReviewTextField *editor(const char *name) const { return child<ReviewTextField>(m_row.get(), name); }
    // Clicks into the field, as a person does, and presses `key` in its editor.
    QPlainTextEdit *clickInto(const char *name, QKeyCombination key)
    {
        // A click is needed first: the field opens its editor only then, so editor() is read after
        // the click.
        QTest::mouseClick(editor(name), Qt::LeftButton);
        QPlainTextEdit *open = editor(name)->editor();
        QTest::keyClick(open, key.key(), key.keyboardModifiers());
        return open;
    }
    // Takes the first argument of the most recent updated emission as a PreviewMedbit. It needs at
    // least one recorded emission.
    PreviewMedbit lastUpdate() const { return m_updates->last().first().value<PreviewMedbit>(); }

    // The owner takes every update back, as the import manager does.
    void echoUpdates() { connect(m_row.get(), &PreviewMedbitRow::updated, m_row.get(), &PreviewMedbitRow::setMedbit); }

private Q_SLOTS:
    // The spy is released before the row it watches.
    void cleanup()
    {
        m_updates.reset();
        m_row.reset();
    }

    void shows_oneEditorWithTheTextAndTheApproximateDate()
    {
        open(entry());
        QCOMPARE(editor("entryTextEditor")->toPlainText(), QStringLiteral("Asthma"));
        QVERIFY(!editor("translationEditor")->isVisible());
        // An approximate date is shown with a leading '~'.
        QVERIFY(child<QLabel>(m_row.get(), "entryDate")->text().startsWith(QLatin1Char('~')));
        // Showing a row reports nothing.
        QCOMPARE(m_updates->size(), 0);
    }

    void typingThenLocking_reportsTheTypedTextWithTheFlag()
    {
        open(entry());
        echoUpdates();
        // Ctrl+End moves the cursor to the end without changing the text, so only the typed
        // characters report.
        QTest::keyClicks(clickInto("entryTextEditor", Qt::ControlModifier | Qt::Key_End),
                         QStringLiteral(" since 2019"));
        // " since 2019" is 11 characters, and each keystroke reports once, which gives 11 updates.
        QCOMPARE(m_updates->size(), 11);
        QTest::mouseClick(child<QToolButton>(m_row.get(), "lockButton"), Qt::LeftButton);
        // With echoUpdates on, the lock click reports the typed text along with the flag, not the
        // text the row was built with.
        QCOMPARE(lastUpdate().entryText, QStringLiteral("Asthma since 2019"));
        QVERIFY(lastUpdate().isLocked);
    }

    void starTwice_reportsTwoUpdates_andEndsAsItWas()
    {
        open(entry());
        echoUpdates();
        QToolButton *star = child<QToolButton>(m_row.get(), "starButton");
        QCOMPARE(star->accessibleName(), QStringLiteral("Star"));
        QTest::mouseClick(star, Qt::LeftButton);
        QVERIFY(lastUpdate().isStarred);
        QTest::mouseClick(star, Qt::LeftButton);
        // Each toggle reports once, so two clicks give exactly 2.
        QCOMPARE(m_updates->size(), 2);
        QCOMPARE(lastUpdate(), entry());
    }

    void flagButton_pressedByScreenReader_togglesAndReportsTheState_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        // Each flag button's accessible description names its state, and the row must change the
        // description when the flag toggles.
        QTest::newRow("star") << "starButton"
                              << "Inactive"
                              << "Active";
        QTest::newRow("lock") << "lockButton"
                              << "Not private"
                              << "Private";
    }

    void flagButton_pressedByScreenReader_togglesAndReportsTheState()
    {
        QFETCH(QString, button);
        QFETCH(QString, off);
        QFETCH(QString, on);
        open(entry());
        echoUpdates();
        QAccessibleInterface *flag =
            QAccessible::queryAccessibleInterface(child<QToolButton>(m_row.get(), qPrintable(button)));
        QCOMPARE(flag->text(QAccessible::Description), off);
        // The press action goes through the accessibility interface, not a mouse click, and it
        // must still report exactly one update.
        flag->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_updates->size(), 1);
        const bool set = button == QLatin1String("starButton") ? lastUpdate().isStarred : lastUpdate().isLocked;
        QVERIFY(set);
        QCOMPARE(flag->text(QAccessible::Description), on);
        flag->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // A second press clears the flag, and the reported entry equals the original again.
        QCOMPARE(lastUpdate(), entry());
        QCOMPARE(flag->text(QAccessible::Description), off);
    }

    void translationFromOutside_showsAndHidesTheField_withoutReportingIt()
    {
        open(entry());
        // Without echoUpdates, this setMedbit stands for a change from the owner, and it must not
        // report back.
        m_row->setMedbit(entry(QStringLiteral("Asthme")));
        QVERIFY(editor("translationEditor")->isVisible());
        QCOMPARE(editor("translationEditor")->toPlainText(), QStringLiteral("Asthme"));
        // The entry text is drawn in a smaller font than the translation whenever a translation is
        // shown.
        QVERIFY(QFontInfo(editor("entryTextEditor")->font()).pixelSize() <
                QFontInfo(editor("translationEditor")->font()).pixelSize());
        m_row->setMedbit(entry());
        QVERIFY(!editor("translationEditor")->isVisible());
        // Removing the translation from outside also empties the hidden field, so no stale text
        // remains.
        QCOMPARE(editor("translationEditor")->toPlainText(), QString());
        QCOMPARE(m_updates->size(), 0);
    }

    void clearingTheTranslationByHand_keepsAnEmptyTranslation()
    {
        open(entry(QStringLiteral("Asthme")));
        echoUpdates();
        // Ctrl+A then Backspace empties the translation by hand.
        QTest::keyClick(clickInto("translationEditor", Qt::ControlModifier | Qt::Key_A), Qt::Key_Backspace);
        // A cleared translation stays as a present but empty string, which is distinct from having
        // no translation. The field therefore stays visible.
        QCOMPARE(lastUpdate().translated, std::optional<QString>(QString()));
        QVERIFY(editor("translationEditor")->isVisible());
    }

    void screenReader_readsEachText_withoutFocusingTheRow_data()
    {
        QTest::addColumn<std::optional<QString>>("translated");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("entry") << std::optional<QString>() << "entryTextEditor"
                               << "Entry"
                               << "Asthma";
        QTest::newRow("translation") << std::optional<QString>(QStringLiteral("Asthme")) << "translationEditor"
                                     << "Translation"
                                     << "Asthme";
    }

    void screenReader_readsEachText_withoutFocusingTheRow()
    {
        QFETCH(std::optional<QString>, translated);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, text);
        open(entry(translated));
        // Focus is placed on another control first, so the test can prove that reading the field
        // does not move focus.
        QWidget *elsewhere = child<QToolButton>(m_row.get(), "deleteButton");
        elsewhere->setFocus();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(editor(qPrintable(field)));
        QCOMPARE(read->role(), QAccessible::EditableText);
        QCOMPARE(read->text(QAccessible::Name), name);
        QCOMPARE(read->text(QAccessible::Value), text);
        QVERIFY(read->state().editable);
        QAccessibleTextInterface *reader = read->textInterface();
        QVERIFY(reader);
        // The text interface must return the whole text when read from 0 to its character count.
        QCOMPARE(reader->text(0, reader->characterCount()), text);
        // The text is served without opening an editor: editor() stays null.
        QVERIFY(!editor(qPrintable(field))->editor());
        QCOMPARE(QApplication::focusWidget(), elsewhere);
    }

    void screenReaderEdit_isReportedLikeTyping()
    {
        open(entry());
        echoUpdates();
        child<QToolButton>(m_row.get(), "starButton")->setFocus();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(editor("entryTextEditor"));
        // Position 6 is just after "Asthma", so inserting ", mild" gives "Asthma, mild".
        read->editableTextInterface()->insertText(6, QStringLiteral(", mild"));
        QCOMPARE(lastUpdate().entryText, QStringLiteral("Asthma, mild"));
        // Replacing characters 0 to 6 swaps "Asthma" for "Cough", which gives "Cough, mild".
        read->editableTextInterface()->replaceText(0, 6, QStringLiteral("Cough"));
        QCOMPARE(lastUpdate().entryText, QStringLiteral("Cough, mild"));
        QCOMPARE(editor("entryTextEditor")->toPlainText(), QStringLiteral("Cough, mild"));
        // Each accessibility edit reports once, as a keystroke does, and none of them opens the
        // editor.
        QCOMPARE(m_updates->size(), 2);
        QVERIFY(!editor("entryTextEditor")->editor());
    }

    void delete_asksTheOwner_withoutUpdating()
    {
        open(entry());
        // Delete is only a request to the owner: the row emits deleteRequested and does not change
        // or report the entry itself.
        QSignalSpy deletes(m_row.get(), &PreviewMedbitRow::deleteRequested);
        QToolButton *button = child<QToolButton>(m_row.get(), "deleteButton");
        QCOMPARE(button->accessibleName(), QStringLiteral("Delete Entry"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(m_updates->size(), 0);
    }
};

QTEST_MAIN(PreviewMedbitRowTest)
#include "PreviewMedbitRowTest.moc"
