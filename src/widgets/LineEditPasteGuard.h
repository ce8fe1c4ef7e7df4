#pragma once

#include <QClipboard>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

// The pastes of every plain line edit of the application, for as long as it lives: the Paste keys, the context
// menu's Paste and, where the platform has a selection buffer, the middle click insert what `pastedText` gives for
// the buffer, and nothing when it gives nothing; the menu offers Paste when it gives a text. Qt's line edits read
// the buffer themselves at each paste and at each opening of the menu, so an owner that never answers holds the
// window every time, and they replace their selection with whatever comes, also with nothing (X11's clipboard
// while nobody owns it, or an image). The program hands in its pasteboard's reading, which asks again no owner
// that failed to answer at a change. A line edit of a type of its own pastes by itself and is left to it.
// Read-only ones take no paste either way, and their menu offers none; disabled ones take none and show no menu.
class LineEditPasteGuard final : public QObject
{
    Q_OBJECT

public:
    using PastedText = std::function<QString(QClipboard::Mode)>;

    explicit LineEditPasteGuard(PastedText pastedText, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu(QLineEdit *field, const QPoint &position) const;
    static void insert(QLineEdit *field, const QString &pasted);
    // Which buffer the event pastes in a line edit; none when it pastes nothing.
    static std::optional<QClipboard::Mode> pasteOf(const QEvent *event);

    PastedText m_pastedText;
};
