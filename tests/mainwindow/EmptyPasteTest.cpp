/*
 * Checks that a paste or drop carrying no usable text leaves the program's multi-line editors
 * unchanged and emits no change signal, while real text still gets in. Data rows cross editors,
 * paste routes and clipboard contents. The namespace helpers build the MIME data, show a window as
 * active and send each route as key, context-menu, middle-click or drag events. The X11-only cases
 * open the signed-in window against a StandinServer, wait for its entries, open a form, then empty
 * or hand off the clipboard and selection before pasting. cleanup discards the standalone editor
 * window and closes the signed-in one, so each row starts fresh.
 */
#include "clipboard/ClipboardHistories.h"
#include "clipboard/PasteCheckedTextEdit.h"
#include "import/DocumentImportManager.h"
#include "import/DocumentImportReview.h"
#include "import/ReviewTextField.h"
#include "import/SmartTimelinePreviewView.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/entry/CreateEntryView.h"
#include "records/MedbitStore.h"
#include "window/WindowState.h"

#include "ScreenTestKit.h"
#include "SignedInWindow.h"
#include "SilentSelectionOwner.h"
#include "StateWaits.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

using ScreenTestKit::child;

namespace
{

// Which standalone editor openEditor builds: a PasteCheckedTextEdit, or the editor inside a
// ReviewTextField.
enum class Editor { EntryText, ReviewText };
// Which form openForm opens in the signed-in window; Review imports a file first.
enum class Form { NewEntry, Edit, Review };
// The route by which content reaches an editor; paste() turns each one into a key, menu, mouse or
// drag event.
enum class Door { CtrlV, ShiftInsert, Menu, MiddleClick, Drop };
// Where a paste goes: New Entry's text or date (a plain line edit), the timeline's search, or an entry's text in
// the import review.
enum class Input { EntryText, EntryDate, SearchTimeline, ReviewText };
// What the clipboard, the selection or the drag holds.
enum class Source { NoFormats, EmptyText, ImageOnly, Text };

// Typed and then selected in most cases, so anything a paste inserts would replace it and fail the
// comparison.
const QString typed = QStringLiteral("Knee pain");
// The only text any Source carries; the Text rows check that the editor's text contains it.
const QString pastedText = QStringLiteral("since Monday");

// Returns a new object the caller must own. NoFormats matches no branch, so the result has an
// empty formats() list; EmptyText sets text to an empty string; ImageOnly holds a 2×2 image and no
// text.
QMimeData *made(Source source)
{
    auto *data = new QMimeData;
    if (source == Source::EmptyText)
        data->setText(QString());
    else if (source == Source::ImageOnly)
        data->setImageData(QImage(2, 2, QImage::Format_RGB32));
    else if (source == Source::Text)
        data->setText(pastedText);
    return data;
}

void showActive(QWidget *window)
{
    window->show();
    // An X display without a window manager activates no window by itself.
    if (!QTest::qWaitForWindowExposed(window, StateWaits::timeoutMs))
        qFatal("the window did not show");
    // Activation is set by hand so that focus and the key clicks sent later reach this window's
    // widgets.
    QApplication::setActiveWindow(window);
}

// Opens the context menu and triggers its Paste, as titled in a line edit's menu or a text edit's.
void pasteFromMenu(QWidget *field)
{
    // The menu is read back below as the active popup, so the field has to open it without
    // blocking the event it was sent.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(field, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QList<QAction *> items = menu->actions();
    const auto paste = std::find_if(items.begin(), items.end(), [](const QAction *item) {
        // A title such as "&Paste\tCtrl+V" loses everything from the tab on and then its '&',
        // which leaves "Paste".
        return item->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == QLatin1String("Paste");
    });
    QVERIFY(paste != items.end());
    // A disabled item takes no click.
    (*paste)->trigger();
    // Triggering an action does not close the menu; closing it keeps an open popup from catching
    // the next paste or row.
    menu->close();
}

// What a drag manager sends; the drop also after an enter the editor refused.
void drop(QPlainTextEdit *editor, const QMimeData *data)
{
    // Both events share the caller's data, which stays owned by the caller, and use a copy action
    // with the left button and no modifiers.
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent dropped(QPointF(4, 4), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(editor->viewport(), &dropped);
}

// Pastes what the clipboard or the selection holds now; a drop brings `dragged`.
void paste(QPlainTextEdit *editor, Door door, const QMimeData *dragged = nullptr)
{
    // Only Drop reads `dragged`; every other route reads the system clipboard or selection that
    // the caller set up beforehand.
    switch (door) {
    case Door::CtrlV:
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        break;
    case Door::ShiftInsert:
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Door::Menu:
        pasteFromMenu(editor);
        break;
    case Door::MiddleClick:
        // On platforms with a selection buffer, a middle click pastes the selection rather than
        // the clipboard.
        QTest::mouseClick(editor->viewport(), Qt::MiddleButton, {}, QPoint(4, 4));
        break;
    case Door::Drop:
        drop(editor, dragged);
        break;
    }
}

} // namespace

// A paste or a drop that holds nothing an editor takes changes nothing in any multi-line editor of the program.
// Qt 6.4 crashes when a source without formats reaches a text edit: X11's clipboard and selection while nobody
// owns them. Run also on an X display (EmptyPasteX11Test), where the program's forms meet that for real.
class EmptyPasteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Deletes the standalone editor window and its editor; m_window is kept and only closed,
        // because the test object lives across all rows.
        m_editorWindow.reset();
        m_window.close();
    }

    // 2 editors × 5 routes × 4 sources give 40 rows, named like "entry text, Ctrl+V, no formats".
    void editorPaste_takesOnlyANonEmptyText_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<Door>("door");
        QTest::addColumn<Source>("source");
        const QList<std::pair<const char *, Editor>> editors{{"entry text", Editor::EntryText},
                                                             {"review text", Editor::ReviewText}};
        const QList<std::pair<const char *, Door>> doors{{"Ctrl+V", Door::CtrlV},
                                                         {"Shift+Insert", Door::ShiftInsert},
                                                         {"menu Paste", Door::Menu},
                                                         {"middle click", Door::MiddleClick},
                                                         {"drop", Door::Drop}};
        const QList<std::pair<const char *, Source>> sources{{"no formats", Source::NoFormats},
                                                             {"an empty text", Source::EmptyText},
                                                             {"only an image", Source::ImageOnly},
                                                             {"a text", Source::Text}};
        for (const auto &[editorName, editor] : editors) {
            for (const auto &[doorName, door] : doors) {
                for (const auto &[sourceName, source] : sources)
                    QTest::newRow(QByteArray(editorName) + ", " + doorName + ", " + sourceName)
                        << editor << door << source;
            }
        }
    }

    void editorPaste_takesOnlyANonEmptyText()
    {
        QFETCH(Editor, editor);
        QFETCH(Door, door);
        QFETCH(Source, source);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (door == Door::MiddleClick && !clipboard->supportsSelection())
            QSKIP("This platform has no selection buffer, so a middle click pastes nothing.");
        QPlainTextEdit *edit = openEditor(editor);
        QTest::keyClicks(edit, typed);
        // Selected: what a paste inserts replaces it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Created after typing and selecting, so it counts only changes caused by the paste.
        QSignalSpy changed(edit, &QPlainTextEdit::textChanged);

        // Always made and freed by the unique_ptr, even for routes that don't drop; the copies
        // given to the clipboard pass to its ownership.
        const std::unique_ptr<QMimeData> dragged(made(source));
        if (door == Door::MiddleClick)
            clipboard->setMimeData(made(source), QClipboard::Selection);
        else if (door != Door::Drop)
            clipboard->setMimeData(made(source));
        paste(edit, door, dragged.get());

        // With real text, it only checks that the pasted words arrived, and returns before the
        // signal count, since a change is expected then.
        if (source == Source::Text) {
            QVERIFY2(edit->toPlainText().contains(pastedText), qPrintable(edit->toPlainText()));
            return;
        }
        QCOMPARE(edit->toPlainText(), typed);
        // Zero emissions also rules out a paste that removed the selection and put nothing in its
        // place.
        QCOMPARE(changed.count(), 0);
    }

    // 3 forms × 2 routes give 6 rows.
    void formText_staysAsTyped_whenNobodyOwnsTheClipboardOrTheSelection_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<Door>("door");
        const QList<std::pair<const char *, Form>> forms{
            {"New Entry", Form::NewEntry}, {"Edit", Form::Edit}, {"review", Form::Review}};
        for (const auto &[formName, form] : forms) {
            QTest::newRow(QByteArray(formName) + ", Ctrl+V") << form << Door::CtrlV;
            QTest::newRow(QByteArray(formName) + ", middle click") << form << Door::MiddleClick;
        }
    }

    void formText_staysAsTyped_whenNobodyOwnsTheClipboardOrTheSelection()
    {
        QFETCH(Form, form);
        QFETCH(Door, door);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display; EmptyPasteX11Test runs it.");
        QPlainTextEdit *edit = nullptr;
        openLoadedForm(form, edit);
        // A failed QVERIFY inside a helper returns only from that helper, so the failure is
        // checked here.
        if (QTest::currentTestFailed())
            return;
        // Moves to the end of the loaded text without selecting anything, so a paste would insert
        // after the typed words.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        const QString before = edit->toPlainText();
        const DocumentImportReview *review = m_window.view()->documentImportManager()->review();
        // Counted now so that the test can tell afterwards whether the paste added suggestions to
        // the review.
        const qsizetype suggestions = review->flattenedSuggestions().size();

        QClipboard *clipboard = QGuiApplication::clipboard();
        for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            // After clear, each mode must still give non-null data with no formats, which is the
            // state where nobody owns it.
            clipboard->clear(mode);
            QVERIFY(clipboard->mimeData(mode) && clipboard->mimeData(mode)->formats().isEmpty());
        }
        paste(edit, door);

        QCOMPARE(edit->toPlainText(), before);
        QCOMPARE(review->flattenedSuggestions().size(), suggestions);
    }

    // 11 rows; the selection is tried only on the entry text, the entry date and the review text,
    // and Search Timeline only through the clipboard.
    void silentOwner_isAskedOncePerChange_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<Door>("door");
        QTest::newRow("entry text, clipboard, Ctrl+V") << Input::EntryText << Door::CtrlV;
        QTest::newRow("entry text, selection, middle click") << Input::EntryText << Door::MiddleClick;
        QTest::newRow("Search Timeline, clipboard, Ctrl+V") << Input::SearchTimeline << Door::CtrlV;
        QTest::newRow("entry date, clipboard, Ctrl+V") << Input::EntryDate << Door::CtrlV;
        QTest::newRow("entry date, selection, middle click") << Input::EntryDate << Door::MiddleClick;
        QTest::newRow("entry text, clipboard, menu") << Input::EntryText << Door::Menu;
        QTest::newRow("Search Timeline, clipboard, menu") << Input::SearchTimeline << Door::Menu;
        QTest::newRow("entry date, clipboard, menu") << Input::EntryDate << Door::Menu;
        QTest::newRow("review text, clipboard, Ctrl+V") << Input::ReviewText << Door::CtrlV;
        QTest::newRow("review text, clipboard, menu") << Input::ReviewText << Door::Menu;
        QTest::newRow("review text, selection, middle click") << Input::ReviewText << Door::MiddleClick;
    }

    // Another program takes the clipboard or the selection and never answers: each request for it holds the
    // window 5 s. The program's looks at the change and two pastes of it, into any input, ask once; so do two
    // openings of the context menu, each with a Paste from it.
    void silentOwner_isAskedOncePerChange()
    {
        QFETCH(Input, input);
        QFETCH(Door, door);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display; EmptyPasteX11Test runs it.");
        QWidget *field = nullptr;
        openInput(input, field);
        if (QTest::currentTestFailed())
            return;
        // In front, so that the program's poll looks at the clipboard.
        field->window()->windowHandle()->requestActivate();
        // Waits until the platform reports the application as active, since the activation request
        // is asynchronous.
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        field->setFocus();
        const QString before = textOf(field);
        // Ctrl+V and the menu use the clipboard; a middle click uses the selection and is followed
        // through selectionChanged.
        const bool clipboard = door != Door::MiddleClick;
        QSignalSpy changes(QGuiApplication::clipboard(),
                           clipboard ? &QClipboard::dataChanged : &QClipboard::selectionChanged);
        SilentSelectionOwner owner;
        // Two rounds. After round 1 the owner must have been asked once, after round 2 twice, so
        // the poll and both pastes of a round add one request in all.
        for (int change = 1; change <= 2; ++change) {
            // The X11 selection names for the clipboard and for the primary selection.
            owner.take(clipboard ? "CLIPBOARD" : "PRIMARY");
            // Waits until the program has seen this round's change before polling.
            QTRY_COMPARE(changes.count(), change);
            // The program's own look at the change, made before the pastes, so it counts toward
            // the one request as well.
            m_window.records()->clipboards()->pollPasteboard();
            for (int paste = 0; paste < 2; ++paste) {
                if (door == Door::Menu)
                    pasteFromMenu(field);
                else if (clipboard)
                    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                else
                    QTest::mouseClick(viewportOf(field), Qt::MiddleButton, {}, QPoint(4, 4));
            }
            // The silent owner supplies nothing, so the field keeps its text.
            QCOMPARE(textOf(field), before);
            QCOMPARE(owner.requests(), change);
        }
    }

