/*
 * Builds the settings window: a fixed-width scroll column holding the account section, the
 * patients panel and the support links, with dividers between them. The account labels follow the
 * session's current user. A drop of authentication closes the window and any change-password sheet
 * it opened. Sign Out runs the session's logout through a ScreenAction, which drives the button's
 * busy state and returns an outcome; only a failure in that outcome is shown, under the button.
 * The window sizes itself once, on its first show, to fit its content within the screen and the
 * scroll area's height bounds.
 */
#include "SettingsView.h"

#include "ChangePasswordSheet.h"
#include "SettingsPatientsPanel.h"
#include "net/AuthManager.h"
#include "platform/UrlOpener.h"
#include "widgets/FormKit.h"
#include "widgets/ScreenAction.h"
#include "widgets/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

const QString SettingsView::supportEmail = QStringLiteral("support@vantorelle.app");
const QString SettingsView::feedbackEmail = QStringLiteral("feedback@vantorelle.app");
const QUrl SettingsView::privacyPolicyURL = QUrl(QStringLiteral("https://vantorelle.app/privacy"));

namespace
{

// Returns a column whose first item is the title in the headline font; callers reach its
// QVBoxLayout through box->layout() and append their own widgets below the title.
QWidget *section(const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *label = new QLabel(title, box);
    label->setFont(Theme::headlineFont());
    layout->addWidget(label);
    return box;
}

} // namespace

SettingsView::SettingsView(AuthManager *authManager, PatientStore *patientStore, QWidget *parent)
    : QWidget(parent), m_authManager(authManager), m_signingOut(new ScreenAction(this)), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("settingsView"));
    setWindowTitle(tr("Settings"));
    m_scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    // The scroll area takes focus to scroll by keyboard; it reads as the window it fills.
    m_scroll->setAccessibleName(windowTitle());
    // The content is stretched to the viewport, and with the horizontal bar off and a fixed width
    // the column never scrolls sideways, only up and down.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // These bounds, 460 wide and 520 to 680 high, are the ones sizeHint clamps to.
    m_scroll->setFixedWidth(460);
    m_scroll->setMinimumHeight(520);
    m_scroll->setMaximumHeight(680);

    auto *content = new QWidget(m_scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(buildAccountSection());
    layout->addWidget(FormKit::divider(content));
    layout->addWidget(new SettingsPatientsPanel(patientStore, content));
    layout->addWidget(FormKit::divider(content));
    layout->addWidget(buildSupportSection());
    // Keeps the sections at the top when the viewport is taller than the content.
    layout->addStretch();
    m_scroll->setWidget(content);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // SetMinAndMaxSize makes the window take the scroll area's minimum and maximum, so the user
    // can only resize it within 460 wide and 520 to 680 high.
    outer->setSizeConstraint(QLayout::SetMinAndMaxSize);

    connect(authManager, &AuthManager::currentUserChanged, this, &SettingsView::refreshAccount);
    connect(authManager, &AuthManager::isAuthenticatedChanged, this, &SettingsView::closeOnSignOut);
    // Fills the labels now; the signal only reports later changes of user.
    refreshAccount();
    // The keys that close a preferences window on this desktop.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

// Asks the content for its height at the viewport's width when it supports height-for-width, else
// takes its plain size hint. That height is capped at the screen's available height and then
// clamped to 520..680. Example: content needing 900 on a screen with 1000 available gives 900,
// clamped to 680, and the rest scrolls; content needing 400 gives 520. On a screen under 520 high,
// the minimum wins over the screen cap.
QSize SettingsView::sizeHint() const
{
    const QWidget *content = m_scroll->widget();
    const int frames = 2 * m_scroll->frameWidth();
    int needed = frames + (content->hasHeightForWidth() ? content->heightForWidth(m_scroll->width() - frames)
                                                        : content->sizeHint().height());
    if (const QScreen *shown = screen())
        needed = std::min(needed, shown->availableGeometry().height());
    return QSize(m_scroll->width(), std::clamp(needed, m_scroll->minimumHeight(), m_scroll->maximumHeight()));
}

// Qt opens a window at most two thirds of the screen high, which would leave the last lines scrolled away.
void SettingsView::showEvent(QShowEvent *event)
{
    // Only the first show that the program asks for resizes; a spontaneous show from the window
    // system, and any later reopening, keep the size the window had.
    if (!m_openedOnce && !event->spontaneous()) {
        m_openedOnce = true;
        resize(sizeHint());
    }
    QWidget::showEvent(event);
}

QWidget *SettingsView::buildAccountSection()
{
    QWidget *box = section(tr("Account"), this);
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = new QLabel(box);
    m_name->setObjectName(QStringLiteral("accountName"));
    m_name->setTextFormat(Qt::PlainText);
    m_email = new QLabel(box);
    m_email->setObjectName(QStringLiteral("accountEmail"));
    m_email->setTextFormat(Qt::PlainText);
    m_email->setFont(Theme::captionFont());
    FormKit::setSecondary(m_email);
    lines->addWidget(m_name);
    lines->addWidget(m_email);
    layout->addLayout(lines);

    auto *changePassword = new QPushButton(tr("Change Password"), box);
    changePassword->setObjectName(QStringLiteral("changePasswordButton"));
    // Without auto-default, Return in this window does not press the button.
    changePassword->setAutoDefault(false);
    changePassword->setMinimumWidth(FormKit::paddedButtonWidth(changePassword, changePassword->text()));
    m_signOut = new BusyButton(tr("Sign Out"), box);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut->setBusyTitle(tr("Signing Out…"));
    m_signOut->setProminent(false);
    m_signOut->setAutoDefault(false);
    // The destructive look comes from the palette's button-text colour, set to the theme's error
    // colour.
    QPalette destructive = m_signOut->palette();
    destructive.setColor(QPalette::ButtonText, Theme::errorColor());
    m_signOut->setPalette(destructive);
    // A sign-out stopped by a change that failed while it waited says so here, where it was asked for.
    m_signOutError = FormKit::errorCaption(box);
    m_signOutError->setObjectName(QStringLiteral("signOutError"));
    layout->addWidget(changePassword, 0, Qt::AlignLeft);
    layout->addWidget(m_signOut, 0, Qt::AlignLeft);
    layout->addWidget(m_signOutError);

    connect(changePassword, &QPushButton::clicked, this, &SettingsView::showChangePassword);
    connect(m_signOut, &QPushButton::clicked, this, &SettingsView::signOut);
    // The button shows its busy title for as long as m_signingOut reports a run in progress.
    connect(m_signingOut, &ScreenAction::busyChanged, m_signOut, &BusyButton::setBusy);
    return box;
}

QWidget *SettingsView::buildSupportSection()
{
    QWidget *box = section(tr("Support"), this);
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    QPushButton *support = supportButton(tr("Email Support"), QStringLiteral("emailSupportButton"), box);
    QPushButton *feedback = supportButton(tr("Send Feedback"), QStringLiteral("sendFeedbackButton"), box);
    QPushButton *privacy = supportButton(tr("Privacy"), QStringLiteral("privacyButton"), box);
    for (QPushButton *button : {support, feedback, privacy})
        layout->addWidget(button, 0, Qt::AlignLeft);

    // The lambdas capture nothing: mailURL and the addresses are static. Passing this as context
    // drops the connections when the view goes.
    connect(support, &QPushButton::clicked, this,
            [] { UrlOpener::open(mailURL(supportEmail, QStringLiteral("Vantorelle Support"))); });
    connect(feedback, &QPushButton::clicked, this,
            [] { UrlOpener::open(mailURL(feedbackEmail, QStringLiteral("Vantorelle Feedback"))); });
    connect(privacy, &QPushButton::clicked, this, [] { UrlOpener::open(privacyPolicyURL); });
    return box;
}

QPushButton *SettingsView::supportButton(const QString &title, const QString &name, QWidget *parent)
{
    QPushButton *button = FormKit::linkButton(title, parent);
    button->setObjectName(name);
    // Gives each link the view's own font, in place of any font FormKit::linkButton may set.
    button->setFont(font());
    return button;
}

QUrl SettingsView::mailURL(const QString &address, const QString &subject)
{
    // The characters a URL query may carry as they are; everything else, blanks included, is escaped.
    const QByteArray encoded = QUrl::toPercentEncoding(subject, QByteArrayLiteral("!$&'()*+,/:;=?@"));
    // Example: a subject "Help me" becomes "Help%20me", giving "mailto:" plus the address plus
    // "?subject=Help%20me".
    return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + QString::fromLatin1(encoded));
}

