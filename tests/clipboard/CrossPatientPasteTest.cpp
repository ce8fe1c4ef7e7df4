/*
 * Checks that pasting text copied under one patient into a field kept for a different patient
 * opens a CrossPatientPasteAlert and holds the text back until the user answers. It also checks
 * that fields with no patient check paste straight in. The data functions build rows from a field
 * kind, a paste route, whether the current patient switches to Dana, the alert button to press and
 * the text expected afterwards. init starts a ClipboardManager on Leo with Leo's note on the
 * clipboard, recorded as a Copy. Each test then switches patient if the row asks, opens the field
 * through openField, pastes by the row's route and answers the alert. cleanup destroys the window
 * before the managers its fields were built with.
 */
#include "ClipboardTestSettings.h"

#include "clipboard/ApplicationActivity.h"
#include "clipboard/ClipboardManager.h"
#include "clipboard/ClipboardTrackingTextField.h"
#include "clipboard/CrossPatientPasteAlert.h"
#include "clipboard/PasteCheckedTextEdit.h"
#include "clipboard/Pasteboard.h"
#include "widgets/LineEditPasteGuard.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace
{

// Patient IDs; leosNote is the clipboard text that init records as copied under Leo.
const QString leo = QStringLiteral("leo"), dana = QStringLiteral("dana");
const QString leosNote = QStringLiteral("Leo: penicillin allergy");

// An entry text is kept for the current patient, or for the one its form was opened for.
enum class Field { Ask, Entry, LeosEntry, DanasEntry, Search };
// Five routes by which text can reach a field; only CtrlV, ShiftInsert and Menu paste the
// clipboard itself.
enum class Paste { CtrlV, ShiftInsert, Menu, MiddleClick, ScreenReader };

// Opens the context menu as a keyboard request would and triggers the action labelled Paste.
void openMenuAndPaste(QWidget *field)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
        // The shortcut after the tab and the mnemonic ampersand are stripped before comparing, so
        // "&Paste\tCtrl+V" becomes "Paste".
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == QLatin1String("Paste")) {
            action->trigger();
            menu->close();
            return;
        }
    }
    // Reached only when no popup menu opened or it had no Paste action.
    QFAIL("no Paste in the context menu");
}

// What AT-SPI's EditableText.PasteText does: the clipboard's text inserted through the accessible interface.
void pasteAsAScreenReaderDoes(QWidget *field)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QVERIFY(editable);
    // Inserts the clipboard text, not the selection buffer, at the field's current cursor,
    // bypassing key and menu handling.
    editable->insertText(accessible->textInterface()->cursorPosition(), QGuiApplication::clipboard()->text());
}

// A middle click pastes the selection buffer where it lands; a text edit takes it in its viewport.
void middleClick(QWidget *field)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(field);
    // A QPlainTextEdit takes mouse input in its viewport, so the click goes there; a line edit
    // takes it directly.
    QTest::mouseClick(edit ? edit->viewport() : field, Qt::MiddleButton, {}, QPoint(4, 4));
}

void paste(QWidget *field, Paste door)
{
    switch (door) {
    case Paste::CtrlV:
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    case Paste::ShiftInsert:
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Paste::Menu:
        openMenuAndPaste(field);
        break;
    case Paste::MiddleClick:
        middleClick(field);
        break;
    case Paste::ScreenReader:
        pasteAsAScreenReaderDoes(field);
        break;
    }
}

// Any field that is not a QPlainTextEdit is taken to be a QLineEdit.
QString textOf(QWidget *field)
{
    if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
        return edit->toPlainText();
    return qobject_cast<QLineEdit *>(field)->text();
}

} // namespace

