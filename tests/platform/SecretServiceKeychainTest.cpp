#include "AwaitTask.h"

#include "platform/SecretServiceKeychain.h"

#include <QProcess>
#include <QTest>

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

// A real round trip through the Secret Service. run-with-keyring.sh starts a private D-Bus session
// with its own unlocked gnome-keyring, so the user's own keyring is never touched.
class SecretServiceKeychainTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("VANTORELLE_PRIVATE_KEYRING") != "1"_L1)
            QSKIP("needs the private keyring session of tests/net/run-with-keyring.sh");
    }

    void save_replacesAndLoadReadsBack()
    {
        m_keychain.save(u"first@x.test"_s, m_service);
        m_keychain.save(u"s\u00e9cond@x.test"_s, m_service);
        QCOMPARE(AwaitTask::run(m_keychain.load(m_service)), u"s\u00e9cond@x.test"_s);
    }

    void remove_leavesNothingToLoad()
    {
        m_keychain.save(u"pw"_s, m_service);
        m_keychain.remove(m_service);
        QCOMPARE(AwaitTask::run(m_keychain.load(m_service)), std::nullopt);
        m_keychain.remove(m_service);
        // Nothing there to delete: the store is as asked.
        QVERIFY(AwaitTask::run(m_keychain.written()));
        QCOMPARE(AwaitTask::run(m_keychain.load(u"com.vantorelle.never-saved"_s)), std::nullopt);
    }

    void load_rejectsBytesThatAreNotUtf8()
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(m_service);
        job->setInsecureFallback(false);
        job->setBinaryData("\xff\xfe\x80"_ba);
        job->start();
        QCOMPARE(AwaitTask::run(m_keychain.load(m_service)), std::nullopt);
    }

    // A program that leaves right after its delete: without the wait the delete never reaches the store.
    void written_reachesTheStoreBeforeTheProgramEnds()
    {
        m_keychain.save(u"pw"_s, m_service);
        AwaitTask::run(m_keychain.written());
        QVERIFY(!m_keychain.isWriting());
        QProcess leaving;
        leaving.start(QCoreApplication::applicationFilePath(), {removeAndLeave, m_service});
        QVERIFY(leaving.waitForFinished(30000));
        QCOMPARE(leaving.exitCode(), 0);
        QCOMPARE(AwaitTask::run(m_keychain.load(m_service)), std::nullopt);
    }

public:
    static inline const QString removeAndLeave = u"--remove-and-leave"_s;

private:
    SecretServiceKeychain m_keychain;
    const QString m_service = u"com.vantorelle.test-item"_s;
};

namespace
{

QCoro::Task<> removeAndLeave(QString service)
{
    SecretServiceKeychain keychain;
    keychain.remove(service);
    co_await keychain.written();
    // Queued: a quit before the event loop has started would be lost.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == SecretServiceKeychainTest::removeAndLeave) {
        removeAndLeave(arguments.at(2));
        return QCoreApplication::exec();
    }
    SecretServiceKeychainTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "SecretServiceKeychainTest.moc"
