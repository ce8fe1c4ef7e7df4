#pragma once

#include "AuthModels.h"
#include "AuthTokenProviding.h"
#include "ChangesInFlight.h"
#include "Generation.h"

#include <memory>
#include <optional>

class Keychain;

// The signed-in session and the token provider of APIClient. Registers itself with APIClient::shared()
// on construction. Every assignment of a published value emits its signal (observers that want
// duplicates removed do so themselves), in the order the operations give.
class AuthManager final : public AuthTokenProviding
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isResolvingSession READ isResolvingSession NOTIFY isResolvingSessionChanged)

public:
    // The keychain is not owned and must outlive the manager.
    explicit AuthManager(Keychain *keychain, QObject *parent = nullptr);
    ~AuthManager() override;

    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isResolvingSession() const { return m_isResolvingSession; }
    const std::optional<AuthUser> &currentUser() const { return m_currentUser; }
    std::optional<QString> currentUserID() const;
    std::optional<QString> accessToken() const override { return m_accessToken; }

    QCoro::Task<> restoreSession();
    QCoro::Task<> login(QString email, QString password, bool persist);
    // A sign-in form is open: the connection its request will take is opened while it is filled in.
    void prepareToSignIn();
    void clearSession() override;
    QCoro::Task<bool> refreshAccessToken() override;
    QCoro::Task<bool> reauthenticateFromKeychain();

    QCoro::Task<> registerAccount(QString fullName, QString email, QString password);
    // Notes the sign-out at once, so that the next start signs nobody in however this process ends; then lets
    // every change to the service still on its way end first (the program's, whatever window made it), posts the
    // sign-out and ends the session whatever the service answers. It acts only on the session it was called in:
    // one that ended meanwhile (and any signed in since) is left alone. When a change fails while the sign-out
    // waits, the session stays, the note is what it would be had the sign-out never been asked for, and ChangeFailure
    // with that change's text is thrown; a change that failed because the session had ended meanwhile does not stop it.
    QCoro::Task<> logout();
    // From the call of logout() until its end, whatever session it was for. A program that leaves meanwhile
    // waits for the sign-outs to settle (a stopped one tells its failure), or the session would outlive the
    // program.
    bool isSigningOut() const { return m_signOuts->count() > 0; }
    ChangesInFlight::Settling signOutsSettled() { return m_signOuts->settled(); }
    // A sign-out was asked for in this session, and neither ended it nor was stopped yet.
    bool isSignOutAskedFor() const;
    // Ends the session a sign-out was asked for in, at once, unheard by the service: the program leaves.
    void signOutNow();
    // The last note of a sign-out could not be written: a process that ends before the keychain has deleted the
    // password leaves it remembered.
    bool isSignOutNoteMissing() const { return m_isSignOutNoteMissing; }
    QCoro::Task<> updatePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> forgotPassword(QString email);

Q_SIGNALS:
    void isAuthenticatedChanged(bool isAuthenticated);
    void currentUserChanged();
    void isResolvingSessionChanged(bool isResolvingSession);

private:
    void setAuthenticated(bool value);
    void setCurrentUser(std::optional<AuthUser> user);
    void setResolvingSession(bool value);
    // The sign-in call alone; nullopt on any failure.
    QCoro::Task<std::optional<LoginResponse>> fetchLogin(QString email, QString password);
    void install(const LoginResponse &reply, const QString &email, const QString &password, bool persist);
    // Deletes both stored items, under a sign-out note that stands until the keychain has done every write.
    void forgetStoredCredentials();
    void noteSignOut();
    // Once every write started so far has landed, the store holds what the user last asked for: the note goes,
    // unless a sign-out has been asked for since (its stop then owes the drop).
    QCoro::Task<> dropSignOutNoteOnceWritten();

    Keychain *m_keychain = nullptr;
    bool m_isAuthenticated = false;
    std::optional<AuthUser> m_currentUser;
    bool m_isResolvingSession = true;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshTokenValue;
    // Advanced only by clearSession: a reply that arrives for an ended session installs nothing.
    Generation m_sessions;
    // The session the last sign-out was asked in, until it stopped.
    std::optional<Generation::Token> m_signOutAskedIn;
    bool m_isSignOutNoteMissing = false;
    // Since the last note, a landed sign-in's drop of it waited for a sign-out that was asked for.
    bool m_isNoteDropHeld = false;
    // Shared with each sign-out under way, which holds it to its end even if the manager goes first.
    std::shared_ptr<ChangesInFlight> m_signOuts = std::make_shared<ChangesInFlight>();
};
