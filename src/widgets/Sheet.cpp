#include "Sheet.h"

#include <QCloseEvent>

Sheet::Sheet(QWidget *parent) : QDialog(parent) {}

void Sheet::reject() {}

void Sheet::closeEvent(QCloseEvent *event)
{
    // The user's close is refused. The program's own comes from a quit, which asks every window and gives up at
    // the first that refuses: the sheet goes as its Cancel would.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    cancel();
    QDialog::closeEvent(event);
}

void Sheet::cancel()
{
    dismiss();
}

void Sheet::dismiss()
{
    QDialog::reject();
}
