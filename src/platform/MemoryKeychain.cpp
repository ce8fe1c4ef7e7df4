/*
 * An in-memory Keychain for tests. Each call is logged before it acts; saves and removes apply at
 * once, or, when deferred, as one batch from a zero-interval single-shot timer on a later turn.
 * load waits through written() first, so it sees every write started before it.
 */
#include "MemoryKeychain.h"

#include <QCoroTimer>

MemoryKeychain::MemoryKeychain(QStringList *sharedLog) : m_sharedLog(sharedLog)
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(0);
    // The timer is the connection's context, so the connection lasts exactly as long as the
    // keychain's own timer.
    QObject::connect(&m_writeTimer, &QTimer::timeout, &m_writeTimer, [this] { applyPendingWrites(); });
}

void MemoryKeychain::save(const QString &value, const QString &service)
{
    // Logged at call time, even when deferred, so the log records the order of calls, not of
    // effects.
    log(QStringLiteral("save %1 %2").arg(service, value));
    write([this, value, service] { m_items.insert(service, value); });
}

QCoro::Task<std::optional<QString>> MemoryKeychain::load(QString service)
{
    log(QStringLiteral("load %1").arg(service));
    co_await written();
    co_return item(service);
}

void MemoryKeychain::remove(const QString &service)
{
    log(QStringLiteral("remove %1").arg(service));
    write([this, service] { m_items.remove(service); });
}

QCoro::Task<> MemoryKeychain::written()
{
    // The timer's own handler is connected first: the writes are in when this resumes.
    if (isWriting())
        co_await m_writeTimer;
}

std::optional<QString> MemoryKeychain::item(const QString &service) const
{
    const auto found = m_items.constFind(service);
    if (found == m_items.cend())
        return std::nullopt;
    return *found;
}

void MemoryKeychain::log(const QString &entry)
{
    m_operations.append(entry);
    if (m_sharedLog)
        m_sharedLog->append(entry);
}

void MemoryKeychain::write(std::function<void()> write)
{
    if (!m_isDeferred) {
        write();
        return;
    }
    m_pendingWrites.append(std::move(write));
    // Restarting the single-shot timer for each deferred write gathers all writes of this turn
    // into one batch, applied in call order.
    m_writeTimer.start();
}

void MemoryKeychain::applyPendingWrites()
{
    // The queue is emptied before the writes run, so isWriting() already reads false inside them.
    for (const std::function<void()> &write : std::exchange(m_pendingWrites, {}))
        write();
}
