#include "ClipboardTestSettings.h"
#include "RedSquare.h"

#include "clipboard/ApplicationActivity.h"
#include "clipboard/ClipboardHistories.h"
#include "clipboard/ClipboardManager.h"
#include "clipboard/ClipboardTrackingTextField.h"
#include "clipboard/CrossPatientPasteAlert.h"
#include "clipboard/PasteCheckedTextEdit.h"
#include "clipboard/Pasteboard.h"
#include "clipboard/PasteboardTransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace
{

const QDateTime now(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
const QString leo = QStringLiteral("leo"), dana = QStringLiteral("dana");
const QString search = QStringLiteral("Search Timeline");
const QString app = QStringLiteral("App");

// Each item as "text action source", so that a list tells what was kept and where it came from.
QStringList describe(const QList<ClipboardItem> &items)
{
    QStringList described;
    for (const ClipboardItem &item : items)
        described << QStringLiteral("%1 %2 %3").arg(item.text, rawValue(item.action), item.source);
    return described;
}

QList<QUuid> idsOf(const QList<ClipboardItem> &items)
{
    QList<QUuid> ids;
    for (const ClipboardItem &item : items)
        ids << item.id;
    return ids;
}

// What a tracking field does on a copy: the clipboard takes the text, then the field records it.
void copyInField(ClipboardManager &window, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    window.record(ClipboardActionType::Copy, text, search);
}

// A window of its own with one focusable input, which it gives the focus to.
std::unique_ptr<QWidget> openWindow()
{
    auto window = std::make_unique<QWidget>();
    auto *input = new QLineEdit(window.get());
    input->setObjectName(QStringLiteral("input"));
    (new QVBoxLayout(window.get()))->addWidget(input);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window did not show");
    return window;
}

void bringToFront(QWidget *window)
{
    QApplication::setActiveWindow(window);
    if (!window->isActiveWindow())
        qFatal("the window did not become active");
    window->findChild<QWidget *>(QStringLiteral("input"))->setFocus();
}

// A window of the program showing one patient, with a text that can be selected and copied but records
// nothing itself, as the entry detail's.
struct PatientWindow {
    std::unique_ptr<QWidget> window;
    ClipboardManager *view = nullptr;
    QLabel *text = nullptr;
};

PatientWindow openPatientWindow(ClipboardHistories *histories, const QString &patientID, const QString &text)
{
    PatientWindow shown{std::make_unique<QWidget>()};
    shown.view = new ClipboardManager(histories, patientID, shown.window.get());
    shown.text = new QLabel(text, shown.window.get());
    shown.text->setObjectName(QStringLiteral("input"));
    shown.text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    (new QVBoxLayout(shown.window.get()))->addWidget(shown.text);
    shown.window->show();
    if (!QTest::qWaitForWindowExposed(shown.window.get()))
        qFatal("the window did not show");
    bringToFront(shown.window.get());
    return shown;
}

// As a person copies a text that does not record it: in its window, select it all, then copy.
void copyAll(QLabel *text)
{
    bringToFront(text->window());
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
}

// Ctrl+V into the text of a new entry for the patient the window shows: whether it asks first, and the entry's
// text once `answer` is clicked.
std::pair<bool, QString> pasteIntoNewEntry(const PatientWindow &shown, const QString &answer)
{
    auto *entry = new PasteCheckedTextEdit(shown.view, shown.view->patientID(), shown.window.get());
    shown.window->layout()->addWidget(entry);
    bringToFront(shown.window.get());
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
    QPointer<CrossPatientPasteAlert> alert = entry->findChild<CrossPatientPasteAlert *>();
    const bool asks = alert && alert->isVisible();
    if (alert)
        QTest::mouseClick(alert->findChild<QPushButton *>(answer), Qt::LeftButton);
    return {asks, entry->toPlainText()};
}

// Whether Ctrl+V into the text of a new entry for the patient the window shows asks first; Cancel answers.
bool pasteAsks(const PatientWindow &shown)
{
    const auto [asks, text] = pasteIntoNewEntry(shown, QStringLiteral("cancelPaste"));
    return asks && text.isEmpty();
}

// What comes at once after a copy in Leo's window.
enum class Then { Nothing, Switch, OtherApplication, OtherWindow, Close };
// When a clipboard manager takes that copy over with the same text.
enum class TakenOver { Never, AtOnce, OnceRecorded };
// Which of the two buffers a manager that mirrors them puts into the other.
enum class Mirrored { SelectionOntoClipboard, ClipboardOntoSelection };
// What comes after Leo's selection mirrored onto the clipboard and a switch to Dana: a new selection of hers,
// which the manager then mirrors too, or serves without taking the clipboard anew.
enum class Since { Nothing, NewSelection, NewSelectionMirrored, NewSelectionServedUntold };

// Another owner's contents, which note each type read of them: the clipboard keeps them past the test.
class ReadWatchedMimeData final : public QMimeData
{
public:
    explicit ReadWatchedMimeData(std::shared_ptr<QStringList> read) : m_read(std::move(read)) {}

protected:
    QVariant retrieveData(const QString &type, QMetaType metaType) const override
    {
        *m_read << type;
        return QMimeData::retrieveData(type, metaType);
    }

private:
    std::shared_ptr<QStringList> m_read;
};

} // namespace

// The program's one clipboard history per patient, with two windows (two ClipboardManager views) over it, as
// File > New Window opens them: both show and write one list, and the one watch of the clipboard knows the
// latest copy's patient in every window.
class ClipboardHistoriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ClipboardTestSettings::clear();
        m_activity.setActive(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("there at start"));
        setSelection(QString(), false);
        m_histories =
            std::make_unique<ClipboardHistories>(ClipboardSeams{&m_pasteboard, &m_activity, [] { return now; }});
        m_a = std::make_unique<ClipboardManager>(m_histories.get(), leo);
        m_b = std::make_unique<ClipboardManager>(m_histories.get(), leo);
    }

    void cleanup()
    {
        m_a.reset();
        m_b.reset();
        m_histories.reset();
    }

    void deleteInOneWindow_staysDeletedInEveryWindowAndInTheStore_data()
    {
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("history");
        const QString next = QStringLiteral("next copy Search Timeline");
        const QString pasted = QStringLiteral("pasted paste Ask");
        const QString other = QStringLiteral("other copy Search Timeline");
        QTest::newRow("delete, then a copy in A") << false << "copy in A" << QStringList{next, other};
        QTest::newRow("delete, then a paste in B") << false << "paste in B" << QStringList{pasted, other};
        QTest::newRow("delete, then a paste in A and a copy in B")
            << false << "paste in A, copy in B" << QStringList{next, pasted, other};
        QTest::newRow("clear all, then a copy in A") << true << "copy in A" << QStringList{next};
        QTest::newRow("clear all, then a paste in B") << true << "paste in B" << QStringList{pasted};
        QTest::newRow("clear all, then a paste in A and a copy in B")
            << true << "paste in A, copy in B" << QStringList{next, pasted};
    }

    void deleteInOneWindow_staysDeletedInEveryWindowAndInTheStore()
    {
        QFETCH(bool, clearAll);
        QFETCH(QString, then);
        QFETCH(QStringList, history);
        copyInField(*m_a, QStringLiteral("SECRET"));
        copyInField(*m_a, QStringLiteral("other"));
        QCOMPARE(describe(m_b->items()), describe(m_a->items()));
        const QList<QUuid> ids = idsOf(m_a->items());
        m_a->deleteItems(clearAll ? QSet<QUuid>(ids.cbegin(), ids.cend()) : QSet<QUuid>{ids.last()});

        if (then.startsWith(QLatin1String("paste in A")))
            m_a->record(ClipboardActionType::Paste, QStringLiteral("pasted"), QStringLiteral("Ask"));
        if (then == QLatin1String("paste in B"))
            m_b->record(ClipboardActionType::Paste, QStringLiteral("pasted"), QStringLiteral("Ask"));
        if (then.endsWith(QLatin1String("copy in A")))
            copyInField(*m_a, QStringLiteral("next"));
        if (then.endsWith(QLatin1String("copy in B")))
            copyInField(*m_b, QStringLiteral("next"));
        // Each window's poll, as the timer would run it; they are one.
        m_a->pollPasteboard();
        m_b->pollPasteboard();

        QCOMPARE(describe(m_a->items()), history);
        QCOMPARE(describe(m_b->items()), history);
        QCOMPARE(describe(ClipboardManager::loadHistory(leo)), history);
    }

    void copyInAField_isRecordedOnceWithItsSource_byNoWindowsPoll()
    {
        QWidget window;
        auto *field = new ClipboardTrackingTextField(m_a.get(), search, search, &window);
        field->setText(QStringLiteral(" Leo: warfarin 5 mg "));
        field->selectAll();
        field->performClipboardAction(ClipboardActionType::Copy);
        m_b->pollPasteboard();
        m_a->pollPasteboard();

        const QStringList once{QStringLiteral("Leo: warfarin 5 mg copy Search Timeline")};
        QCOMPARE(describe(m_a->items()), once);
        QCOMPARE(describe(m_b->items()), once);
        QCOMPARE(describe(ClipboardManager::loadHistory(leo)), once);
    }

    // A change of the clipboard that no field recorded (a label's text copied, say) is a copy from "App" of the
    // patient shown in the window that had the focus when it was made, however soon the focus moves on.
    void poll_recordsACopyFromAppOnce_underThePatientOfTheWindowInFront()
    {
        const std::unique_ptr<QWidget> windowA = openWindow(), windowB = openWindow();
        ClipboardManager shownInA(m_histories.get(), leo, windowA.get());
        ClipboardManager shownInB(m_histories.get(), dana, windowB.get());
        copyInField(shownInB, QStringLiteral("Dana's note"));
        bringToFront(windowA.get());
        QGuiApplication::clipboard()->setText(QStringLiteral("copied in A"));
        bringToFront(windowB.get());
        shownInB.pollPasteboard();
        shownInA.pollPasteboard();

        QCOMPARE(describe(shownInA.items()), QStringList{"copied in A copy App"});
        QCOMPARE(describe(shownInB.items()), QStringList{"Dana's note copy Search Timeline"});
        QCOMPARE(describe(m_a->items()), describe(shownInA.items()));
        QCOMPARE(m_a->lastCopySource()->patientID, leo);
        QVERIFY(shownInB.clipboardHoldsAnotherPatientsCopy());
    }

    void copyThatNothingRecords_isLeosWhateverComesNext_data()
    {
        QTest::addColumn<Then>("then");
        QTest::addColumn<bool>("twoWindows");
        QTest::addColumn<TakenOver>("takenOver");
        QTest::newRow("a switch") << Then::Switch << false << TakenOver::Never;
        QTest::newRow("another application in front") << Then::OtherApplication << false << TakenOver::Never;
        QTest::newRow("the window closed") << Then::Close << false << TakenOver::Never;
        QTest::newRow("two windows, a switch") << Then::Switch << true << TakenOver::Never;
        QTest::newRow("two windows, another application in front")
            << Then::OtherApplication << true << TakenOver::Never;
        QTest::newRow("two windows, the other window in front") << Then::OtherWindow << true << TakenOver::Never;
        QTest::newRow("two windows, the window closed") << Then::Close << true << TakenOver::Never;
        for (const auto &[when, name] :
             {std::pair(TakenOver::AtOnce, "at once"), {TakenOver::OnceRecorded, "once recorded"}}) {
            QTest::addRow("taken over %s", name) << Then::Nothing << false << when;
            QTest::addRow("taken over %s, a switch", name) << Then::Switch << false << when;
            QTest::addRow("taken over %s, another application in front", name)
                << Then::OtherApplication << false << when;
            QTest::addRow("two windows, taken over %s, the other window in front", name)
                << Then::OtherWindow << true << when;
        }
    }

    // A copy of a text that records nothing itself is Leo's, from "App", however soon after it the window
    // turns to Dana, the program goes to the back or the window closes: a paste under Dana asks first. A
    // clipboard manager taking it over unchanged, before or after it is recorded, changes none of that.
    void copyThatNothingRecords_isLeosWhateverComesNext()
    {
        QFETCH(Then, then);
        QFETCH(bool, twoWindows);
        QFETCH(TakenOver, takenOver);
        // Only the windows of this case, so that Leo is held by none but the first.
        m_a.reset();
        m_b.reset();
        PatientWindow leos = openPatientWindow(m_histories.get(), leo, QStringLiteral("Leo: mild persistent asthma"));
        PatientWindow danas;
        if (twoWindows)
            danas = openPatientWindow(m_histories.get(), dana, QStringLiteral("Dana's entry"));

        copyAll(leos.text);
        if (takenOver == TakenOver::OnceRecorded)
            QTRY_COMPARE(leos.view->items().size(), 1);
        if (takenOver != TakenOver::Never)
            setByAnotherOwner(leos.text->text());
        if (then == Then::Switch)
            leos.view->switchPatient(dana);
        if (then == Then::OtherApplication)
            m_activity.setActive(false);
        if (then == Then::OtherWindow)
            bringToFront(danas.window.get());
        if (then == Then::Close)
            leos.window.reset();

        const QStringList leosCopy{"Leo: mild persistent asthma copy App"};
        QTRY_COMPARE(describe(ClipboardManager::loadHistory(leo)), leosCopy);
        m_activity.setActive(true);
        if (!twoWindows)
            danas = then == Then::Close ? openPatientWindow(m_histories.get(), dana, QString()) : std::move(leos);
        danas.view->switchPatient(dana);
        QTRY_VERIFY(!danas.view->isLoading());
        danas.view->pollPasteboard();
        QVERIFY(danas.view->items().isEmpty());
        QVERIFY(ClipboardManager::loadHistory(dana).isEmpty());
        QCOMPARE(describe(ClipboardManager::loadHistory(leo)), leosCopy);
        QVERIFY(pasteAsks(danas));
    }

    // What follows a copy taken over is recorded as ever: the user's second copy of the same text, and another
    // application's other text.
    void copiesAfterATakeOver_areRecordedAsEver()
    {
        PatientWindow leos = openPatientWindow(m_histories.get(), leo, QStringLiteral("Leo: mild persistent asthma"));
        for (int copy = 0; copy < 2; ++copy) {
            copyAll(leos.text);
            setByAnotherOwner(leos.text->text());
        }
        setByAnotherOwner(QStringLiteral("copied elsewhere"));
        leos.view->pollPasteboard();

        QCOMPARE(describe(ClipboardManager::loadHistory(leo)),
                 (QStringList{"copied elsewhere copy App", "Leo: mild persistent asthma copy App",
                              "Leo: mild persistent asthma copy App"}));
    }

    void textMirroredIntoTheOtherBuffer_staysLeosAndAsks_data()
    {
        QTest::addColumn<Mirrored>("mirrored");
        QTest::addColumn<bool>("switchBetween");
        QTest::addColumn<bool>("inTheBack");
        QTest::addColumn<bool>("bothTakenOver");
        for (const auto &[mirrored, name] :
             {std::pair(Mirrored::SelectionOntoClipboard, "selection onto the clipboard"),
              {Mirrored::ClipboardOntoSelection, "clipboard onto the selection"}}) {
            QTest::addRow("%s, then a switch", name) << mirrored << false << false << false;
            QTest::addRow("%s after a switch", name) << mirrored << true << false << false;
            QTest::addRow("%s after a switch, another application in front", name) << mirrored << true << true << false;
            QTest::addRow("%s after a switch, then both taken over", name) << mirrored << true << false << true;
        }
    }

    // Leo's text that the program put in one buffer, served unchanged by another owner in the other, however
    // soon after a switch to Dana: still Leo's in both, so that any paste of it under Dana asks, and no new copy.
    void textMirroredIntoTheOtherBuffer_staysLeosAndAsks()
    {
        QFETCH(Mirrored, mirrored);
        QFETCH(bool, switchBetween);
        QFETCH(bool, inTheBack);
        QFETCH(bool, bothTakenOver);
        m_a.reset();
        m_b.reset();
        const QString text = QStringLiteral("Leo: mild persistent asthma");
        PatientWindow shown = openPatientWindow(m_histories.get(), leo, text);
        // Selected with the mouse in Leo's entry detail, or copied there by what records nothing itself.
        if (mirrored == Mirrored::SelectionOntoClipboard)
            setSelection(text, true);
        else
            copyAll(shown.text);
        if (switchBetween)
            shown.view->switchPatient(dana);
        m_activity.setActive(!inTheBack);
        if (mirrored == Mirrored::SelectionOntoClipboard || bothTakenOver)
            setByAnotherOwner(text);
        if (mirrored == Mirrored::ClipboardOntoSelection || bothTakenOver)
            setSelection(text, false);

        m_activity.setActive(true);
        shown.view->switchPatient(dana);
        QTRY_VERIFY(!shown.view->isLoading());
        shown.view->pollPasteboard();
        QVERIFY(shown.view->items().isEmpty());
        QVERIFY(ClipboardManager::loadHistory(dana).isEmpty());
        // Recorded for Leo, not shown, once his stored history has been read.
        QTRY_COMPARE(describe(ClipboardManager::loadHistory(leo)),
                     mirrored == Mirrored::ClipboardOntoSelection ? QStringList{text + " copy App"} : QStringList());
        QVERIFY(shown.view->selectionHoldsAnotherPatientsText());
        QVERIFY(shown.view->isAnotherPatientsCopy(text));
        QVERIFY(pasteAsks(shown));
        QVERIFY(!shown.view->selectionHoldsAnotherPatientsText(leo));
        QVERIFY(!shown.view->clipboardHoldsAnotherPatientsCopy(leo));
    }

    void selectionMirroredOntoTheClipboard_staysLeosWhateverIsSelectedSince_data()
    {
        QTest::addColumn<bool>("isMirrorTold");
        QTest::addColumn<Since>("since");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing since") << true << Since::Nothing << true;
        QTest::newRow("Dana's selection, pasted at once") << true << Since::NewSelection << true;
        QTest::newRow("Dana's selection, mirrored") << true << Since::NewSelectionMirrored << false;
        QTest::newRow("Dana's selection, served without a change") << true << Since::NewSelectionServedUntold << false;
        // The manager held the clipboard before (a copy elsewhere, under Leo) and serves his line untold.
        QTest::newRow("untold mirror, Dana's selection, pasted at once") << false << Since::NewSelection << true;
        QTest::newRow("untold mirror, Dana's selection, served untold")
            << false << Since::NewSelectionServedUntold << false;
    }

    // Leo's line selected with the mouse, which a manager puts on the clipboard; under Dana, her note selected
    // all, then Ctrl+V: Leo's line asks, whatever is selected since, and a paste inserts what the clipboard holds
    // then, also when its owner changed it without taking the clipboard anew.
    void selectionMirroredOntoTheClipboard_staysLeosWhateverIsSelectedSince()
    {
        QFETCH(bool, isMirrorTold);
        QFETCH(Since, since);
        QFETCH(bool, asks);
        m_a.reset();
        m_b.reset();
        const QString leos = QStringLiteral("Leo: mild persistent asthma"), danas = QStringLiteral("Dana: knee pain");
        PatientWindow shown = openPatientWindow(m_histories.get(), leo, leos);
        // What the clipboard keeps, and its owner changes without taking the clipboard anew.
        auto *served = new QMimeData;
        served->setText(isMirrorTold ? leos : QStringLiteral("Copied elsewhere"));
        if (!isMirrorTold) {
            setByAnotherOwner(served);
            shown.view->pollPasteboard();
        }
        setSelection(leos, true);
        if (isMirrorTold)
            setByAnotherOwner(served);
        else
            served->setText(leos);
        // The program in front looks at the change.
        shown.view->pollPasteboard();
        shown.view->switchPatient(dana);
        QTRY_VERIFY(!shown.view->isLoading());
        if (since != Since::Nothing)
            setSelection(danas, true);
        if (since == Since::NewSelectionMirrored)
            setByAnotherOwner(danas);
        if (since == Since::NewSelectionServedUntold)
            served->setText(danas);

        const auto [asked, pasted] = pasteIntoNewEntry(shown, QStringLiteral("allowPaste"));
        QCOMPARE(asked, asks);
        QCOMPARE(pasted, asks ? leos : danas);
    }

    // An empty text is nobody's: another owner's empty clipboard after an empty selection in Leo's window is no
    // copy of his.
    void emptyTextInTheOtherBuffer_isNoMirror()
    {
        m_a.reset();
        m_b.reset();
        PatientWindow shown = openPatientWindow(m_histories.get(), leo, QStringLiteral("Leo: asthma"));
        setSelection(QString(), true);
        setByAnotherOwner(QString());
        shown.view->switchPatient(dana);
        QTRY_VERIFY(!shown.view->isLoading());
        QVERIFY(!shown.view->clipboardHoldsAnotherPatientsCopy());
    }

    // A file of Leo's put back on the clipboard stays his copy while another owner offers the same bytes.
    void copyBackOfAFile_takenOverUnchanged_staysLeosCopy()
    {
        const ClipboardFile scan{QStringLiteral("scan.pdf"), QStringLiteral("application/pdf"), "%PDF scan"};
        copyToPasteboard(
            ClipboardItem{QUuid::createUuid(), scan.filename, scan, ClipboardActionType::Copy, app, now, leo},
            m_a.get());
        for (const QByteArray &bytes : {scan.data, QByteArray("%PDF other")}) {
            auto *data = new QMimeData;
            data->setData(scan.mimeType, bytes);
            setByAnotherOwner(data);
            QCOMPARE(m_b->clipboardHoldsAnotherPatientsCopy(dana), bytes == scan.data);
        }
    }

    void anotherOwnersCopy_afterACopyBack_isReadOnlyByAPaste_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("othersType");
        QTest::addColumn<QStringList>("readByAPaste");
        const QString pdf = QStringLiteral("application/pdf"), image = QStringLiteral("image/png");
        QTest::newRow("a file, then another of its type") << pdf << QByteArray("%PDF scan") << pdf << QStringList{pdf};
        QTest::newRow("an image, then another") << image << png(redSquare()) << image << QStringList{image};
        QTest::newRow("a file, then an image") << pdf << QByteArray("%PDF scan") << image << QStringList();
    }

    // Another owner's image or file after a copy back may be large, or made slowly on request: nothing of it is
    // read at its change, by the poll or as the program goes to the back, only by a paste, which reads it anyway.
    void anotherOwnersCopy_afterACopyBack_isReadOnlyByAPaste()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, othersType);
        QFETCH(QStringList, readByAPaste);
        const ClipboardFile file{QStringLiteral("scan"), type, bytes};
        copyToPasteboard(
            ClipboardItem{QUuid::createUuid(), file.filename, file, ClipboardActionType::Copy, app, now, leo},
            m_a.get());
        QTRY_VERIFY(m_b->clipboardHoldsAnotherPatientsCopy(dana));

        const auto read = std::make_shared<QStringList>();
        auto *others = new ReadWatchedMimeData(read);
        others->setData(othersType, "other bytes");
        setByAnotherOwner(others);
        m_a->pollPasteboard();
        m_activity.setActive(false);
        m_activity.setActive(true);
        QCOMPARE(*read, QStringList());
        QVERIFY(!m_b->clipboardHoldsAnotherPatientsCopy(dana));
        QCOMPARE(*read, readByAPaste);
    }

    void anotherOwnersChanges_areReadByThePollOnceEach_andByEachPaste_data()
    {
        QTest::addColumn<QClipboard::Mode>("elsewhere");
        QTest::addColumn<bool>("inTheBack");
        QTest::addColumn<bool>("handsOver");
        QTest::addColumn<int>("readBeforeAPaste");
        QTest::addColumn<int>("readByTwoPastes");
        // Copied while the program is in front, it is a copy from "App" under Leo.
        QTest::addColumn<bool>("asksUnderDana");
        for (const auto &[handsOver, name] : {std::pair(true, ""), {false, ", never handed over"}}) {
            const int byTwo = handsOver ? 2 : 1;
            QTest::addRow("selections in the back%s", name)
                << QClipboard::Selection << true << handsOver << 0 << byTwo << false;
            QTest::addRow("copies in the back%s", name)
                << QClipboard::Clipboard << true << handsOver << 0 << byTwo << false;
            QTest::addRow("selections in front%s", name)
                << QClipboard::Selection << false << handsOver << 0 << byTwo << false;
            QTest::addRow("copies in front%s", name)
                << QClipboard::Clipboard << false << handsOver << 3 << (handsOver ? 2 : 0) << handsOver;
        }
    }

    // After Leo's text copied, or selected, here: another program's selections, or copies, are read by the poll
    // once each while the program is in front, never in the back, and by each paste as they are then, but not
    // again once their owner failed to hand them over.
    void anotherOwnersChanges_areReadByThePollOnceEach_andByEachPaste()
    {
        QFETCH(QClipboard::Mode, elsewhere);
        QFETCH(bool, inTheBack);
        QFETCH(bool, handsOver);
        QFETCH(int, readBeforeAPaste);
        QFETCH(int, readByTwoPastes);
        QFETCH(bool, asksUnderDana);
        const QString leos = QStringLiteral("Leo: asthma");
        elsewhere == QClipboard::Selection ? copyInField(*m_a, leos) : setSelection(leos, true);
        m_activity.setActive(!inTheBack);
        const auto read = std::make_shared<QStringList>();
        m_selectionReads = 0;
        for (int change = 0; change < 3; ++change) {
            // What Qt gives of an owner that never hands its text over, once it has waited for it.
            const QString others = handsOver ? QStringLiteral("elsewhere %1").arg(change) : QString();
            if (elsewhere == QClipboard::Selection) {
                setSelection(others, false);
            } else {
                auto *data = new ReadWatchedMimeData(read);
                data->setText(others);
                setByAnotherOwner(data);
            }
            m_a->pollPasteboard();
        }
        m_activity.setActive(true);
        m_b->pollPasteboard();
        QCOMPARE(read->count(QStringLiteral("text/plain")) + m_selectionReads, readBeforeAPaste);
        for (int paste = 0; paste < 2; ++paste)
            QCOMPARE(elsewhere == QClipboard::Selection ? m_b->selectionHoldsAnotherPatientsText(dana)
                                                        : m_b->clipboardHoldsAnotherPatientsCopy(dana),
                     asksUnderDana);
        QCOMPARE(read->count(QStringLiteral("text/plain")) + m_selectionReads, readBeforeAPaste + readByTwoPastes);
    }

    // A copy of a text that records nothing, at once a field's copy, then the field's item copied back, all
    // before any is recorded: each once, in the order made; the field's as the field recorded it.
    void copiesInOneTurn_areRecordedOnceEach_inTheOrderMade()
    {
        m_a.reset();
        m_b.reset();
        PatientWindow leos = openPatientWindow(m_histories.get(), leo, QStringLiteral("Leo's label"));
        auto *field = new ClipboardTrackingTextField(leos.view, search, search, leos.window.get());
        field->setText(QStringLiteral("Leo's field"));
        copyAll(leos.text);
        field->selectAll();
        field->performClipboardAction(ClipboardActionType::Copy);
        copyToPasteboard(leos.view->items().first(), leos.view);
        leos.view->pollPasteboard();

        const QStringList history{"Leo's field copy Search Timeline", "Leo's label copy App"};
        QCOMPARE(describe(leos.view->items()), history);
        QCOMPARE(describe(ClipboardManager::loadHistory(leo)), history);
        QCOMPARE(leos.view->lastCopySource()->changeCount, m_pasteboard.changeCount());
    }

    void copyInOneWindow_thenASwitch_makesAPasteInTheOtherAsk()
    {
        copyInField(*m_b, QStringLiteral("Leo: penicillin allergy"));
        m_b->switchPatient(dana);
        // An entry form opened for Dana in A, before A has followed.
        QVERIFY(m_a->clipboardHoldsAnotherPatientsCopy(dana));
        m_a->switchPatient(dana);
        QTRY_VERIFY(!m_a->isLoading());
        m_a->pollPasteboard();
        m_b->pollPasteboard();

        QVERIFY(m_a->clipboardHoldsAnotherPatientsCopy());
        QVERIFY(m_a->isAnotherPatientsCopy(QStringLiteral("Leo: penicillin allergy")));
        QCOMPARE(m_a->lastCopySource()->patientID, leo);
        QVERIFY(m_a->items().isEmpty());
        QVERIFY(ClipboardManager::loadHistory(dana).isEmpty());
        QCOMPARE(describe(ClipboardManager::loadHistory(leo)),
                 QStringList{"Leo: penicillin allergy copy Search Timeline"});
        // A copy made since, anywhere, no longer asks.
        copyInField(*m_a, QStringLiteral("Dana's note"));
        QVERIFY(!m_b->clipboardHoldsAnotherPatientsCopy());
    }

    // Both windows come to Dana while her history is read; what either does meanwhile applies to it, also when
    // both have left before the read came.
    void changesInEitherWindowWhileLoading_applyToTheOneStoredHistory_data()
    {
        QTest::addColumn<bool>("leaveBeforeTheRead");
        QTest::newRow("read while shown") << false;
        QTest::newRow("left before the read") << true;
    }

    void changesInEitherWindowWhileLoading_applyToTheOneStoredHistory()
    {
        QFETCH(bool, leaveBeforeTheRead);
        const ClipboardItem d1{QUuid::createUuid(), "d1", std::nullopt, ClipboardActionType::Copy, app, now, dana};
        const ClipboardItem d2{QUuid::createUuid(), "d2", std::nullopt, ClipboardActionType::Copy, app, now, dana};
        ClipboardManager::saveHistory({d1, d2}, dana);
        m_a->switchPatient(dana);
        m_b->switchPatient(dana);
        copyInField(*m_b, QStringLiteral("new"));
        m_a->deleteItems({d1.id});
        if (leaveBeforeTheRead) {
            m_a->switchPatient(leo);
            m_b->switchPatient(leo);
        }

        const QStringList history{"new copy Search Timeline", "d2 copy App"};
        QTRY_COMPARE(describe(ClipboardManager::loadHistory(dana)), history);
        QTRY_VERIFY(m_histories->holds(dana) != leaveBeforeTheRead);
        if (!leaveBeforeTheRead)
            QCOMPARE(describe(m_b->items()), history);
    }

