#pragma once

#include <QDialog>

class QLabel;

// Shown while the program waits to quit until the changes still on their way to the service, a sign-out asked
// for, and the keychain's writes have ended. It blocks nothing: the windows stay usable. "Quit Now" asks to leave
// without waiting; "Cancel" (or Escape) keeps the program running. A change that fails meanwhile is shown here
// and the program stays, so that nothing is lost in silence.
class SavingChangesDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit SavingChangesDialog(QWidget *parent = nullptr);

    void showSavingChanges();
    // The changes have ended; a sign-out asked for, or its delete of the stored password, is still on its way.
    void showSigningOut();
    void showFailure(const QString &description);
    // The note of a sign-out could not be written: leaving before the keychain's delete leaves the password stored.
    void setSignOutUnnoted(bool unnoted);

Q_SIGNALS:
    void quitNowChosen();

private:
    void showWaiting(const QString &text);

    QLabel *m_text = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_unnoted = nullptr;
};
