/*
 * Drives a ClipboardPanel through Qt Test the way a user or screen reader would, and checks what
 * the panel shows and what the ClipboardManager records and stores. init() gives every test
 * function, and every data row, a fresh manager for patient A, built over the fixture's own
 * Pasteboard and ApplicationActivity. Each test records items, opens the panel with openPanel(),
 * and then finds widgets, message boxes and the list model by object name through child() and
 * visible(). Pastes reach the panel's paste target by click, by key sequence or by accessibility
 * action. openPanel() routes the panel's openEntryForm callback into m_openedForms so the "New
 * entry" test can inspect each form that was opened.
 */
#include "ClipboardTestSettings.h"
#include "CopyInAnotherApplication.h"
#include "FocusChain.h"
#include "RedSquare.h"

#include "clipboard/ApplicationActivity.h"
#include "clipboard/ClipboardListModel.h"
#include "clipboard/ClipboardManager.h"
#include "clipboard/ClipboardPanel.h"
#include "clipboard/ClipboardTrackingTextField.h"
#include "clipboard/Pasteboard.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers ClipboardItem with the meta-type system so it can be a QTest data column and a QFETCH
// target in the row-content test.
Q_DECLARE_METATYPE(ClipboardItem)

namespace
{

// Two patient IDs: switching the manager between them brings up the cross-patient question, and
// clear-all is shown to touch only one patient's history.
const QString patientA = QStringLiteral("A"), patientB = QStringLiteral("B");
// The text that copyInAskField copies; several tests expect it as a row text.
const QString copied = QStringLiteral("Warfarin 5 mg");
// The exact question the cross-patient paste alert must show.
const QString crossPatientQuestion =
    QStringLiteral("You are pasting information from a different patient. Do you want to proceed?");

// One call to the panel's openEntryForm callback, kept so the test can check the text and the
// attachment it was given.
struct OpenedForm {
    QString text;
    std::optional<QUrl> attachment;
};

// Builds an item with a fresh UUID, source "Ask", the current UTC time and patient A, so every
// caption starts with "<caption> · Ask · ".
ClipboardItem item(const QString &text, ClipboardActionType action, std::optional<ClipboardFile> file = {})
{
    return ClipboardItem{QUuid::createUuid(),
                         text,
                         std::move(file),
                         action,
                         QStringLiteral("Ask"),
                         QDateTime::currentDateTimeUtc(),
                         patientA};
}

} // namespace