// A paste into a field that is saved or sent for the current patient asks first when the clipboard still
// holds what was copied under another patient; the search field, which keeps nothing, never asks.
class CrossPatientPasteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each row, so every row starts on Leo with Leo's note on the clipboard.
    void init()
    {
        ClipboardTestSettings::clear();
        m_manager = std::make_unique<ClipboardManager>(leo, ClipboardSeams{&m_pasteboard, &m_activity, {}});
        QGuiApplication::clipboard()->setText(leosNote);
        // The Copy record is what lets the manager know the clipboard text came from Leo; it must
        // follow setText so both hold the same text.
        m_manager->record(ClipboardActionType::Copy, leosNote, QStringLiteral("Ask"));
        // Selecting text under Leo puts it in the selection buffer, where the platform has one.
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(leosNote, QClipboard::Selection);
    }

    // The fields in m_window hold a pointer to a manager, so the window is destroyed first; the
    // second manager, built from the first's histories, goes before the first.
    void cleanup()
    {
        m_window.reset();
        m_otherWindow.reset();
        m_manager.reset();
    }

    // Builds 39 rows: for each of the two checked fields, 10 Cancel/Allow rows, 1 Escape row and 5
    // same-patient rows, then 5 search rows and 2 bound-entry rows.
    void paste_asksBeforeAnotherPatientsTextGoesIn_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<Paste>("door");
        QTest::addColumn<bool>("switchToDana");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("pasted");
        const QList<std::pair<const char *, Field>> fields{{"Ask field", Field::Ask}, {"entry text", Field::Entry}};
        const QList<std::pair<const char *, Paste>> pastes{{"Ctrl+V", Paste::CtrlV},
                                                           {"Shift+Insert", Paste::ShiftInsert},
                                                           {"menu Paste", Paste::Menu},
                                                           {"middle click", Paste::MiddleClick},
                                                           {"screen reader's paste", Paste::ScreenReader}};
        for (const auto &[fieldName, field] : fields) {
            for (const auto &[pasteName, paste] : pastes) {
                const QByteArray row = QByteArray(fieldName) + ", " + pasteName;
                // With Cancel the field stays empty; with Allow it receives leosNote.
                QTest::newRow(row + ", Cancel") << field << paste << true << "cancelPaste" << false;
                QTest::newRow(row + ", Allow") << field << paste << true << "allowPaste" << true;
            }
            // Escape is tried only with Ctrl+V and must dismiss the alert without pasting.
            QTest::newRow(QByteArray(fieldName) + ", Escape") << field << Paste::CtrlV << true << "Escape" << false;
            for (const auto &[pasteName, paste] : pastes) {
                // Without the switch the copy and the field share a patient, so an empty answer
                // means no alert is expected and the text goes in.
                QTest::newRow(QByteArray(fieldName) + ", " + pasteName + ", same patient")
                    << field << paste << false << QString() << true;
            }
        }
        // The search field still pastes after the switch to Dana, with no alert.
        for (const auto &[pasteName, paste] : pastes)
            QTest::newRow(QByteArray("search field, ") + pasteName)
                << Field::Search << paste << true << QString() << true;
        // This entry is bound to Leo, so Leo's text fits it even though Dana is now current.
        QTest::newRow("Leo's entry text, after the switch to Dana")
            << Field::LeosEntry << Paste::CtrlV << true << QString() << true;
        // This entry is bound to Dana while Leo stays current, so Leo's copy asks without any
        // switch.
        QTest::newRow("Dana's entry text, while Leo is open")
            << Field::DanasEntry << Paste::CtrlV << false << "allowPaste" << true;
    }

    void paste_asksBeforeAnotherPatientsTextGoesIn()
    {
        QFETCH(Field, field);
        QFETCH(Paste, door);
        QFETCH(bool, switchToDana);
        QFETCH(QString, answer);
        QFETCH(bool, pasted);
        // Without a selection buffer init put nothing there, so a middle click would have nothing
        // to paste.
        if (door == Paste::MiddleClick && !QGuiApplication::clipboard()->supportsSelection())
            QSKIP("This platform has no selection buffer, so a middle click pastes nothing.");
        if (switchToDana)
            m_manager->switchPatient(dana);
        // The patient switch may finish loading later; the field is opened only once it has.
        QTRY_VERIFY(!m_manager->isLoading());
        QWidget *input = openField(field);

        paste(input, door);
        QPointer<CrossPatientPasteAlert> alert = input->findChild<CrossPatientPasteAlert *>();
        // An alert must be showing exactly when the row names a button to press.
        QCOMPARE(alert && alert->isVisible(), !answer.isEmpty());
        if (alert) {
            // While the alert is open the text is held back.
            QCOMPARE(textOf(input), QString());
            if (answer == QLatin1String("Escape"))
                QTest::keyClick(alert, Qt::Key_Escape);
            else
                QTest::mouseClick(alert->findChild<QPushButton *>(answer), Qt::LeftButton);
            // The QPointer clears itself when the alert is deleted, so this waits for the alert to
            // go away.
            QTRY_VERIFY(!alert);
        }

        QCOMPARE(textOf(input), pasted ? leosNote : QString());
        // The Ask and search fields record a paste of the clipboard as before; the entry text records nothing.
        const bool clipboardPaste = door == Paste::CtrlV || door == Paste::ShiftInsert || door == Paste::Menu;
        // Example: Ask field, menu Paste, Allow counts as recorded; entry text with Ctrl+V, or Ask
        // with a middle click or the screen reader's paste, does not.
        const bool recorded = pasted && clipboardPaste && (field == Field::Ask || field == Field::Search);
        QList<ClipboardActionType> actions;
        for (const ClipboardItem &item : m_manager->items())
            actions << item.action;
        QCOMPARE(actions.count(ClipboardActionType::Paste), recorded ? 1 : 0);
        // The recorded paste is the first item and carries the current patient, which is Dana
        // after the switch.
        if (recorded)
            QCOMPARE(m_manager->items().first().patientID, m_manager->patientID());
    }

    // The screen reader's own paste, sent over AT-SPI from another process.
    void screenReaderPaste_overAtspi_asksFirst_data()
    {
        QTest::addColumn<Field>("field");
        QTest::newRow("Ask field") << Field::Ask;
        QTest::newRow("entry text") << Field::Entry;
    }
    void screenReaderPaste_overAtspi_asksFirst()
    {
        QFETCH(Field, field);
        // The variable holds the path of a client script; without it the test cannot reach the
        // AT-SPI bus.
        const QString client = qEnvironmentVariable("VANTORELLE_ATSPI_PASTE_CLIENT");
        if (client.isEmpty())
            QSKIP("Needs an X display with the AT-SPI bus; CrossPatientPasteX11Test runs it.");
        m_manager->switchPatient(dana);
        QWidget *input = openField(field);
        QProcess paster;
        paster.start(QStringLiteral("/usr/bin/python3"),
                     {client, QString::number(QCoreApplication::applicationPid()), input->accessibleName()});
        // Allows the external client up to 20 seconds; on a nonzero exit its stderr becomes the
        // failure message.
        QTRY_VERIFY_WITH_TIMEOUT(paster.state() == QProcess::NotRunning, 20000);
        QVERIFY2(paster.exitCode() == 0, paster.readAllStandardError().constData());
        QPointer<CrossPatientPasteAlert> alert = input->findChild<CrossPatientPasteAlert *>();
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(textOf(input), QString());
        QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("allowPaste")), Qt::LeftButton);
        // After Allow, the paste delivered over AT-SPI arrives in the field.
        QTRY_COMPARE(textOf(input), leosNote);
    }

    // A second window of the program, opened on Leo too, follows the switch to Dana: a paste there asks for the
    // copy (and the selection) made in the first window, whichever poll ran since.
    void paste_inAnotherWindow_asksForWhatTheFirstCopied_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<Paste>("door");
        const QList<std::pair<const char *, Paste>> pastes{{"Ctrl+V", Paste::CtrlV},
                                                           {"middle click", Paste::MiddleClick},
                                                           {"screen reader's paste", Paste::ScreenReader}};
        for (const auto &[pasteName, paste] : pastes) {
            QTest::newRow(QByteArray("Ask field, ") + pasteName) << Field::Ask << paste;
            QTest::newRow(QByteArray("entry text, ") + pasteName) << Field::Entry << paste;
        }
    }

    void paste_inAnotherWindow_asksForWhatTheFirstCopied()
    {
        QFETCH(Field, field);
        QFETCH(Paste, door);
        if (door == Paste::MiddleClick && !QGuiApplication::clipboard()->supportsSelection())
            QSKIP("This platform has no selection buffer, so a middle click pastes nothing.");
        // The second manager shares the first's histories and also starts on Leo, so it sees the
        // Copy that init recorded.
        m_otherWindow = std::make_unique<ClipboardManager>(m_manager->histories(), leo);
        m_manager->switchPatient(dana);
        m_otherWindow->switchPatient(dana);
        QTRY_VERIFY(!m_otherWindow->isLoading());
        // The second window polls the pasteboard itself before the paste, and the alert must still
        // appear afterwards.
        m_otherWindow->pollPasteboard();
        QWidget *input = openField(field, m_otherWindow.get());

        paste(input, door);
        QPointer<CrossPatientPasteAlert> alert = input->findChild<CrossPatientPasteAlert *>();
        QVERIFY(alert && alert->isVisible());
        QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("cancelPaste")), Qt::LeftButton);
        QTRY_VERIFY(!alert);
        QCOMPARE(textOf(input), QString());
        // A cancelled paste leaves no item in the second window's history either.
        QVERIFY(m_otherWindow->items().isEmpty());
    }

