#pragma once

#include "net/Keychain.h"

#include <QPointer>

#include <memory>

namespace QKeychain
{
class Job;
}

// The credential store of the application, over QtKeychain (the Secret Service on Linux). Each item is
// stored under its service name, with the same name as its key. Without a running Secret Service the
// jobs fail: saves are lost and loads find nothing; there is never a plain-text fallback.
// QtKeychain runs jobs one at a time in the order they were started, so saves and removes keep their
// order, a load started after a save reads the saved value, and the last write to end is the last started.
// The sign-out note is kept in the program's private settings, which are written at once.
class SecretServiceKeychain final : public Keychain
{
public:
    SecretServiceKeychain();

    void save(const QString &value, const QString &service) override;
    QCoro::Task<std::optional<QString>> load(QString service) override;
    void remove(const QString &service) override;
    bool isWriting() const override;
    QCoro::Task<bool> written() override;
    bool isSignOutNoted() const override;
    bool setSignOutNoted(bool noted) override;

private:
    static void prepare(QKeychain::Job *job, const QString &service);
    void startWrite(QKeychain::Job *job);

    struct Writes {
        QPointer<QKeychain::Job> last;
        int failed = 0;
    };
    // Shared with the jobs' handlers, which may run after the keychain has gone.
    std::shared_ptr<Writes> m_writes;
};
