/*
 * Tests reading a clipboard file out of MIME data, and writing a stored clipboard item back to the
 * application clipboard. initTestCase writes fixture files into a temporary folder, and pathOf
 * resolves bare names against that folder. The data rows build QMimeData from those files, from
 * URLs and from a decoded image. The copy-back tests run a ClipboardManager over a Pasteboard that
 * shares the application clipboard. They check that the item put back replaces the clipboard
 * without adding a recorded item. An image copy-back finishes later, after a pool thread, so those
 * tests wait on the change count or on the pool before they check.
 */
#include "ClipboardTestSettings.h"
#include "RedSquare.h"

#include "clipboard/ApplicationActivity.h"
#include "clipboard/ClipboardManager.h"
#include "clipboard/Pasteboard.h"
#include "clipboard/PasteboardTransfer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace
{

// The bytes hold an embedded NUL and a 0xff byte, and QByteArrayLiteral keeps both in the size.
// Any text conversion or C-string handling on the way to or from the clipboard therefore shows up
// as a byte mismatch.
const QByteArray pdfBytes = QByteArrayLiteral("%PDF-1.4\n\0\xff binary");

// Builds a paste item for patient "A" with a fresh id and the current time. The text defaults to a
// file name, so the "text" row below expects the bytes "scan.pdf" under text/plain.
ClipboardItem itemWith(std::optional<ClipboardFile> file, const QString &text = QStringLiteral("scan.pdf"))
{
    return ClipboardItem{QUuid::createUuid(),
                         text,
                         std::move(file),
                         ClipboardActionType::Paste,
                         QStringLiteral("Clipboard"),
                         QDateTime::currentDateTimeUtc(),
                         QStringLiteral("A")};
}

} // namespace

class PasteboardTransferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The fixtures are a PDF, a file whose extension the rows expect to fall back to
    // application/octet-stream, a file with no extension, a 10-byte file for the limit rows, and
    // an empty folder. Each row refers to them by bare name.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        writeFile(QStringLiteral("report.pdf"), pdfBytes);
        writeFile(QStringLiteral("notes.qqzz"), "n");
        writeFile(QStringLiteral("scan"), "s");
        writeFile(QStringLiteral("ten.bin"), QByteArray(10, 'x'));
        // The folder gives a local URL that exists but is not a readable file, so it goes down the
        // same path as a missing file.
        QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    }

    // Each row gives the URLs to offer, whether an image is also offered, and the byte limit. It
    // also gives the expected file name and type, both empty when no file comes back, and the
    // problem that readClipboardFile reports.
    void readClipboardFile_takesFirstLocalFileElseImage_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<ClipboardFileProblem>("problem");
        const QString pdf = QStringLiteral("report.pdf"), octet = QStringLiteral("application/octet-stream");
        const QString pasted = QStringLiteral("Pasted Image.png"), pngType = QStringLiteral("image/png");
        // Rows that do not test the limit use the program's own maximum, so only the last three
        // rows decide the size checks.
        const qint64 limit = maxClipboardFileBytes;
        QTest::newRow("file wins over image")
            << QStringList{pdf} << true << limit << pdf << "application/pdf" << ClipboardFileProblem::None;
        QTest::newRow("first of several")
            << QStringList{"notes.qqzz", pdf} << false << limit << "notes.qqzz" << octet << ClipboardFileProblem::None;
        QTest::newRow("no extension") << QStringList{"scan"} << false << limit << "scan" << octet
                                      << ClipboardFileProblem::None;
        // A URL that is not a local file is passed over, and the next local file on the list is
        // taken.
        QTest::newRow("web address passed over") << QStringList{"https://example.org/a.txt", pdf} << false << limit
                                                 << pdf << "application/pdf" << ClipboardFileProblem::None;
        QTest::newRow("folder, then image")
            << QStringList{"folder"} << true << limit << pasted << pngType << ClipboardFileProblem::None;
        // A missing file does not stop the image fallback, and the problem stays None. Compare
        // this with the next row: with no image, the missing file is reported as FileUnreadable.
        QTest::newRow("gone file, then image")
            << QStringList{"gone.pdf"} << true << limit << pasted << pngType << ClipboardFileProblem::None;
        QTest::newRow("gone file") << QStringList{"gone.pdf"} << false << limit << QString() << QString()
                                   << ClipboardFileProblem::FileUnreadable;
        QTest::newRow("folder only") << QStringList{"folder"} << false << limit << QString() << QString()
                                     << ClipboardFileProblem::FileUnreadable;
        QTest::newRow("image only") << QStringList() << true << limit << pasted << pngType
                                    << ClipboardFileProblem::None;
        // Text alone yields no file and no problem, so an empty result is not treated as a
        // failure.
        QTest::newRow("nothing") << QStringList() << false << limit << QString() << QString()
                                 << ClipboardFileProblem::None;
        // The limit is inclusive. Ten bytes pass under a limit of 10, while the next row's limit
        // of 9 gives FileTooLarge.
        QTest::newRow("file at the limit")
            << QStringList{"ten.bin"} << false << qint64(10) << "ten.bin" << octet << ClipboardFileProblem::None;
        QTest::newRow("file over the limit") << QStringList{"ten.bin"} << false << qint64(9) << QString() << QString()
                                             << ClipboardFileProblem::FileTooLarge;
        // The limit is one byte below the encoded PNG of the red square. The image is therefore
        // measured as its PNG bytes, and it fails by exactly one byte with ImageTooLarge.
        QTest::newRow("image over the limit") << QStringList() << true << qint64(png(redSquare()).size() - 1)
                                              << QString() << QString() << ClipboardFileProblem::ImageTooLarge;
    }

    void readClipboardFile_takesFirstLocalFileElseImage()
    {
        QFETCH(QStringList, urls);
        QFETCH(bool, withImage);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, filename);
        QMimeData data;
        data.setText(QStringLiteral("text is never a file"));
        QList<QUrl> list;
        // Entries that contain ':' are taken as URLs as written. Bare names become file URLs
        // inside the temporary folder.
        for (const QString &url : urls)
            list << (url.contains(QLatin1Char(':')) ? QUrl(url) : QUrl::fromLocalFile(pathOf(url)));
        if (!list.isEmpty())
            data.setUrls(list);
        if (withImage)
            data.setImageData(redSquare());

        // The problem is preset to a value that no passing row expects. A row expecting None
        // therefore proves that readClipboardFile overwrote it.
        ClipboardFileProblem problem = ClipboardFileProblem::FileTooLarge;
        const std::optional<ClipboardFile> file = readClipboardFile(&data, maxBytes, &problem);
        // A null result compares as an empty file name, so the rows with no file need no separate
        // check.
        QCOMPARE(file ? file->filename : QString(), filename);
        QTEST(problem, "problem");
        if (!file)
            return;
        QTEST(file->mimeType, "mimeType");
        // The pasted image is re-encoded, so its bytes need not match any fixture. It is decoded
        // and compared pixel by pixel instead, while a file must match its bytes on disk exactly.
        if (filename == QStringLiteral("Pasted Image.png"))
            QCOMPARE(QImage::fromData(file->data, "PNG").convertToFormat(QImage::Format_RGB32), redSquare());
        else
            QCOMPARE(file->data, contentsOf(filename));
    }

    // A stored image goes back as its stored bytes under its type, untouched, and as an image once decoded.
    void copyToPasteboard_writesTheItemWithoutRecordingIt_data()
    {
        QTest::addColumn<std::optional<ClipboardFile>>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isImage");
        const QByteArray squarePng = png(redSquare());
        const QString pngType = QStringLiteral("image/png");
        QTest::newRow("text") << std::optional<ClipboardFile>() << "text/plain" << QByteArray("scan.pdf") << false;
        QTest::newRow("image") << std::optional<ClipboardFile>({"a.png", pngType, squarePng}) << pngType << squarePng
                               << true;
        // Bytes that do not decode still go back under their own type. They simply do not also
        // appear as an image.
        QTest::newRow("undecodable image")
            << std::optional<ClipboardFile>({"b.png", pngType, "not png"}) << pngType << QByteArray("not png") << false;
        QTest::newRow("document") << std::optional<ClipboardFile>({"r.pdf", "application/pdf", pdfBytes})
                                  << "application/pdf" << pdfBytes << false;
    }

    void copyToPasteboard_writesTheItemWithoutRecordingIt()
    {
        QFETCH(std::optional<ClipboardFile>, file);
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isImage);
        // Settings are cleared so the manager starts from no recorded items. The copy recorded
        // below is then the only one, which is why the count later is 1.
        ClipboardTestSettings::clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("copied under A"));
        ClipboardManager manager(QStringLiteral("A"), ClipboardSeams{&m_pasteboard, &m_activity, {}});
        // The recorded copy sets the baseline change count that the copy-back must pass.
        manager.record(ClipboardActionType::Copy, QStringLiteral("copied under A"), QStringLiteral("Ask"));
        const int copyCount = m_pasteboard.changeCount();

        // copyToPasteboard may return before the clipboard changes, as image rows finish later.
        // QTRY waits until the change count rises above the baseline.
        copyToPasteboard(itemWith(file), &manager);
        QTRY_VERIFY(m_pasteboard.changeCount() > copyCount);
        // The poll runs after the copy-back so the manager sees the new change count. It must take
        // that change as its own and not record a new item.
        manager.pollPasteboard();

        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->data(format), bytes);
        QCOMPARE(data->hasImage(), isImage);
        if (isImage)
            QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32), redSquare());
        QCOMPARE(data->hasText(), !file);
        // Still one item: the copy-back added nothing to the history, though the change count
        // moved on.
        QCOMPARE(manager.items().size(), 1);
        QCOMPARE(manager.lastKnownChangeCount(), m_pasteboard.changeCount());
        // The item put back is the latest copy, of its own patient.
        QCOMPARE(std::pair(manager.lastCopySource()->patientID, manager.lastCopySource()->changeCount),
                 std::pair(QStringLiteral("A"), m_pasteboard.changeCount()));
    }

    // An image still being decoded for its copy back never replaces what was copied after it.
    void copyToPasteboard_ofAnImage_isOvertakenByALaterCopy_data()
    {
        QTest::addColumn<bool>("byCopyBack");
        QTest::newRow("a copy back of a text") << true;
        QTest::newRow("a copy elsewhere") << false;
    }

    void copyToPasteboard_ofAnImage_isOvertakenByALaterCopy()
    {
        QFETCH(bool, byCopyBack);
        ClipboardManager manager(QStringLiteral("A"), ClipboardSeams{&m_pasteboard, &m_activity, {}});
        // The image copy-back is started first. The text copy-back or direct clipboard write that
        // follows comes while its decoding may still be pending.
        copyToPasteboard(itemWith(ClipboardFile{"a.png", "image/png", png(redSquare())}), &manager);
        if (byCopyBack)
            copyToPasteboard(itemWith(std::nullopt, QStringLiteral("later")), &manager);
        else
            QGuiApplication::clipboard()->setText(QStringLiteral("later"));
        const int changeCount = m_pasteboard.changeCount();

        // Waiting for the pool and then processing events lets the image's late result arrive. The
        // change count and text must stay as the later copy left them.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(m_pasteboard.changeCount(), changeCount);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("later"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
    }

    // A document put back on the clipboard must not be read back in as a pasted file. Otherwise
    // copying it back would offer it again as an attachment.
    void copyToPasteboard_documentIsNotReadBackAsAFile()
    {
        ClipboardManager manager(QStringLiteral("A"), ClipboardSeams{&m_pasteboard, &m_activity, {}});
        copyToPasteboard(itemWith(ClipboardFile{"r.pdf", "application/pdf", pdfBytes}), &manager);
        QVERIFY(!readClipboardFile(m_pasteboard.mimeData()));
    }

private:
    QString pathOf(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

    QByteArray contentsOf(const QString &name) const
    {
        QFile file(pathOf(name));
        // An unreadable file reads as empty bytes, which fails the row's comparison and does not
        // abort the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(pathOf(name));
        // QVERIFY returns from this void helper on failure, so nothing is written to a file that
        // did not open.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ClipboardTestSettings m_settings;
    QTemporaryDir m_folder;
    // m_activity is declared before m_pasteboard, so it is already constructed when the
    // pasteboard's lambda reads it.
    ApplicationActivity m_activity{true};
    // Every change made while the program is in front is its own: a copy back is still recorded by no one.
    Pasteboard m_pasteboard{QGuiApplication::clipboard(), [this] { return m_activity.isActive(); }};
};

QTEST_MAIN(PasteboardTransferTest)
#include "PasteboardTransferTest.moc"