// The clipboard panel through what the user sees and does: its rows and detail, the paste target, the
// different-patient question, copy back, delete, clear and "New entry".
class ClipboardPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and before each data row, so no history, settings or
    // clipboard content leaks from one case into the next.
    void init()
    {
        ClipboardTestSettings::clear();
        QGuiApplication::clipboard()->clear();
        // The manager is built over the fixture's pasteboard and activity members; the third seam
        // is left default-constructed.
        m_manager = std::make_unique<ClipboardManager>(patientA, ClipboardSeams{&m_pasteboard, &m_activity, {}});
        m_openedForms.clear();
    }

    // The panel goes first because openPanel handed it a raw pointer to the manager.
    void cleanup()
    {
        m_panel.reset();
        m_manager.reset();
    }

    // With the panel already open, each new record is inserted as a single new row at the top. The
    // row the user clicked stays selected and shown; the selection does not jump to the newest
    // row.
    void history_isFollowedRowByRowKeepingTheChosenItem()
    {
        openPanel();
        QVERIFY(visible<QLabel>("clipboardEmptyMessage"));
        QVERIFY(visible<QLabel>("clipboardEmptyDetailMessage"));
        QVERIFY(!visible<QPushButton>("clearAllButton"));

        // The first record on an empty list is selected and shown on its own, and the Clear All
        // button appears.
        m_manager->record(ClipboardActionType::Copy, QStringLiteral("first"), QStringLiteral("Ask"));
        QCOMPARE(rowTexts(), QStringList{"first"});
        QCOMPARE(highlighted(), QStringLiteral("first"));
        QCOMPARE(shownText(), QStringLiteral("first"));
        QVERIFY(visible<QPushButton>("clearAllButton"));

        m_manager->record(ClipboardActionType::Cut, QStringLiteral("second"), QStringLiteral("Ask"));
        // Rows are newest first, ["second", "first"], so row 1 chooses "first".
        clickRow(1);
        // The spies start after the click, so they count only the signals caused by the third
        // record.
        QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(list()->model(), &QAbstractItemModel::rowsInserted);
        m_manager->record(ClipboardActionType::Copy, QStringLiteral("third"), QStringLiteral("App"));
        QCOMPARE(rowTexts(), (QStringList{"third", "second", "first"}));
        QCOMPARE(highlighted(), QStringLiteral("first"));
        QCOMPARE(shownText(), QStringLiteral("first"));
        // A model reset would drop the selection; exactly one rowsInserted shows the update is
        // incremental.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserts.size(), 1);
    }

    // Row indexes point into ["third", "second", "first"]. Row 0 is the item already shown, so
    // that case checks that toggling it keeps it selected.
    void rowAction_selectsTheRowAndShowsItsItem_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("another row") << 1 << "second";
        QTest::newRow("the last row") << 2 << "first";
        QTest::newRow("the shown row") << 0 << "third";
    }

    // What a screen reader does: the row's own action through the accessibility tree.
    void rowAction_selectsTheRowAndShowsItsItem()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        // Recorded oldest first, so the list reads third, second, first.
        for (const char *text : {"first", "second", "third"})
            m_manager->record(ClipboardActionType::Copy, QString::fromLatin1(text), QStringLiteral("Ask"));
        openPanel();
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list());
        // The list's accessible children are taken as its rows, one cell per item.
        QAccessibleInterface *cell = rows->child(row);
        QVERIFY(cell);
        // The one action a row offers.
        QCOMPARE(cell->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});

        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

        QCOMPARE(std::pair(highlighted(), shownText()), std::pair(shown, shown));
        // Exactly one row reports selected afterwards: the one acted on.
        for (int other = 0; other < 3; ++other)
            QCOMPARE(rows->child(other)->state().selected, other == row);
    }

    // Only stops with accessible names count. The last stop is named by the shown item's text.
    void focusChain_hasOnlyNamedStopsInVisualOrder()
    {
        m_manager->record(ClipboardActionType::Copy, copied, QStringLiteral("Ask"));
        openPanel();
        QCOMPARE(FocusChain::names(m_panel.get()), (QStringList{"Clear All", "Paste any item here", "Clipboard history",
                                                                "Delete", "Copy", "New entry", copied}));
    }

    // 300 lines overflow the content area, so PageDown on the text label moves the scroll bar by
    // exactly one pageStep and PageUp returns it to 0.
    void pageKeys_onTheShownText_scrollIt()
    {
        m_manager->record(ClipboardActionType::Copy, QStringLiteral("line\n").repeated(300), QStringLiteral("Ask"));
        openPanel();
        const QScrollBar *bar = child<QScrollArea>("itemContent")->verticalScrollBar();
        QTest::keyClick(child<QLabel>("itemText"), Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->pageStep());
        QTest::keyClick(child<QLabel>("itemText"), Qt::Key_PageUp);
        QCOMPARE(bar->value(), 0);
    }

    // Text rows get a symbol by action. An image row gets no symbol and a thumbnail only when its
    // MIME type is exactly "image/png" and its bytes decode. Undecodable bytes, a differently
    // cased type and non-image files fall back to "doc.fill" and the document placeholder.
    void rows_showThumbnailOrSymbolAndDetailItsContent_data()
    {
        QTest::addColumn<ClipboardItem>("item");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("content");
        // Valid PNG bytes, shared by the rows that expect a decodable image.
        const QByteArray squarePng = png(redSquare());
        QTest::newRow("copied text") << item("note", ClipboardActionType::Copy) << "doc.on.doc"
                                     << "Copied"
                                     << "itemText";
        QTest::newRow("cut text") << item("note", ClipboardActionType::Cut) << "scissors"
                                  << "Cut"
                                  << "itemText";
        QTest::newRow("pasted text") << item("note", ClipboardActionType::Paste) << "arrow.down.doc"
                                     << "Pasted"
                                     << "itemText";
        QTest::newRow("pasted image") << item("a.png", ClipboardActionType::Paste,
                                              ClipboardFile{"a.png", "image/png", squarePng})
                                      << ""
                                      << "Pasted"
                                      << "itemImage";
        QTest::newRow("image that does not decode")
            << item("a.png", ClipboardActionType::Paste, ClipboardFile{"a.png", "image/png", "not a png"}) << "doc.fill"
            << "Pasted"
            << "documentPlaceholder";
        QTest::newRow("capitalised MIME type")
            << item("a.png", ClipboardActionType::Copy, ClipboardFile{"a.png", "IMAGE/PNG", squarePng}) << "doc.fill"
            << "Copied"
            << "documentPlaceholder";
        QTest::newRow("document") << item("r.pdf", ClipboardActionType::Copy,
                                          ClipboardFile{"r.pdf", "application/pdf", "%PDF"})
                                  << "doc.fill"
                                  << "Copied"
                                  << "documentPlaceholder";
    }

    void rows_showThumbnailOrSymbolAndDetailItsContent()
    {
        QFETCH(ClipboardItem, item);
        QFETCH(QString, symbol);
        QFETCH(QString, caption);
        QFETCH(QString, content);
        m_manager->addItem(item);
        openPanel();

        const auto *model = static_cast<const ClipboardListModel *>(list()->model());
        // Decoding finishes later, so the test waits until no image is pending before reading the
        // row's symbol.
        QTRY_VERIFY(!model->hasImagesToDecode());
        const QModelIndex row = model->index(0, 0);
        QCOMPARE(row.data(ClipboardListModel::SymbolRole).toString(), symbol);
        // The caption is "<action> · <source> · …"; the accessible text carries the same parts
        // joined by commas.
        QVERIFY(row.data(ClipboardListModel::CaptionRole).toString().startsWith(caption + " · Ask · "));
        QVERIFY(row.data(Qt::AccessibleTextRole).toString().startsWith(item.text + ", " + caption + ", Ask, "));
        QVERIFY(visible<QWidget>(content.toLatin1()));
        // The file-name label is checked only for rows that show the document placeholder.
        if (item.file && content == QLatin1String("documentPlaceholder"))
            QCOMPARE(child<QLabel>("fileName")->text(), item.file->filename);
        QVERIFY(child<QLabel>("itemInfo")->text().startsWith(QStringLiteral("Ask · ")));
    }

    // switchPatient moves the manager to B after the copy under A, which makes the paste
    // cross-patient. answer is the object name of the button to click, or "Escape"; an empty
    // answer means no alert may appear. After the switch, B's history starts empty, so Allow
    // leaves one row. The same-patient case keeps both the copy row and the paste row.
    void paste_asksOnlyForAnotherPatientsCopy_andRecordsWhatTheAnswerSays_data()
    {
        QTest::addColumn<bool>("switchPatient");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("Cancel") << true << "cancelPaste" << QStringList();
        QTest::newRow("Escape") << true << "Escape" << QStringList();
        QTest::newRow("Allow") << true << "allowPaste" << QStringList{copied};
        QTest::newRow("same patient: no question") << false << "" << QStringList{copied, copied};
    }

    void paste_asksOnlyForAnotherPatientsCopy_andRecordsWhatTheAnswerSays()
    {
        QFETCH(bool, switchPatient);
        QFETCH(QString, answer);
        QFETCH(QStringList, recorded);
        // Records a copy of the shared text under patient A and puts it on the clipboard.
        copyInAskField();
        if (switchPatient)
            m_manager->switchPatient(patientB);
        // The wait lets any history reload finish before the panel opens.
        QTRY_VERIFY(!m_manager->isLoading());
        openPanel();

        QTest::mouseClick(child<QWidget>("pasteTarget"), Qt::LeftButton);
        // QPointer becomes null once the box is deleted, which the later QTRY_VERIFY(!alert) waits
        // for.
        QPointer<QMessageBox> alert = child<QMessageBox>("crossPatientPasteAlert");
        QCOMPARE(alert && alert->isVisible(), !answer.isEmpty());
        if (alert) {
            QCOMPARE(alert->text(), crossPatientQuestion);
            QCOMPARE(buttonTexts(alert), (QStringList{"Cancel", "Allow"}));
            if (answer == QLatin1String("Escape"))
                QTest::keyClick(alert, Qt::Key_Escape);
            else
                QTest::mouseClick(child<QPushButton>(answer.toLatin1()), Qt::LeftButton);
            QTRY_VERIFY(!alert);
        }
        QCOMPARE(rowTexts(), recorded);
        // The stored history for the current patient holds as many items as the list shows.
        QCOMPARE(ClipboardManager::loadHistory(m_manager->patientID()).size(), recorded.size());
        // The newest item is the paste, and its source is "Clipboard".
        if (!recorded.isEmpty())
            QCOMPARE(m_manager->items().first().source, QStringLiteral("Clipboard"));
    }

    void pasteShortcut_onFocusedTarget_pastesOnlyWhatTheClipboardOffers_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("text") << "Aspirin" << QStringList{"Aspirin"};
        QTest::newRow("nothing") << "" << QStringList();
    }

    // An empty offer leaves the clipboard as init() cleared it, so the paste shortcut must record
    // nothing.
    void pasteShortcut_onFocusedTarget_pastesOnlyWhatTheClipboardOffers()
    {
        QFETCH(QString, offered);
        QFETCH(QStringList, recorded);
        if (!offered.isEmpty())
            copyInAnotherApplication(m_activity, offered);
        openPanel();
        auto *target = child<QWidget>("pasteTarget");
        // The target is found here by its accessible name, and the focus-chain test finds the same
        // name.
        QCOMPARE(target->accessibleName(), QStringLiteral("Paste any item here"));
        target->setFocus();
        QTest::keySequence(target, QKeySequence::Paste);
        QCOMPARE(rowTexts(), recorded);
    }

    // Each route goes through pasteBy; "press" is the accessibility press action.
    void paste_ofACopiedFileDeletedSince_recordsNothingAndSaysWhyUntilTheNextPaste_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("click") << QStringLiteral("click");
        QTest::newRow("Ctrl+V") << QStringLiteral("Ctrl+V");
        QTest::newRow("Shift+Insert") << QStringLiteral("Shift+Insert");
        QTest::newRow("screen reader") << QStringLiteral("press");
    }

    // A file manager's copy: the file's link, and the same link as text.
    void paste_ofACopiedFileDeletedSince_recordsNothingAndSaysWhyUntilTheNextPaste()
    {
        QFETCH(QString, route);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("scan.pdf")));
        // A real file, so that its link is readable until it is removed after the panel opens.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4") > 0);
        file.close();
        auto *copiedFile = new QMimeData;
        copiedFile->setUrls({QUrl::fromLocalFile(file.fileName())});
        copiedFile->setText(copiedFile->urls().first().toString());
        copyInAnotherApplication(m_activity, copiedFile);
        openPanel();
        QVERIFY(!visible<QLabel>("pasteProblemMessage"));
        // The file disappears after the copy, so the paste that follows finds a dead link.
        QVERIFY(file.remove());

        pasteBy(route);
        // Polling follows each paste, and the checks use QTRY, because the screen-reader press
        // takes effect on a later event-loop turn.
        m_manager->pollPasteboard();
        QTRY_VERIFY(visible<QLabel>("pasteProblemMessage"));
        QVERIFY(rowTexts().isEmpty());
        // A failed paste stores nothing for the patient.
        QVERIFY(ClipboardManager::loadHistory(patientA).isEmpty());
        QCOMPARE(child<QLabel>("pasteProblemMessage")->text(),
                 QStringLiteral("The copied file can't be read; it may have been moved or deleted."));

        // A readable paste afterwards records its text and hides the message, so the message lasts
        // only until the next paste.
        copyInAnotherApplication(m_activity, copied);
        pasteBy(route);
        m_manager->pollPasteboard();
        QTRY_COMPARE(rowTexts(), QStringList{copied});
        QVERIFY(!visible<QLabel>("pasteProblemMessage"));
    }

    // The photo is encoded away from the window; its copy back offers the very bytes the history keeps.
    void photo_pastedThroughEachDoor_isKept_andCopiedBackAsItsStoredPng_data()
    {
        QTest::addColumn<QString>("door");
        QTest::newRow("click") << "click";
        QTest::newRow("paste keys") << "keys";
        QTest::newRow("screen reader") << "screen reader";
    }

    void photo_pastedThroughEachDoor_isKept_andCopiedBackAsItsStoredPng()
    {
        QFETCH(QString, door);
        // A 40×30 RGB32 image goes straight onto the system clipboard, not through the copy
        // helper.
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QGuiApplication::clipboard()->setImage(photo);
        openPanel();
        auto *target = child<QWidget>("pasteTarget");
        if (door == QLatin1String("click")) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else if (door == QLatin1String("keys")) {
            target->setFocus();
            QTest::keySequence(target, QKeySequence::Paste);
        } else {
            QAccessible::queryAccessibleInterface(target)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        }
        // A pasted image is recorded under the row text "Pasted Image.png".
        QTRY_COMPARE(rowTexts(), QStringList{"Pasted Image.png"});
        const ClipboardFile kept = *m_manager->items().first().file;
        QCOMPARE(kept.mimeType, QStringLiteral("image/png"));
        // The stored bytes are PNG and decode to the same pixels. They are converted to RGB32
        // because the decoded format may differ.
        QCOMPARE(QImage::fromData(kept.data, "PNG").convertToFormat(QImage::Format_RGB32), photo);
        // The persisted copy of the item holds the same file as the one in memory.
        QCOMPARE(*ClipboardManager::loadHistory(m_manager->patientID()).first().file, kept);

        // Other text goes on the clipboard first, so the copy back visibly replaces it.
        copyInAnotherApplication(m_activity, QStringLiteral("something else"));
        QTest::mouseClick(child<QPushButton>("copyButton"), Qt::LeftButton);
        m_manager->pollPasteboard();
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        // The clipboard offers exactly the stored PNG bytes under "image/png".
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), kept.data);
        // A second poll after the copy back must not record the panel's own clipboard change as a
        // new row.
        m_manager->pollPasteboard();
        QCOMPARE(rowTexts(), QStringList{"Pasted Image.png"});
    }

    // B gets a note, A copies text, then the manager returns to B. Copying B's note back replaces
    // A's text on the clipboard. The paste that follows is therefore B's own content: it adds a
    // Paste row and raises no cross-patient alert.
    void copyBack_addsNoRowAndTheNextPasteIsNotQuestioned()
    {
        m_manager->switchPatient(patientB);
        QTRY_VERIFY(!m_manager->isLoading());
        m_manager->record(ClipboardActionType::Copy, QStringLiteral("B's note"), QStringLiteral("Ask"));
        m_manager->switchPatient(patientA);
        QTRY_VERIFY(!m_manager->isLoading());
        copyInAskField();
        m_manager->switchPatient(patientB);
        QTRY_VERIFY(!m_manager->isLoading());
        openPanel();

        QTest::mouseClick(child<QPushButton>("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("B's note"));
        m_manager->pollPasteboard();
        // The copy back itself adds no row.
        QCOMPARE(rowTexts(), QStringList{"B's note"});
        QTest::mouseClick(child<QWidget>("pasteTarget"), Qt::LeftButton);
        QVERIFY(!child<QMessageBox>("crossPatientPasteAlert"));
        QCOMPARE(rowTexts(), (QStringList{"B's note", "B's note"}));
        QCOMPARE(m_manager->items().first().action, ClipboardActionType::Paste);
    }

    // Row 1 is "second". Confirming removes it, leaving third and first; Cancel and Escape keep
    // all three.
    void delete_removesOnlyAfterTheQuestionAndShowsTheFirstItem_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("Delete") << "confirmDeleteItem" << QStringList{"third", "first"};
        QTest::newRow("Cancel") << "cancelDeleteItem" << QStringList{"third", "second", "first"};
        QTest::newRow("Escape") << "Escape" << QStringList{"third", "second", "first"};
    }

    void delete_removesOnlyAfterTheQuestionAndShowsTheFirstItem()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        for (const char *text : {"first", "second", "third"})
            m_manager->record(ClipboardActionType::Copy, QString::fromLatin1(text), QStringLiteral("Ask"));
        openPanel();
        clickRow(1);
        QTest::mouseClick(child<QPushButton>("deleteButton"), Qt::LeftButton);
        QPointer<QMessageBox> alert = child<QMessageBox>("deleteItemAlert");
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(alert->text(), QStringLiteral("Delete this item?"));
        QCOMPARE(alert->informativeText(), QStringLiteral("This only removes it from the clipboard history — it "
                                                          "won't undo anything already saved to the timeline."));
        // Nothing is removed while the question is open.
        QCOMPARE(rowTexts().size(), 3);
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(answer.toLatin1()), Qt::LeftButton);
        QTRY_VERIFY(!alert);

        QCOMPARE(rowTexts(), left);
        QCOMPARE(ClipboardManager::loadHistory(patientA).size(), left.size());
        // After a deletion the first row, "third", is selected and shown; otherwise "second" stays
        // chosen.
        const QString shown = left.size() == 3 ? QStringLiteral("second") : QStringLiteral("third");
        QCOMPARE(std::pair(highlighted(), shownText()), std::pair(shown, shown));
    }

    // The question names the count, with singular wording for one item. cleared tells whether A's
    // rows and stored history should be gone.
    void clearAll_asksNamingHowManyGo_andEmptiesOnlyThisPatientsHistory_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("cleared");
        const QString two = QStringLiteral("Delete all 2 items?");
        QTest::newRow("Delete All") << 2 << "confirmClearAll" << two << true;
        QTest::newRow("Delete All, one item") << 1 << "confirmClearAll" << QStringLiteral("Delete the 1 item?") << true;
        QTest::newRow("Cancel") << 2 << "cancelClearAll" << two << false;
        QTest::newRow("Escape") << 2 << "Escape" << two << false;
    }

    void clearAll_asksNamingHowManyGo_andEmptiesOnlyThisPatientsHistory()
    {
        QFETCH(int, items);
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        // B keeps one item, to show that clearing A's history leaves B's alone.
        m_manager->switchPatient(patientB);
        QTRY_VERIFY(!m_manager->isLoading());
        m_manager->record(ClipboardActionType::Copy, QStringLiteral("B's note"), QStringLiteral("Ask"));
        m_manager->switchPatient(patientA);
        QTRY_VERIFY(!m_manager->isLoading());
        for (int i = 0; i < items; ++i)
            m_manager->record(ClipboardActionType::Copy, copied + QString::number(i), QStringLiteral("Ask"));
        openPanel();

        QTest::mouseClick(child<QPushButton>("clearAllButton"), Qt::LeftButton);
        QPointer<QMessageBox> alert = child<QMessageBox>("clearAllAlert");
        QVERIFY(alert && alert->isVisible());
        // QTEST compares against the current row's "question" column without a QFETCH.
        QTEST(alert->text(), "question");
        QCOMPARE(alert->informativeText(), QStringLiteral("This only removes them from the clipboard history — it "
                                                          "won't undo anything already saved to the timeline."));
        QCOMPARE(rowTexts().size(), items);
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(answer.toLatin1()), Qt::LeftButton);
        QTRY_VERIFY(!alert);

        QCOMPARE(rowTexts().size(), cleared ? 0 : items);
        // After a clear, both empty-state messages come back.
        QCOMPARE(visible<QLabel>("clipboardEmptyMessage"), cleared);
        QCOMPARE(visible<QLabel>("clipboardEmptyDetailMessage"), cleared);
        QCOMPARE(ClipboardManager::loadHistory(patientA).size(), cleared ? 0 : items);
        QCOMPARE(ClipboardManager::loadHistory(patientB).size(), 1);
    }

    // A text item opens the form with its text and no attachment. A file item opens it with empty
    // text and a local draft file. The draft's name ends in "-labreport.pdf", the stored name
    // without its slash, and it holds the stored bytes.
    void newEntry_opensTheFormWithTheTextOrTheWrittenDraft()
    {
        const ClipboardFile report{QStringLiteral("lab/report.pdf"), QStringLiteral("application/pdf"), "%PDF-1.4"};
        m_manager->recordFile(ClipboardActionType::Paste, report, QStringLiteral("Clipboard"));
        // Recorded after the file, the text is newest: row 0 is the text and row 1 the file.
        m_manager->record(ClipboardActionType::Copy, copied, QStringLiteral("Ask"));
        openPanel();

        // The first click acts on row 0, which was selected on its own.
        QTest::mouseClick(child<QPushButton>("newEntryButton"), Qt::LeftButton);
        clickRow(1);
        QTest::mouseClick(child<QPushButton>("newEntryButton"), Qt::LeftButton);

        QCOMPARE(m_openedForms.size(), 2);
        QCOMPARE(m_openedForms.at(0).text, copied);
        QVERIFY(!m_openedForms.at(0).attachment);
        QCOMPARE(m_openedForms.at(1).text, QString());
        const QString draft = m_openedForms.at(1).attachment.value().toLocalFile();
        QVERIFY(QFileInfo(draft).fileName().endsWith(QStringLiteral("-labreport.pdf")));
        QFile file(draft);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), report.data);
    }

