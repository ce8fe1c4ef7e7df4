#pragma once

#include <QObject>

// Qt's line edits replace their selection with whatever a paste brings, also with nothing: the Paste keys with a
// clipboard that holds no text (X11's while nobody owns it, or an image) delete the selected text. Installed once
// on the application, it keeps the Paste keys from every line edit while the clipboard holds no text. The context
// menu offers no Paste then, and a middle click or a drop without text changes nothing already. Usage, once per
// application (later calls do nothing):
//   LineEditPasteGuard::install();
class LineEditPasteGuard final : public QObject
{
    Q_OBJECT

public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LineEditPasteGuard(QObject *parent) : QObject(parent) {}
};
