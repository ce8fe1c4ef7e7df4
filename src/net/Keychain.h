#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// The two stored credentials, one item per service name. Saves and deletes are fire-and-forget and keep
// their order; failures are silent; a load that cannot read anything yields nullopt. A save or delete reaches
// the store only some time after the call: a program that leaves first awaits written(), or the delete of a
// signed-out password may never happen.
// Beside the items, a note that the user signed out, written at once outside the store: a store that does not
// answer (a locked keyring whose prompt nobody answers, a Secret Service that hangs) may still hold the password
// at the next start, and while the note stands nothing stored may sign anyone in.
class Keychain
{
public:
    static inline const QString emailService = QStringLiteral("com.vantorelle.auth-email");
    static inline const QString passwordService = QStringLiteral("com.vantorelle.auth-password");

    virtual ~Keychain() = default;

    virtual void save(const QString &value, const QString &service) = 0;
    virtual QCoro::Task<std::optional<QString>> load(QString service) = 0;
    virtual void remove(const QString &service) = 0;
    // Whether a save or delete has not reached the store yet.
    virtual bool isWriting() const = 0;
    // Resumes once every save and delete started so far has ended: true when none that ended meanwhile failed.
    virtual QCoro::Task<bool> written() = 0;

    virtual bool isSignOutNoted() const = 0;
    // False when the note could not be written, and so stands no more than it did before.
    virtual bool setSignOutNoted(bool noted) = 0;
};
