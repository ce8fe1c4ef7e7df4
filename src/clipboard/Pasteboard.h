#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QClipboard;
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

// The system clipboard as the history watches it: a change count that rises with every change of its
// contents (Qt has none, so it counts dataChanged) and is told as it rises, its plain text, its whole contents
// and whether this application made them. Of the selection buffer (X11's middle-click paste) only its changes
// are told, and whether this application made it.
//
// A clipboard manager takes each copy over a few milliseconds after it is made, with the same contents, and
// managers that mirror the two buffers put a copy on the selection buffer, and a selection on the clipboard, about
// half a second later. Qt tells of a change, and this application owns the buffer no more. Another owner serving
// unchanged what this application put on either buffer last is no change of that buffer's contents, or, in the
// other buffer, is this application's again (see clipboardMirrorsSelection): neither recorded as another's copy
// nor parted from its patient.
//
// Another owner's contents are read at its change only when they may be this application's: text when this
// application's last was text. Non-text contents (an image, a file) may be large or made slowly on request, so
// those offered under the type of this application's last non-text copy are taken as handed on unread, and their
// bytes are compared only when a paste asks (holdsChange), when the paste reads the clipboard anyway.
class Pasteboard final : public QObject
{
    Q_OBJECT

public:
    explicit Pasteboard(QClipboard *clipboard, QObject *parent = nullptr);
    // With `isOwn` telling whether this program made what the clipboard holds.
    Pasteboard(QClipboard *clipboard, std::function<bool()> isOwn, QObject *parent = nullptr);
    Pasteboard(QClipboard *clipboard, PasteboardSeams seams, QObject *parent = nullptr);

    int changeCount() const { return m_changeCount; }
    // Whether the clipboard still holds what it held at that change; non-text handed on unread is compared now.
    bool holdsChange(int changeCount) const;
    // Absent when the clipboard holds no text (only an image, files, or nothing).
    std::optional<QString> text() const;
    // What the clipboard holds now; null when nothing. Valid until the clipboard changes or changes owner.
    const QMimeData *mimeData() const;
    // Replaces the clipboard's contents; the clipboard takes ownership of data.
    void write(QMimeData *data);
    // Whether this program owns a buffer now; asked at a change, whether it made that change.
    bool ownsClipboard() const;
    bool ownsSelection() const;
    // Asked at a change: whether another owner has put in this buffer, unchanged, the text this program last put
    // in the other one.
    bool clipboardMirrorsSelection() const { return m_clipboardMirrorsSelection; }
    bool selectionMirrorsClipboard() const { return m_selectionMirrorsClipboard; }

Q_SIGNALS:
    // After the change count has risen.
    void changed();
    void selectionChanged();

private:
    // Enough of the clipboard's contents to know them again: the text, else the bytes of the first type (a file
    // put back from the history offers its own type first).
    struct Contents {
        std::optional<QString> text;
        QString type;
        QByteArray bytes;
    };
    Contents contents() const;
    // Whether another owner's contents may be these unchanged; reads no more than text.
    bool mayHold(const Contents &contents) const;
    QString selectionText() const;
    void onDataChanged();
    void onSelectionChanged();

    QClipboard *m_clipboard = nullptr;
    PasteboardSeams m_seams;
    int m_changeCount = 0;
    // What this program put on the clipboard, or selected, as the buffer holds it since its latest change, if
    // that was this program's own, or its other buffer's mirrored.
    std::optional<Contents> m_ownContents;
    std::optional<QString> m_ownSelection;
    // Another owner offers the own non-text contents' type, unread.
    bool m_handedOnUnread = false;
    bool m_clipboardMirrorsSelection = false;
    bool m_selectionMirrorsClipboard = false;
};
