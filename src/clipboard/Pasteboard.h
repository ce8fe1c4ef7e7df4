#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QClipboard;
class QMimeData;

// The system clipboard as the history watches it: a change count that rises with every change of its
// contents (Qt has none, so it counts dataChanged) and is told as it rises, its plain text, its whole contents
// and whether this application made them. Of the selection buffer (X11's middle-click paste) only its changes
// are told, and whether this application made it.
//
// A clipboard manager takes each copy over a few milliseconds after it is made, with the same contents: Qt tells
// of a change, and this application owns the clipboard no more. Handing on unchanged what this application put
// there last is no change here, of the selection buffer as of the clipboard: the copy stays this application's,
// neither recorded again as another's nor parted from its patient.
class Pasteboard final : public QObject
{
    Q_OBJECT

public:
    explicit Pasteboard(QClipboard *clipboard, QObject *parent = nullptr);
    // With `isOwn` telling whether this program made what the clipboard holds, where the platform cannot tell:
    // offscreen every change is this program's, yet the platform never says so.
    Pasteboard(QClipboard *clipboard, std::function<bool()> isOwn, QObject *parent = nullptr);

    int changeCount() const { return m_changeCount; }
    // Absent when the clipboard holds no text (only an image, files, or nothing).
    std::optional<QString> text() const;
    // What the clipboard holds now; null when nothing. Valid until the clipboard changes or changes owner.
    const QMimeData *mimeData() const;
    // Replaces the clipboard's contents; the clipboard takes ownership of data.
    void write(QMimeData *data);
    // Whether this program owns the clipboard now; asked at a change, whether it made that change.
    bool ownsClipboard() const { return m_isOwn(); }
    bool ownsSelection() const;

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
    bool holds(const Contents &contents) const;
    void onDataChanged();
    void onSelectionChanged();

    QClipboard *m_clipboard = nullptr;
    std::function<bool()> m_isOwn;
    int m_changeCount = 0;
    // What this program put on the clipboard, or selected, at the latest change, if that change was its own.
    std::optional<Contents> m_ownContents;
    std::optional<QString> m_ownSelection;
};
