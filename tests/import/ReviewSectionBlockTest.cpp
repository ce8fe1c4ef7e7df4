/*
 * Tests one review section block on its own. setSection registers the rows without building them.
 * At first there is one tab stop per pending row, plus one more. reach(index, first) then builds
 * every row up to the one asked for and returns that row's first or last control. The test checks
 * the counts before and after building, and that the built rows are laid out in the order of the
 * entries.
 */
#include "import/ReviewSectionBlock.h"
#include "import/DocumentImportManager.h"
#include "import/ReviewTextField.h"

#include <QTest>

#include <algorithm>

namespace
{

// Builds a section tagged "hx" with count entries m0, m1 and so on, with dates rising by one
// second each. The entries are distinct, so their order can be checked.
TaggedPreviewMedbits sectionOf(int count)
{
    TaggedPreviewMedbits section{QStringLiteral("hx"), {}, false};
    for (int i = 0; i < count; ++i)
        section.medbits.append({.id = QStringLiteral("m%1").arg(i),
                                .entryText = QStringLiteral("Suggestion %1").arg(i),
                                .translated = std::nullopt,
                                .language = std::nullopt,
                                .date = 1700000000 + i,
                                .isApproxDate = false,
                                .isLocked = false,
                                .isStarred = false,
                                .tags = {QStringLiteral("hx")}});
    return section;
}

} // namespace

// One section of the review on its own: rows are built only when asked for, and stand in the entries' order.
class ReviewSectionBlockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabReachingAnUnbuiltRow_buildsTheRowsUpToIt_inOrder()
    {
        DocumentImportManager manager;
        ReviewSectionBlock block(QStringLiteral("hx"), manager.review(), nullptr);
        block.resize(520, 400);
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        // With 30 entries nothing is built yet: 30 rows are pending and 31 tab stops exist, which
        // is one per pending row plus one.
        block.setSection(sectionOf(30));
        QCOMPARE(block.pendingRows(), 30);
        QCOMPARE(block.tabStops().size(), 31);

        // Asking for row 29, the last row, with false returns its last control. It builds all 30
        // rows on the way.
        QWidget *last = block.reach(29, false);
        QCOMPARE(last->objectName(), QStringLiteral("deleteButton"));
        QVERIFY(last->isVisible());
        QCOMPARE(block.pendingRows(), 0);
        // Built rows have four stops each (text, star, lock, delete), so 1 + 30 * 4 = 121.
        QCOMPARE(block.tabStops().size(), 1 + 30 * 4);
        // The same call with true returns a row's first control, its text editor.
        QCOMPARE(block.reach(4, true)->objectName(), QStringLiteral("entryTextEditor"));

        // New rows get their positions only when the posted layout requests run. Without this,
        // sorting by y would compare stale positions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<ReviewTextField *> fields = block.findChildren<ReviewTextField *>(QStringLiteral("entryTextEditor"));
        std::sort(fields.begin(), fields.end(), [&block](QWidget *a, QWidget *b) {
            return a->mapTo(&block, QPoint()).y() < b->mapTo(&block, QPoint()).y();
        });
        QStringList shown;
        for (ReviewTextField *field : fields)
            shown << field->toPlainText();
        QStringList entries;
        for (const PreviewMedbit &medbit : sectionOf(30).medbits)
            entries << medbit.entryText;
        QCOMPARE(shown, entries);
    }
};

QTEST_MAIN(ReviewSectionBlockTest)
#include "ReviewSectionBlockTest.moc"
