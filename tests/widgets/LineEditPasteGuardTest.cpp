#include "widgets/LineEditPasteGuard.h"

#include "StateWaits.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

// The Paste keys in a line edit with nothing to paste leave its selected text as it was.
class LineEditPasteGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pasteKey_keepsTheSelection_unlessTheClipboardHoldsAText_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        const QList<std::pair<const char *, QKeyCombination>> keys{{"Ctrl+V", Qt::CTRL | Qt::Key_V},
                                                                   {"Shift+Insert", Qt::SHIFT | Qt::Key_Insert}};
        for (const auto &[name, key] : keys) {
            QTest::newRow(QByteArray(name) + ", no formats") << key << "no formats"
                                                             << "Leo";
            QTest::newRow(QByteArray(name) + ", an empty text") << key << ""
                                                                << "Leo";
            QTest::newRow(QByteArray(name) + ", only an image") << key << "image"
                                                                << "Leo";
            QTest::newRow(QByteArray(name) + ", a text") << key << "Dana"
                                                         << "Dana";
        }
    }

    void pasteKey_keepsTheSelection_unlessTheClipboardHoldsAText()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        auto *data = new QMimeData;
        if (clipboard == QLatin1String("image"))
            data->setImageData(QImage(2, 2, QImage::Format_RGB32));
        else if (clipboard != QLatin1String("no formats"))
            data->setText(clipboard);
        QGuiApplication::clipboard()->setMimeData(data);
        LineEditPasteGuard guard([](QClipboard::Mode mode) { return QGuiApplication::clipboard()->text(mode); });
        QLineEdit field(QStringLiteral("Leo"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field, StateWaits::timeoutMs));
        field.selectAll();

        QTest::keyClick(&field, key.key(), key.keyboardModifiers());
        QCOMPARE(field.text(), after);
    }
};

QTEST_MAIN(LineEditPasteGuardTest)
#include "LineEditPasteGuardTest.moc"
