/*
 * Drives a QLineEdit while a LineEditPasteGuard is alive and checks the effects from outside. The
 * cases are the Paste keys over a selected "Leo" with various clipboard contents, the context
 * menu's Paste against a reading function that counts its calls, and a disabled field. The guard
 * is built from a function that takes a clipboard mode and returns a text. In the first case that
 * function reads the real clipboard; in the others it returns a fixed text.
 */
#include "widgets/LineEditPasteGuard.h"

#include "StateWaits.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWindow>

// The Paste keys in a line edit with nothing to paste leave its selected text as it was; its menu's Paste takes
// what the guard's reading gives.
class LineEditPasteGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pasteKey_keepsTheSelection_unlessTheClipboardHoldsAText_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        // Each key gets the same four clipboards, and only a non-empty text replaces the
        // selection.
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
        // The clipboard takes ownership of this object, so it is not deleted here. If neither
        // branch below runs, it carries no format at all.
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
        // With everything selected, a paste would replace "Leo", so an unchanged text shows that
        // nothing was pasted.
        field.selectAll();

        QTest::keyClick(&field, key.key(), key.keyboardModifiers());
        QCOMPARE(field.text(), after);
    }

    void menuPaste_isOfferedAndInsertsWhatTheReadingGives_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("after");
        QTest::newRow("a text") << "Dana"
                                << "Dana";
        QTest::newRow("nothing") << ""
                                 << "Leo";
    }

    // Qt's own menu would read the clipboard, which holds another text, at its opening and at its Paste.
    void menuPaste_isOfferedAndInsertsWhatTheReadingGives()
    {
        QFETCH(QString, read);
        QFETCH(QString, after);
        // A text other than the reading's, so a Paste that read the clipboard itself would leave
        // "Qt's read" in the field.
        QGuiApplication::clipboard()->setText(QStringLiteral("Qt's read"));
        int reads = 0;
        LineEditPasteGuard guard([&reads, read](QClipboard::Mode) {
            ++reads;
            return read;
        });
        QLineEdit field(QStringLiteral("Leo"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field, StateWaits::timeoutMs));
        field.selectAll();

        // Sent synchronously with the keyboard reason, so the menu can be looked up right after as
        // the active popup.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&field, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Index 5 follows Qt's order of Undo, Redo, a separator, Cut, Copy, then Paste; the next
        // line checks the text.
        QAction *paste = menu->actions().at(5);
        QVERIFY(paste->text().startsWith(QLatin1String("&Paste")));
        QCOMPARE(paste->isEnabled(), !read.isEmpty());
        // A disabled item takes no click; an enabled one reads again.
        paste->trigger();
        menu->close();
        QCOMPARE(field.text(), after);
        // There is one read when the menu opens and one more only when an enabled Paste is
        // triggered: "nothing" gives 1, "a text" gives 2.
        QCOMPARE(reads, read.isEmpty() ? 1 : 2);
    }

    // A disabled field is still sent the keys and the clicks; Qt drops them.
    void disabledField_takesNoPasteAndShowsNoMenu()
    {
        LineEditPasteGuard guard([](QClipboard::Mode) { return QStringLiteral("Dana"); });
        QWidget window;
        auto *field = new QLineEdit(QStringLiteral("Leo"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, StateWaits::timeoutMs));
        field->setEnabled(false);

        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // Uses window coordinates, because the field's geometry is relative to the window, whose
        // handle takes the click.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, field->geometry().center());
        QCOMPARE(field->text(), QStringLiteral("Leo"));
        // No popup means that neither the guard's menu nor Qt's opened.
        QVERIFY(!QApplication::activePopupWidget());
    }
};

QTEST_MAIN(LineEditPasteGuardTest)
#include "LineEditPasteGuardTest.moc"
