#pragma once

#include <functional>

class QLineEdit;
class QMenu;

// The context menu that Qt gives a line edit, item for item (texts with their keys, icons, enabled states), built
// without reading the clipboard. Qt's enables Paste by reading it at every opening, a round trip to another
// program's clipboard that an owner which never answers holds 5 s for each type asked; the program instead says
// whether a paste would bring a text, from what it knows of the clipboard. The clipboard's items run what it hands
// in. Left out is Qt's submenu of Unicode control characters, offered only where the platform asks for
// right-to-left extensions, which X11 never does. Usage, in a context menu event:
//   QMenu *menu = LineEditMenu::create(field, !pastedText.isEmpty(), {cut, copy, paste});
//   menu->setAttribute(Qt::WA_DeleteOnClose);
//   menu->popup(event->globalPos());
namespace LineEditMenu
{

struct ClipboardItems {
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
};

// The menu, owned by the caller; Paste, offered in an editable field, is enabled when `canPaste`.
QMenu *create(QLineEdit *field, bool canPaste, const ClipboardItems &clipboard);

} // namespace LineEditMenu
