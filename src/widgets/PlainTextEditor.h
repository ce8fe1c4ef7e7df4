#pragma once

#include <QPlainTextEdit>

// The program's multi-line plain text editor: every paste and drop into it (the Paste keys, the context menu, a
// middle click, a drop) takes a non-empty text or nothing. Qt 6.4 crashes when a source without formats reaches
// QPlainTextEdit::insertFromMimeData, and that is what X11's clipboard and selection are while nobody owns them
// (nothing copied since login, or the copying program has quit). An editor that checks a paste before it goes in
// does so in insertAcceptedText(); one that knows a better way to read a source's text says so in offeredText().
class PlainTextEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PlainTextEditor(QWidget *parent = nullptr) : QPlainTextEdit(parent) {}

protected:
    bool canInsertFromMimeData(const QMimeData *source) const final;
    void insertFromMimeData(const QMimeData *source) final;
    // Inserts `text`, the non-empty text of `source`, read once: another program's may be large.
    virtual void insertAcceptedText(const QMimeData *source, const QString &text);
    // The text a paste or drop of `source` inserts; empty when none.
    virtual QString offeredText(const QMimeData *source) const;
};
