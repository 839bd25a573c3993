// The address book and the SMTP password's keeping.

#include "ProgramData.h"
#include "TestMain.h"
#include "files/uMailPassword.h"
#include "files/uSettings.h"
#include "store/uAddressBookStore.h"

#include <QSqlQuery>

// A keyring held in memory: a test can look at what was put into it through stored, and switch it
// off between two calls through answers.
class FakeKeyring : public IPasswordKeyring
{
public:
    // While false, read() gives nullopt and write() refuses, yet stored keeps its value, so the
    // entry is there again when the keyring answers once more.
    bool answers = true;
    std::optional<QString> stored;
    std::optional<QString> read() override
    {
        // An answering keyring without an entry gives an empty string; only a silent one gives
        // nullopt. Merging the two would make "no password" and "could not ask" look alike.
        return answers ? std::optional<QString>(stored.value_or(QString())) : std::nullopt;
    }
    bool write(const QString &password) override
    {
        if (answers)
            stored = password;
        return answers;
    }
    void remove() override { stored.reset(); }
};

class TestStoreAddressBook : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row, so every one starts with its
    // own folder (/d1/, /d2/ and so on) and an address book without rows from an earlier test.
    void init()
    {
        TFilesAndPaths paths;
        paths.DataFolder = TestMain::environment().root() + QStringLiteral("/d%1/").arg(++m_run);
        QDir().mkpath(paths.DataFolder);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
        m_data = std::make_unique<TProgramData>(paths);
        m_data->OpenDatabase();
    }
    void cleanup() { m_data.reset(); }

    void addressCheck_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "rick@example.net" << true;
        QTest::newRow("surrounding blanks") << "  rick@example.net " << true;
        QTest::newRow("empty") << "   " << false;
        QTest::newRow("two @") << "a@b@c.d" << false;
        QTest::newRow("no @") << "rick.example.net" << false;
        QTest::newRow("starts with @") << "@example.net" << false;
        QTest::newRow("ends with .") << "rick@example." << false;
        QTest::newRow("starts with .") << ".rick@example.net" << false;
        QTest::newRow("inner blank") << "rick @example.net" << false;
        // A line break inside the address would begin a new header line in a mail, here a Bcc, so
        // it makes the whole address invalid.
        QTest::newRow("line break") << "rick@example.net\r\nBcc: x@y.z" << false;
    }
    void addressCheck()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEMailAddress(address), valid);
    }

    void remembersEachAddressOnce()
    {
        TAddressBookStore book(m_data->connection());
        using R = TAddressBookStore::TRemember;
        // The blanks around the address are cut off but its capitals are kept, as the final list
        // shows; only the comparison with known addresses ignores case.
        QCOMPARE(book.remember(QStringLiteral(" Rick@Example.net ")), R::Added);
        QCOMPARE(book.remember(QStringLiteral("rick@example.NET")), R::AlreadyKnown);
        // Contained in a remembered address (more letters before it).
        QCOMPARE(book.remember(QStringLiteral("ck@example.net")), R::AlreadyKnown);
        QCOMPARE(book.remember(QStringLiteral("not an address")), R::Invalid);
        QCOMPARE(book.addresses().value(), QStringList { QStringLiteral("Rick@Example.net") });
    }

    // With 21 addresses a new one replaces the oldest by ID.
    void keepsTwentyOneRows()
    {
        TAddressBookStore book(m_data->connection());
        // Two digits make the addresses p01 to p21 equally long, so none is contained in another
        // and each counts as Added.
        for (int i = 1; i <= 21; ++i)
            QCOMPARE(book.remember(QStringLiteral("p%1@x.org").arg(i, 2, 10, QLatin1Char('0'))),
                     TAddressBookStore::TRemember::Added);
        // The 22nd address pushes out p01: the count stays 21, p02 is now first, and the new one
        // is last.
        QCOMPARE(book.remember(QStringLiteral("new@x.org")), TAddressBookStore::TRemember::Added);
        const QStringList list = book.addresses().value();
        QCOMPARE(list.size(), 21);
        QCOMPARE(list.first(), QStringLiteral("p02@x.org"));
        QCOMPARE(list.last(), QStringLiteral("new@x.org"));
    }

    // With a keyring the file keeps only the placeholder; without one the
    // scrambled form, which older files hold too.
    void passwordKeeping()
    {
        FakeKeyring keyring;
        TMailPassword password(&keyring);
        const QString inKeyring = password.store(QStringLiteral("s3cret ü"));
        QCOMPARE(inKeyring, QStringLiteral("Label10"));
        QCOMPARE(keyring.stored.value_or(QString()), QStringLiteral("s3cret ü"));
        QCOMPARE(password.read(inKeyring), QStringLiteral("s3cret ü"));

        keyring.answers = false;
        const QString scrambled = password.store(QStringLiteral("s3cret"));
        QVERIFY(scrambled != QLatin1String("Label10"));
        // Six characters give 14: two for each character and two more.
        QCOMPARE(scrambled.size(), 2 + 2 * 6);
        QCOMPARE(password.read(scrambled), QStringLiteral("s3cret"));
        QCOMPARE(ScramblePassword(QStringLiteral("D"), scrambled), QStringLiteral("s3cret"));

        // The placeholder says only that the password is in the keyring, which is now silent.
        // tryRead() reports that as nullopt, while read() turns it into an empty string, so only
        // tryRead() can tell an unknown password from none.
        QVERIFY(!password.tryRead(inKeyring).has_value());
        QCOMPARE(password.read(inKeyring), QString());

        keyring.answers = true;
        // An empty password takes the old entry out of the keyring instead of storing an empty
        // one, and the file still gets the placeholder.
        QCOMPARE(password.store(QString()), QStringLiteral("Label10"));
        QVERIFY(!keyring.stored);
        QCOMPARE(password.read(QStringLiteral("Label10")), QString());
    }

    // No Secret Service on the bus: the system keyring gives up at once and
    // the scrambled form is kept.
    void systemKeyringAbsent()
    {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The address names a socket that does not exist under the test's root. It is set before
        // the TMailPassword is made, and the former value is put back at the end because the
        // environment belongs to the whole process.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + TestMain::environment().root().toLocal8Bit() + "/no-bus");
        QElapsedTimer t;
        t.start();
        TMailPassword password;
        const QString stored = password.store(QStringLiteral("pw"));
        QVERIFY(stored != QLatin1String("Label10"));
        QCOMPARE(password.read(stored), QStringLiteral("pw"));
        // A keyring nobody could ask holds an unknown password, not none.
        QVERIFY(!password.tryRead(QStringLiteral("Label10")).has_value());
        // One limit covers the whole sequence, store() and both reads, not each call.
        QVERIFY(t.elapsed() < 6000);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    }

private:
    int m_run = 0;
    std::unique_ptr<TProgramData> m_data;
};

DD_TEST_GUILESS_MAIN(TestStoreAddressBook)
#include "tst_store_addressbook.moc"
