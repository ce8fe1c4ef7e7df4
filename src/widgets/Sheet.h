#pragma once

#include <QDialog>

class QCloseEvent;

// A dialog that closes only through its own buttons: Escape and the window's close button do nothing, so a
// half-typed form or a request on its way is never dropped by accident. A button closes it with dismiss()
// or accept(). The program's own close (a quit) is no accident: it cancels the sheet, so that no open sheet
// keeps the program from leaving.
class Sheet : public QDialog
{
    Q_OBJECT

public:
    explicit Sheet(QWidget *parent = nullptr);

    // Escape: ignored.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // What the sheet's Cancel does; by default, dismiss().
    virtual void cancel();
    // Closes the sheet as cancelled.
    void dismiss();
};