private:
    // Another owner (a clipboard manager, another application) sets the clipboard while the program is in front.
    void setByAnotherOwner(QMimeData *data)
    {
        m_anotherOwnerSets = true;
        QGuiApplication::clipboard()->setMimeData(data);
        m_anotherOwnerSets = false;
    }

    void setByAnotherOwner(const QString &text)
    {
        auto *data = new QMimeData;
        data->setText(text);
        setByAnotherOwner(data);
    }

    // The selection buffer changes, made by the program (a mouse selection in its text) or by another owner. The
    // offscreen platform has none: the pasteboard reads this one, told as the platform tells a change.
    void setSelection(const QString &text, bool byTheProgram)
    {
        m_selection = text;
        m_programSelected = byTheProgram;
        Q_EMIT QGuiApplication::clipboard()->selectionChanged();
    }

    ClipboardTestSettings m_settings;
    ApplicationActivity m_activity{true};
    bool m_anotherOwnerSets = false;
    QString m_selection;
    bool m_programSelected = false;
    int m_selectionReads = 0;
    // Here every change of the clipboard made while the program is in front is its own, but another owner's.
    Pasteboard m_pasteboard{QGuiApplication::clipboard(),
                            PasteboardSeams{[this] { return m_activity.isActive() && !m_anotherOwnerSets; },
                                            [this] { return m_programSelected; },
                                            [this] {
                                                ++m_selectionReads;
                                                return m_selection;
                                            }}};
    std::unique_ptr<ClipboardHistories> m_histories;
    std::unique_ptr<ClipboardManager> m_a, m_b;
};

QTEST_MAIN(ClipboardHistoriesTest)
#include "ClipboardHistoriesTest.moc"