private:
    // In the first window, unless another is given.
    QWidget *openField(Field field, ClipboardManager *manager = nullptr)
    {
        if (!manager)
            manager = m_manager.get();
        // Each call replaces m_window, which deletes any earlier window together with its field.
        m_window = std::make_unique<QWidget>();
        QWidget *input = nullptr;
        if (field == Field::Entry || field == Field::LeosEntry || field == Field::DanasEntry) {
            // A plain entry follows the manager's current patient; the Leo and Dana variants are
            // pinned to that patient.
            const QString patient = field == Field::LeosEntry    ? leo
                                    : field == Field::DanasEntry ? dana
                                                                 : manager->patientID();
            input = new PasteCheckedTextEdit(manager, patient, m_window.get());
            // This name is what the AT-SPI test passes to its client.
            input->setAccessibleName(QStringLiteral("Entry"));
        } else {
            const QString source = field == Field::Ask ? QStringLiteral("Ask") : QStringLiteral("Search Timeline");
            auto *line = new ClipboardTrackingTextField(manager, source, source, m_window.get());
            // Only the Ask field checks the patient; the search field pastes unchecked.
            line->setChecksPatientOnPaste(field == Field::Ask);
            input = line;
        }
        (new QVBoxLayout(m_window.get()))->addWidget(input);
        m_window->show();
        // An X display without a window manager activates no window by itself.
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("the window did not show");
        // The window is activated explicitly, since key clicks and paste handling here rely on an
        // active window; qFatal ends the whole run, not just the row.
        QApplication::setActiveWindow(m_window.get());
        if (!m_window->isActiveWindow())
            qFatal("the window did not become active");
        // Focus gives key clicks and the accessible cursor position a target.
        input->setFocus();
        return input;
    }

    ClipboardTestSettings m_settings;
    ApplicationActivity m_activity{true};
    // Wraps the application clipboard and is handed to the manager as a seam in init.
    Pasteboard m_pasteboard{QGuiApplication::clipboard()};
    // As in the program: its plain line edits paste through the pasteboard, its own inputs by themselves.
    LineEditPasteGuard m_lineEdits{[this](QClipboard::Mode mode) { return m_pasteboard.pastedText(mode); }};
    std::unique_ptr<ClipboardManager> m_manager;
    std::unique_ptr<ClipboardManager> m_otherWindow;
    std::unique_ptr<QWidget> m_window;
};

// Creates the QApplication the widgets, clipboard and accessibility calls need, then runs every
// slot.
QTEST_MAIN(CrossPatientPasteTest)
#include "CrossPatientPasteTest.moc"
