#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;

// What a test tells Pasteboard where the platform cannot: whether this program made what a buffer holds
// (offscreen every change is this program's, yet the platform never says so), and the selection buffer's text
// (offscreen has no selection buffer; a test then also sends QClipboard::selectionChanged). Null members ask
// the clipboard.
struct PasteboardSeams {
    std::function<bool()> ownsClipboard;
    std::function<bool()> ownsSelection;
    std::function<QString()> selectionText;
};

// The system clipboard as the history watches it: a change count that rises with every change of its contents
// (Qt has none, so it counts dataChanged) and is told as it rises, its text, its whole contents and whether this
// application made them; and of the selection buffer (X11's middle-click paste) its changes, its text and whether
// this application made it.
//
// Reading another owner's contents is a round trip to that program on the GUI thread: an owner that never
// answers holds it 5 s, and the selection changes at every mouse drag anywhere on the desktop. So a change is
// only counted as it comes, and a buffer is read when asked, as it is then: an owner may change what it serves
// without taking the buffer anew (a pair of autocutsel does), and no change is told. Only that its owner failed
// to answer (it named no type, or gave no text for the text it named) is kept, until the buffer changes again.
//
// Of each buffer the pasteboard keeps what this application last put there, for whoever tells whether another
// owner serves it (a clipboard manager taking a copy over, or mirroring one buffer into the other). Non-text
// contents (an image, a file) may be large or made slowly on request: another owner's are compared byte for byte
// only when they offer the type of this application's own and no text (servesOwnData).
class Pasteboard final : public QObject
{
    Q_OBJECT

public:
    explicit Pasteboard(QClipboard *clipboard, QObject *parent = nullptr);
    // With `isOwn` telling whether this program made what the clipboard holds.
    Pasteboard(QClipboard *clipboard, std::function<bool()> isOwn, QObject *parent = nullptr);
    Pasteboard(QClipboard *clipboard, PasteboardSeams seams, QObject *parent = nullptr);

    int changeCount() const { return m_buffers[QClipboard::Clipboard].changeCount; }
    // The clipboard's change at which this program last put its contents there.
    int ownChangeCount() const { return m_buffers[QClipboard::Clipboard].ownChange; }
    // Whether this program made the latest change of `mode`.
    bool isOwn(QClipboard::Mode mode) const { return m_buffers[mode].isOwn; }
    // The text this program last put in `mode`; none when it put none there, or no text.
    std::optional<QString> ownText(QClipboard::Mode mode) const;
    // Whether another owner serves on the clipboard, unchanged, the non-text contents this program last put there.
    bool servesOwnData() const;
    // The text a buffer offers as text, read now; absent when it holds none (only an image, files, or nothing).
    std::optional<QString> text(QClipboard::Mode mode = QClipboard::Clipboard) const;
    // What a paste of text takes from a buffer now, as QMimeData::text() makes it (files give their addresses);
    // empty when nothing.
    QString pastedText(QClipboard::Mode mode) const;
    // pastedText() as a function, for the editors below this library that paste through it; null without a
    // pasteboard. The pasteboard must outlive the function.
    static std::function<QString(QClipboard::Mode)> pastedTextOf(const Pasteboard *pasteboard);
    // What the clipboard holds now; null when nothing. Valid until the clipboard changes or changes owner.
    const QMimeData *mimeData() const;
    // Replaces the clipboard's contents; the clipboard takes ownership of data.
    void write(QMimeData *data);
    // Whether this program owns a buffer now; asked at a change, whether it made that change.
    bool ownsClipboard() const;
    bool ownsSelection() const;

Q_SIGNALS:
    // After the change count has risen.
    void changed();
    void selectionChanged();

private:
    // Enough of a buffer's contents to know them again: the text, else the bytes of the first type (a file put
    // back from the history offers its own type first).
    struct Contents {
        std::optional<QString> text;
        QString type;
        QByteArray bytes;
    };
    // What a buffer offers.
    struct Offer {
        QStringList types;
        QString text;
    };
    struct Buffer {
        int changeCount = 0;
        bool isOwn = false;
        // What this program last put there, at which of its changes.
        std::optional<Contents> own;
        int ownChange = 0;
        // Its owner failed to answer at its latest change.
        mutable bool unanswered = false;
    };

    void noteChange(QClipboard::Mode mode, bool isOwn);
    // Now, unless the owner failed to answer at this change.
    Offer offer(QClipboard::Mode mode) const;
    Offer readOffer(QClipboard::Mode mode) const;
    Contents contents(QClipboard::Mode mode) const;
    void onDataChanged();
    void onSelectionChanged();

    QClipboard *m_clipboard = nullptr;
    PasteboardSeams m_seams;
    // The clipboard's and the selection's, by mode.
    Buffer m_buffers[2];
};
