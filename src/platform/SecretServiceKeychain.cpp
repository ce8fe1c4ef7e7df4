/*
 * A Keychain backed by QtKeychain jobs with the insecure fallback turned off; each save is a
 * delete followed by a write. Write jobs are tracked in a shared Writes record holding the last
 * job started and a count of failures, which the finished handlers update through a weak pointer,
 * so a handler that fires after the keychain is gone does nothing. written() waits for the last
 * job and compares failure counts. The sign-out note lives in PrivateSettings rather than in the
 * store, and load yields nullopt on any error or on bytes that are not valid UTF-8.
 */
#include "SecretServiceKeychain.h"

#include "PrivateSettings.h"

#include <QStringDecoder>

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace
{

const QString signOutNoteKey = QStringLiteral("signOutNoted");

} // namespace

// Shared, so written() keeps the record alive across its waits and the handlers can tell when it
// is gone.
SecretServiceKeychain::SecretServiceKeychain() : m_writes(std::make_shared<Writes>()) {}

void SecretServiceKeychain::prepare(QKeychain::Job *job, const QString &service)
{
    job->setKey(service);
    job->setInsecureFallback(false);
}

void SecretServiceKeychain::save(const QString &value, const QString &service)
{
    // Delete first, so a save replaces whatever item of that service another program left behind.
    remove(service);
    auto *job = new QKeychain::WritePasswordJob(service);
    prepare(job, service);
    job->setTextData(value);
    startWrite(job);
}

void SecretServiceKeychain::remove(const QString &service)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    prepare(job, service);
    startWrite(job);
}

void SecretServiceKeychain::startWrite(QKeychain::Job *job)
{
    m_writes->last = job;
    QObject::connect(job, &QKeychain::Job::finished, job, [writes = std::weak_ptr(m_writes), job] {
        const std::shared_ptr<Writes> shared = writes.lock();
        if (!shared)
            return;
        // Deleting an item that is not there leaves the store as asked.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            ++shared->failed;
        // Cleared only while it is still the last, so an earlier job ending never marks a later
        // one as done.
        if (shared->last == job)
            shared->last = nullptr;
    });
    job->start();
}

bool SecretServiceKeychain::isWriting() const
{
    return !m_writes->last.isNull();
}

QCoro::Task<bool> SecretServiceKeychain::written()
{
    // Jobs end in the order they started: once the last one started has ended, all have.
    const std::shared_ptr<Writes> writes = m_writes;
    const int failedBefore = writes->failed;
    // last is read again after each wake, so a write started during the wait is also waited for.
    while (QKeychain::Job *job = writes->last.data())
        co_await qCoro(job, &QKeychain::Job::finished);
    // Only failures during this call count: if failed is 2 at the start and one waited-for job
    // fails, 3 != 2 gives false.
    co_return writes->failed == failedBefore;
}

bool SecretServiceKeychain::isSignOutNoted() const
{
    return PrivateSettings::value(signOutNoteKey).toBool();
}

bool SecretServiceKeychain::setSignOutNoted(bool noted)
{
    return PrivateSettings::setValue(signOutNoteKey, noted);
}

QCoro::Task<std::optional<QString>> SecretServiceKeychain::load(QString service)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    prepare(job, service);
    // Kept alive past finished so that its error and data can still be read; it is freed with
    // deleteLater below.
    job->setAutoDelete(false);
    bool finished = false;
    // The flag catches a job that finishes inside start(), whose signal would otherwise fire
    // before the await and be missed.
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);

    std::optional<QString> result;
    if (job->error() == QKeychain::NoError) {
        // Strict decoding: bytes that are not valid UTF-8 give nullopt, as if nothing were stored.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(job->binaryData());
        if (!decoder.hasError())
            result = std::move(text);
    }
    job->deleteLater();
    co_return result;
}
