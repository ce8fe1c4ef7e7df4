#include "LineEditPasteGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

void LineEditPasteGuard::install()
{
    static QPointer<LineEditPasteGuard> guard;
    if (guard)
        return;
    guard = new LineEditPasteGuard(qApp);
    qApp->installEventFilter(guard);
}

bool LineEditPasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    return event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched) &&
           static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste) &&
           QGuiApplication::clipboard()->text().isEmpty();
}
