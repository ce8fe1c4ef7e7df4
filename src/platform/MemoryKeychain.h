#pragma once

#include "net/Keychain.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <functional>

// An in-memory credential store for tests. Each operation is logged ("save <service> <value>",
// "load <service>", "remove <service>") in its own log and, when given, in a shared one, so a test
// can check the order of effects against other events. Saves and removes take effect at once, or, once
// setWritesDeferred(true), on a later turn of the event loop, as they reach a real store.
class MemoryKeychain final : public Keychain
{
public:
    explicit MemoryKeychain(QStringList *sharedLog = nullptr);

    void save(const QString &value, const QString &service) override;
    QCoro::Task<std::optional<QString>> load(QString service) override;
    void remove(const QString &service) override;
    bool isWriting() const override { return !m_pendingWrites.isEmpty(); }
    QCoro::Task<> written() override;

    void setWritesDeferred(bool deferred) { m_isDeferred = deferred; }
    std::optional<QString> item(const QString &service) const;
    QStringList operations() const { return m_operations; }

private:
    void log(const QString &entry);
    void write(std::function<void()> write);
    void applyPendingWrites();

    QHash<QString, QString> m_items;
    QStringList m_operations;
    QStringList *m_sharedLog = nullptr;
    bool m_isDeferred = false;
    QList<std::function<void()>> m_pendingWrites;
    QTimer m_writeTimer;
};