private:
    // The context gives the panel the manager, its current patient and a callback that logs every
    // opened form. The wait for exposure lets clicks and visibility checks act on a shown window.
    void openPanel()
    {
        WindowContext context{.clipboardManager = m_manager.get(), .patientID = m_manager->patientID()};
        context.openEntryForm = [this](const QString &text, const std::optional<QUrl> &attachment) {
            m_openedForms.append({text, attachment});
        };
        m_panel = std::make_unique<ClipboardPanel>(context);
        m_panel->resize(900, 600);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }

    // Copies in an Ask field of the current patient, as the user does with Ctrl+C.
    void copyInAskField()
    {
        // A field tied to the manager with source "Ask"; selecting all makes the Copy shortcut
        // take the whole text.
        ClipboardTrackingTextField field(m_manager.get(), QString(), QStringLiteral("Ask"));
        field.setText(copied);
        field.selectAll();
        QTest::keySequence(&field, QKeySequence::Copy);
    }

    // The screen reader's press clicks on a later turn.
    void pasteBy(const QString &route)
    {
        // Any route other than "click" or "press" is a key press. Focus is set first so the keys
        // reach the target, which receives Ctrl+V or Shift+Insert.
        auto *target = child<QWidget>("pasteTarget");
        if (route == QLatin1String("click")) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else if (route == QLatin1String("press")) {
            QAccessible::queryAccessibleInterface(target)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        } else {
            target->setFocus();
            const bool ctrlV = route == QLatin1String("Ctrl+V");
            QTest::keyClick(target, ctrlV ? Qt::Key_V : Qt::Key_Insert,
                            ctrlV ? Qt::ControlModifier : Qt::ShiftModifier);
        }
    }

    // Searches the panel's whole child tree by object name and returns null when nothing matches.
    // The message boxes are found this way too.
    template <typename T> T *child(const char *name) const
    {
        return m_panel->findChild<T *>(QString::fromLatin1(name));
    }

    // False when the widget is missing or not visible on screen, since isVisible needs every
    // ancestor shown.
    template <typename T> bool visible(const char *name) const
    {
        const T *widget = child<T>(name);
        return widget && widget->isVisible();
    }

    QListView *list() const { return child<QListView>("clipboardList"); }

    // The display text of each row, top to bottom, in model order.
    QStringList rowTexts() const
    {
        QStringList texts;
        const QAbstractItemModel *model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    }

    // Empty unless exactly one row is selected.
    QString highlighted() const
    {
        const QModelIndexList rows = list()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }

    // Empty when the text label is missing or hidden, as in the empty state.
    QString shownText() const
    {
        const auto *text = child<QLabel>("itemText");
        return text && text->isVisible() ? text->text() : QString();
    }

    // Clicks the centre of the row's visual rectangle in the viewport, so the row must already be
    // on screen.
    void clickRow(int row)
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Reads the two buttons by object name, so the list is always Cancel's text and then Allow's.
    static QStringList buttonTexts(const QMessageBox *alert)
    {
        QStringList texts;
        for (const char *name : {"cancelPaste", "allowPaste"})
            texts << alert->findChild<QPushButton *>(QString::fromLatin1(name))->text();
        return texts;
    }

    ClipboardTestSettings m_settings;
    // Declared before the manager, so these outlive it: members are destroyed in reverse order,
    // and init() passes their addresses in ClipboardSeams.
    ApplicationActivity m_activity{true};
    // Wraps the application clipboard that the tests write to and read from.
    Pasteboard m_pasteboard{QGuiApplication::clipboard()};
    std::unique_ptr<ClipboardManager> m_manager;
    std::unique_ptr<ClipboardPanel> m_panel;
    // Filled by the openEntryForm callback from openPanel; init() empties it.
    QList<OpenedForm> m_openedForms;
};

// Supplies main(), which creates the application object that the clipboard and widgets need and
// runs each private slot as a test. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(ClipboardPanelTest)
#include "ClipboardPanelTest.moc"
