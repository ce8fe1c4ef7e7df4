#pragma once

#include <QClipboard>
#include <QPlainTextEdit>

#include <functional>
#include <optional>

// The program's multi-line plain text editor: every paste and drop into it (the Paste keys, the context menu, a
// middle click, a drop) takes a non-empty text or nothing. Qt 6.4 crashes when a source without formats reaches
// QPlainTextEdit::insertFromMimeData, and that is what X11's clipboard and selection are while nobody owns them
// (nothing copied since login, or the copying program has quit). An editor that checks a paste before it goes in
// does so in insertAcceptedText(); one that knows a better way to read a source's text says so in offeredText().
//
// Qt reads the clipboard or the selection itself at each paste and at each opening of the context menu, so an
// owner that never answers holds the window every time. An editor given a reading of the buffers (the program's
// pasteboard, which asks again no owner that failed to answer at a change) takes a paste's text from it instead.
class PlainTextEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    // What a paste takes from a buffer now; empty when nothing.
    using PastedText = std::function<QString(QClipboard::Mode)>;

    explicit PlainTextEditor(QWidget *parent = nullptr) : QPlainTextEdit(parent) {}
    // Pastes read through `pastedText`; without one, as Qt reads them.
    explicit PlainTextEditor(PastedText pastedText, QWidget *parent = nullptr)
        : QPlainTextEdit(parent), m_pastedText(std::move(pastedText))
    {
    }

protected:
    bool canInsertFromMimeData(const QMimeData *source) const final;
    void insertFromMimeData(const QMimeData *source) final;
    // Inserts `text`, the non-empty text of `source`, read once: another program's may be large.
    virtual void insertAcceptedText(const QMimeData *source, const QString &text);
    // The text a paste or drop of `source` inserts; empty when none.
    virtual QString offeredText(const QMimeData *source) const;
    // Which buffer a paste takes `source` from; none for a drop.
    static std::optional<QClipboard::Mode> bufferOf(const QMimeData *source);

private:
    PastedText m_pastedText;
};
