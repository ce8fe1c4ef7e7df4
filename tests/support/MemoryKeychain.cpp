/*
 * Routes each save and remove through write(), which keeps the change as a closure and either
 * holds it, runs it at once, or queues it for a zero-interval single-shot timer. Loads and
 * written() suspend on WritesEnded until both queues are empty, and emptying either queue resumes
 * the waiters. written() reports a failure by comparing the count of dropped writes before and
 * after its wait.
 */
#include "MemoryKeychain.h"

MemoryKeychain::MemoryKeychain(QStringList *sharedLog) : m_sharedLog(sharedLog)
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(0);
    QObject::connect(&m_writeTimer, &QTimer::timeout, &m_writeTimer, [this] { applyPendingWrites(); });
}

void MemoryKeychain::save(const QString &value, const QString &service)
{
    log(QStringLiteral("save %1 %2").arg(service, value));
    write([this, value, service] { m_items.insert(service, value); });
}

QCoro::Task<std::optional<QString>> MemoryKeychain::load(QString service)
{
    log(QStringLiteral("load %1").arg(service));
    // A dropped save leaves the earlier value for this read.
    co_await written();
    co_return item(service);
}

void MemoryKeychain::remove(const QString &service)
{
    log(QStringLiteral("remove %1").arg(service));
    write([this, service] { m_items.remove(service); });
}

bool MemoryKeychain::setSignOutNoted(bool noted)
{
    if (m_isNoteWritable)
        m_isSignOutNoted = noted;
    return m_isNoteWritable;
}

QCoro::Task<bool> MemoryKeychain::written()
{
    const int failedBefore = m_failedWrites;
    // Loops because waiters wake when either queue empties, while the other may still hold writes.
    while (isWriting())
        co_await WritesEnded{this};
    // Only drops during this wait make it false.
    co_return m_failedWrites == failedBefore;
}

void MemoryKeychain::dropHeldWrites()
{
    m_isHolding = false;
    // Each dropped write counts as one failure.
    m_failedWrites += int(std::exchange(m_heldWrites, {}).size());
    wakeWaiters();
}

void MemoryKeychain::landHeldWrites()
{
    m_isHolding = false;
    for (const std::function<void()> &write : std::exchange(m_heldWrites, {}))
        write();
    wakeWaiters();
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
    if (m_isHolding) {
        m_heldWrites.append(std::move(write));
        return;
    }
    if (!m_isDeferred) {
        write();
        return;
    }
    m_pendingWrites.append(std::move(write));
    m_writeTimer.start();
}

void MemoryKeychain::applyPendingWrites()
{
    for (const std::function<void()> &write : std::exchange(m_pendingWrites, {}))
        write();
    wakeWaiters();
}

void MemoryKeychain::wakeWaiters()
{
    // Taking the list first makes a coroutine that suspends again while being resumed wait for the
    // next round.
    for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
        waiter.resume();
}