private:
    // Builds a new top-level window owned by m_editorWindow, replacing any earlier one, and
    // returns the editor that typing and pasting go to.
    QPlainTextEdit *openEditor(Editor editor)
    {
        m_editorWindow = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_editorWindow.get());
        if (editor == Editor::EntryText) {
            auto *edit = new PasteCheckedTextEdit(nullptr, QStringLiteral("leo"), m_editorWindow.get());
            layout->addWidget(edit);
            showActive(m_editorWindow.get());
            edit->setFocus();
            return edit;
        }
        auto *field = new ReviewTextField(QStringLiteral("Entry"), nullptr, m_editorWindow.get());
        layout->addWidget(field);
        showActive(m_editorWindow.get());
        // Clicked, as a user would, before its editor is handed back.
        QTest::mouseClick(field, Qt::LeftButton);
        return field->editor();
    }

    // The signed-in window, its entries loaded, with the form open.
    void openLoadedForm(Form form, QPlainTextEdit *&edit)
    {
        QVERIFY(m_window.open(QSize(1100, 700)));
        // Waits until the store has loaded and an entry is selected before opening a form.
        QTRY_VERIFY(!m_window.view()->medbitStore()->isLoading() && m_window.view()->state()->selectedMedbit());
        openForm(form, edit);
    }

    // The signed-in window, its entries loaded, with New Entry open for its text and date, or the review.
    void openInput(Input input, QWidget *&field)
    {
        if (input == Input::SearchTimeline) {
            QVERIFY(m_window.open(QSize(1100, 700)));
            // Search needs only the loaded entries, not a selection.
            QTRY_VERIFY(!m_window.view()->medbitStore()->isLoading());
            field = child<QLineEdit>(m_window.view(), "searchField");
            return;
        }
        QPlainTextEdit *edit = nullptr;
        openLoadedForm(input == Input::ReviewText ? Form::Review : Form::NewEntry, edit);
        field =
            input == Input::EntryDate ? static_cast<QWidget *>(child<QLineEdit>(edit->window(), "dateField")) : edit;
    }

    // Where a middle click into the field lands.
    static QWidget *viewportOf(QWidget *field)
    {
        auto *edit = qobject_cast<QPlainTextEdit *>(field);
        return edit ? edit->viewport() : field;
    }

    static QString textOf(QWidget *field)
    {
        auto *edit = qobject_cast<QPlainTextEdit *>(field);
        // Any field that is not a QPlainTextEdit is taken to be a QLineEdit, which holds for the
        // search and date fields openInput returns.
        return edit ? edit->toPlainText() : static_cast<QLineEdit *>(field)->text();
    }

    // The form's entry text, opened by a click into it.
    void openForm(Form form, QPlainTextEdit *&edit)
    {
        ContentView *view = m_window.view();
        QWidget *sheet = nullptr;
        if (form == Form::Review) {
            // Kept as a member so the file outlives the import; the next review row replaces it.
            m_files = std::make_unique<QTemporaryDir>();
            QFile file(m_files->filePath(QStringLiteral("checkup.pdf")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4 test") > 0);
            file.close();
            view->documentImportManager()->importFiles({QUrl::fromLocalFile(file.fileName())});
            // The assignment inside the condition stores the sheet found on the attempt that
            // succeeds; the whole condition is retried until extraction is done and the sheet is
            // visible.
            QTRY_VERIFY(view->documentImportManager()->isExtractionDone() &&
                        (sheet = view->findChild<SmartTimelinePreviewView *>()) && sheet->isVisible());
            showActive(sheet);
            auto *field = child<ReviewTextField>(sheet, "entryTextEditor");
            QTest::mouseClick(field, Qt::LeftButton);
            edit = field->editor();
            return;
        }
        // Edit and New Entry open the same CreateEntryView, through different buttons.
        QTest::mouseClick(child<QAbstractButton>(view, form == Form::Edit ? "editButton" : "newEntryButton"),
                          Qt::LeftButton);
        QTRY_VERIFY((sheet = view->findChild<CreateEntryView *>()) && sheet->isVisible());
        showActive(sheet);
        edit = child<QPlainTextEdit>(sheet, "entryTextEditor");
        // A click inside the viewport focuses the editor the way a user would.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    }

    // Declared before m_window, which is built from it, because members are constructed in
    // declaration order.
    StandinServer m_server;
    SignedInWindow m_window{m_server};
    std::unique_ptr<QWidget> m_editorWindow;
    std::unique_ptr<QTemporaryDir> m_files;
};

// Creates the application object and runs each private slot, with its data rows, in turn.
QTEST_MAIN(EmptyPasteTest)
#include "EmptyPasteTest.moc"
