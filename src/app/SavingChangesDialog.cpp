/*
 * Shows what a leave waits for: a status line, a caption for a failure and a caption for a
 * sign-out that could not be noted. The show methods only change texts. Each waiting text clears
 * the failure caption, showFailure fills it, and the sign-out caption is set apart from both.
 * Cancel rejects the dialog and Quit Now emits quitNowChosen.
 */
#include "SavingChangesDialog.h"

#include "widgets/FormKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SavingChangesDialog::SavingChangesDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("savingChangesDialog"));
    setWindowTitle(tr("Saving Changes"));
    // The dialog is destroyed on every close, so a holder must keep it in a pointer that notices
    // the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    m_text = new QLabel(tr("Saving changes…"), this);
    m_text->setObjectName(QStringLiteral("savingChangesText"));
    m_text->setTextFormat(Qt::PlainText);
    m_error = FormKit::errorCaption(this);
    m_error->setObjectName(QStringLiteral("savingChangesError"));
    // Both captions keep at least the form column's width, so a description does not squeeze the
    // dialog to the status line.
    m_error->setMinimumWidth(FormKit::columnWidth);
    m_unnoted = FormKit::errorCaption(this);
    m_unnoted->setObjectName(QStringLiteral("signOutUnnotedCaption"));
    m_unnoted->setMinimumWidth(FormKit::columnWidth);
    layout->addWidget(m_text);
    layout->addWidget(m_error);
    layout->addWidget(m_unnoted);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelQuitButton"));
    auto *quitNow = new QPushButton(tr("Quit Now"), this);
    quitNow->setObjectName(QStringLiteral("quitNowButton"));
    // Return must not leave the changes by accident.
    for (QPushButton *button : {cancel, quitNow}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Cancel goes through reject(), so it ends like Escape or the window's close, all through
    // rejected.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(quitNow, &QPushButton::clicked, this, &SavingChangesDialog::quitNowChosen);
}

void SavingChangesDialog::showSavingChanges()
{
    showWaiting(tr("Saving changes…"));
}

void SavingChangesDialog::showSigningOut()
{
    showWaiting(tr("Signing out…"));
}

void SavingChangesDialog::showWaiting(const QString &text)
{
    m_text->setText(text);
    // A wait shown after a failure no longer carries the earlier failure's description.
    FormKit::setCaptionText(m_error, QString());
}

void SavingChangesDialog::showFailure(const QString &description)
{
    m_text->setText(tr("A change could not be saved, so Vantorelle did not quit."));
    FormKit::setCaptionText(m_error, description);
}

void SavingChangesDialog::setSignOutUnnoted(bool unnoted)
{
    // An empty text clears the caption once the sign-out is noted.
    FormKit::setCaptionText(m_unnoted, unnoted ? tr("Vantorelle could not note the sign-out on this computer: if "
                                                    "you quit now, your password may stay remembered.")
                                               : QString());
}
