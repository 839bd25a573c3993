/*
 * Runs the real program twice on one profile and checks the stored note text after each run. The
 * note is put into the profile before the first start, the address is typed into the note's
 * window, and the text is read back from the profile's rows after each terminate. The second run
 * starts from what the first one stored, so the steps have to stay in this order.
 */
#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QRegularExpression>
#include <QtTest>

// The real program on the test desktop: an address typed into a note is a
// link, and still one after Exit and a new start.
class TestLinksDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    // The stored text has the address as a blue, underlined link to itself.
    static bool storedAsLink(const QString &html, const QString &address)
    {
        // The address is escaped so that its dots match only dots. The span is optional in the
        // pattern but is captured, since the colour and the underline are looked for there.
        const QRegularExpression link(QStringLiteral("<a href=\"%1\">(<span style=\"[^\"]*\">)?%1")
                                              .arg(QRegularExpression::escape(address)));
        const QRegularExpressionMatch m = link.match(html);
        // Without a span the capture is empty, so a link with the right target but no such styling
        // gives false.
        return m.hasMatch() && m.captured(1).contains(QStringLiteral("#0000ff"))
                && m.captured(1).contains(QStringLiteral("underline"));
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void typedAddressStaysALinkAfterRestart()
    {
        NotesProfile profile(m_env.root() + QStringLiteral("/links"), QStringLiteral("links"));
        QVERIFY(profile.create());
        const QRect place(300, 200, 320, 220);
        QVERIFY(profile.addNote(0, place, QStringLiteral("<p>Links</p>")));
        const QString id = NotesProfile::idOf(0);

        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        // Text follows the address, so the note also holds words that must not become links.
        QVERIFY(NotesProfile::typeInto(profile.rows().value(id).handle, place,
                                       QStringLiteral(" see www.example.com and more")));
        QTest::qWait(500);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/links-typed.png"));
        QVERIFY(profile.terminate());
        const QString first = profile.rows().value(id).text;
        QVERIFY2(storedAsLink(first, QStringLiteral("www.example.com")), qPrintable(first));
        // Guards against a helper that says yes to everything: an ordinary word typed beside the
        // address must not be found as a link.
        QVERIFY(!storedAsLink(first, QStringLiteral("and")));

        // Opened again and saved again from what the note shows.
        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        // Typing again changes the note, so the first link has to survive being loaded, edited and
        // stored.
        QVERIFY(NotesProfile::typeInto(profile.rows().value(id).handle, place,
                                       QStringLiteral(" bob@example.com ")));
        QTest::qWait(500);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/links-restarted.png"));
        QVERIFY(profile.terminate());
        const QString second = profile.rows().value(id).text;
        QVERIFY2(storedAsLink(second, QStringLiteral("www.example.com")), qPrintable(second));
        // A mail address gets a mailto target that differs from its visible text, so storedAsLink,
        // which wants both the same, cannot check it.
        QVERIFY2(second.contains(QStringLiteral("<a href=\"mailto:bob@example.com\">")),
                 qPrintable(second));
    }
};

DD_TEST_GUILESS_MAIN(TestLinksDesktop)
#include "tst_e2e_links_desktop.moc"
