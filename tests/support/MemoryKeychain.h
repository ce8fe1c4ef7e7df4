#pragma once

#include "net/Keychain.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <coroutine>
#include <functional>

// An in-memory credential store for tests. Each operation is logged ("save <service> <value>",
// "load <service>", "remove <service>") in its own log and, when given, in a shared one, so a test
// can check the order of effects against other events. Saves and removes take effect at once, or, once
// setWritesDeferred(true), on a later turn of the event loop, as they reach a real store. After holdWrites()
// they wait, as with a locked keyring whose prompt is open, and loads wait behind them, until landHeldWrites()
// (the prompt answered) or dropHeldWrites(); a test that holds writes ends them before the keychain goes, so that
// no waiter is left.
class MemoryKeychain final : public Keychain
{
public:
    explicit MemoryKeychain(QStringList *sharedLog = nullptr);

    void save(const QString &value, const QString &service) override;
    QCoro::Task<std::optional<QString>> load(QString service) override;
    void remove(const QString &service) override;
    bool isWriting() const override { return !m_pendingWrites.isEmpty() || !m_heldWrites.isEmpty(); }
    QCoro::Task<bool> written() override;
    bool isSignOutNoted() const override { return m_isSignOutNoted; }
    bool setSignOutNoted(bool noted) override;

    void setWritesDeferred(bool deferred) { m_isDeferred = deferred; }
    // As with settings that cannot be written: the note keeps what it was.
    void setNoteWritable(bool writable) { m_isNoteWritable = writable; }
    void holdWrites() { m_isHolding = true; }
    // The held writes fail, as when the store gives up: they never land, whoever awaits written() learns it,
    // and later writes land again.
    void dropHeldWrites();
    // The held writes land, and later writes land again.
    void landHeldWrites();
    std::optional<QString> item(const QString &service) const;
    QStringList operations() const { return m_operations; }

private:
    // Suspends its coroutine until the writes pending now have landed or been dropped.
    struct WritesEnded {
        MemoryKeychain *keychain = nullptr;
        bool await_ready() const { return !keychain->isWriting(); }
        void await_suspend(std::coroutine_handle<> waiter) { keychain->m_waiters.append(waiter); }
        void await_resume() const {}
    };

    void log(const QString &entry);
    void write(std::function<void()> write);
    void applyPendingWrites();
    void wakeWaiters();

    QHash<QString, QString> m_items;
    QStringList m_operations;
    QStringList *m_sharedLog = nullptr;
    bool m_isSignOutNoted = false;
    bool m_isNoteWritable = true;
    bool m_isDeferred = false;
    bool m_isHolding = false;
    QList<std::function<void()>> m_heldWrites;
    int m_failedWrites = 0;
    QList<std::function<void()>> m_pendingWrites;
    QTimer m_writeTimer;
    QList<std::coroutine_handle<>> m_waiters;
};