void SettingsView::refreshAccount()
{
    const std::optional<AuthUser> &user = m_authManager->currentUser();
    // Without a current user the name reads "Signed in" and the email line is emptied.
    m_name->setText(user ? user->fullName : tr("Signed in"));
    m_email->setText(user ? user->email : QString());
}

// Nothing here belongs to a signed-out session: the account and its patients went with it.
void SettingsView::closeOnSignOut(bool isAuthenticated)
{
    if (isAuthenticated)
        return;
    if (m_changePasswordSheet)
        m_changePasswordSheet->deleteLater();
    // A stopped sign-out's "still signed in" would be false by now, and shown again at the next sign-in.
    FormKit::setCaptionText(m_signOutError, QString());
    close();
}

void SettingsView::showChangePassword()
{
    // A second request raises the open sheet instead of making another one; this relies on the
    // pointer turning null once the sheet deletes itself on close.
    if (m_changePasswordSheet) {
        m_changePasswordSheet->raise();
        return;
    }
    m_changePasswordSheet = new ChangePasswordSheet(m_authManager, this);
    m_changePasswordSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_changePasswordSheet->open();
}

void SettingsView::signOut()
{
    // A click while a logout is still running is ignored. The returned task is not awaited: the
    // coroutine runs to its first suspension now and resumes by itself.
    if (!m_signingOut->isBusy())
        runSignOut();
}

QCoro::Task<> SettingsView::runSignOut()
{
    // Clears the last attempt's failure before each new one.
    FormKit::setCaptionText(m_signOutError, QString());
    QCoro::Task<> operation = m_authManager->logout();
    // The service's answer to the sign-out itself is never shown: only a change that failed while the sign-out
    // waited for it stops it.
    const ScreenAction::Outcome outcome = co_await m_signingOut->run(std::move(operation));
    // An abandoned run, or one without a failure, leaves the caption empty; otherwise the
    // failure's text takes the place of %1.
    if (outcome.abandoned || !outcome.failure)
        co_return;
    FormKit::setCaptionText(m_signOutError,
                            tr("A change could not be saved, so you are still signed in: %1").arg(*outcome.failure));
}
