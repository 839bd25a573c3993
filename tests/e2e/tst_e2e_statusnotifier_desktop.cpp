#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"
#include "XfcePanelHost.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDirIterator>
#include <QImage>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>
#include <QtTest>

#include <sys/prctl.h>

// The tray icon where today's desktops show it: as a StatusNotifierItem in
// Xfce's panel (the same protocol KDE Plasma, Cinnamon and GNOME's
// AppIndicator extension host), on a desktop with no other tray. The panel
// and the program share a session bus of the test's own.
class TestStatusNotifierDesktop : public QObject
{
    Q_OBJECT

    static constexpr auto ItemInterface = "org.kde.StatusNotifierItem";
    static constexpr auto ItemPath = "/StatusNotifierItem";

    const TestEnvironment &m_env = TestMain::environment();
    QString m_home;
    std::unique_ptr<XfcePanelHost> m_host;
    std::unique_ptr<ProgramProcess> m_program;

    void startProgram()
    {
        m_program = std::make_unique<ProgramProcess>(m_home, QString());
        m_program->setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_program->setEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_host->address());
        m_program->process().setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QVERIFY(m_program->start());
        // Listening means it is up and has made its tray icon.
        const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QTRY_VERIFY_WITH_TIMEOUT(
                !runtime.entryList({ QStringLiteral("*.socket") }, QDir::System).isEmpty(), 20000);
    }

    void stopProgram()
    {
        m_program->terminate();
        QVERIFY(m_program->waitForEnd(10000));
        m_program.reset();
    }

    QVariant watcherProperty(const char *name) const
    {
        return property(QLatin1String(XfcePanelHost::WatcherService),
                        QStringLiteral("/StatusNotifierWatcher"),
                        QLatin1String(XfcePanelHost::WatcherService), name);
    }

    QVariant property(const QString &service, const QString &path, const QString &interface,
                      const char *name) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
                service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
        call << interface << QLatin1String(name);
        const QDBusMessage reply = m_host->bus().call(call, QDBus::Block, 3000);
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The items the watcher knows, as "service/path" or "service".
    QStringList registeredItems() const
    {
        return watcherProperty("RegisteredStatusNotifierItems").toStringList();
    }

    // The bus name of our item: the one registered item.
    QString itemService() const
    {
        const QStringList items = registeredItems();
        if (items.size() != 1)
            return {};
        return items.first().section(u'/', 0, 0);
    }

    QVariant itemProperty(const char *name) const
    {
        return property(itemService(), QLatin1String(ItemPath), QLatin1String(ItemInterface), name);
    }

    // IconPixmap and the pictures of ToolTip: a(iiay), ARGB32 in network order.
    static QList<QImage> readPixmaps(const QDBusArgument &arg)
    {
        QList<QImage> images;
        arg.beginArray();
        while (!arg.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            arg.beginStructure();
            arg >> width >> height >> bytes;
            arg.endStructure();
            if (width <= 0 || height <= 0 || bytes.size() != width * height * 4)
                continue;
            QImage image(width, height, QImage::Format_ARGB32);
            const auto *pixels = reinterpret_cast<const quint32 *>(bytes.constData());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, qFromBigEndian(pixels[y * width + x]));
            images << image;
        }
        arg.endArray();
        return images;
    }

    // The tray icon's picture in the size of the group icons.
    QImage itemIcon() const
    {
        const QVariant value = itemProperty("IconPixmap");
        if (!value.canConvert<QDBusArgument>())
            return {};
        for (const QImage &image : readPixmaps(value.value<QDBusArgument>())) {
            if (image.size() == QSize(16, 16))
                return image;
        }
        return {};
    }

    // ToolTip is (icon name, pictures, title, text): the title and the text.
    QString itemToolTip() const
    {
        const QVariant value = itemProperty("ToolTip");
        if (!value.canConvert<QDBusArgument>())
            return {};
        const QDBusArgument arg = value.value<QDBusArgument>();
        QString iconName;
        QString title;
        QString text;
        arg.beginStructure();
        arg >> iconName;
        readPixmaps(arg);
        arg >> title >> text;
        arg.endStructure();
        return (title + u' ' + text).trimmed();
    }

    // The small icon of the group whose ID is given, from the skins folder.
    static QImage groupIcon(int groupId)
    {
        QDirIterator it(QStringLiteral(DD_BIN_DIR "/skins"), { QStringLiteral("skin.ini") },
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ini = it.next();
            const QSettings skin(ini, QSettings::IniFormat);
            for (const QString &key : skin.allKeys()) {
                if (key.endsWith(QStringLiteral("/ID")) && skin.value(key).toInt() == groupId)
                    return QImage(QFileInfo(ini).path() + QStringLiteral("/ico16.png"))
                            .convertToFormat(QImage::Format_ARGB32);
            }
        }
        return {};
    }

    static bool samePicture(const QImage &a, const QImage &b)
    {
        if (a.isNull() || a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (qAbs(qAlpha(p) - qAlpha(q)) > 2)
                    return false;
                // Colours under a (nearly) clear pixel mean nothing.
                if (qAlpha(p) > 8
                    && (qAbs(qRed(p) - qRed(q)) > 3 || qAbs(qGreen(p) - qGreen(q)) > 3
                        || qAbs(qBlue(p) - qBlue(q)) > 3))
                    return false;
            }
        }
        return true;
    }

    static std::optional<QRect> panelWindow()
    {
        const QString id =
                Desktop::run(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--class"), QStringLiteral("xfce4-panel") })
                        .split(u'\n', Qt::SkipEmptyParts)
                        .value(0);
        if (id.isEmpty())
            return std::nullopt;
        const QRect rect = Desktop::geometry(id.toULongLong());
        return rect.height() > 0 && rect.height() < 60 ? std::optional<QRect>(rect) : std::nullopt;
    }

    // Whatever the panel shows that is not its plain background: with the
    // notification area alone in the panel, that is our icon.
    static std::optional<QRect> iconInPanel(const QString &shot)
    {
        const std::optional<QRect> panel = panelWindow();
        if (!panel)
            return std::nullopt;
        const QImage screen = Desktop::screenshot(shot);
        const QRgb background = screen.pixel(panel->right() - 2, panel->center().y());
        QRect found;
        for (int y = panel->top() + 1; y < panel->bottom(); ++y) {
            for (int x = panel->left() + 1; x < panel->right(); ++x) {
                const QRgb p = screen.pixel(x, y);
                const int distance = qAbs(qRed(p) - qRed(background))
                        + qAbs(qGreen(p) - qGreen(background)) + qAbs(qBlue(p) - qBlue(background));
                if (distance > 60)
                    found |= QRect(x, y, 1, 1);
            }
        }
        if (found.width() < 8 || found.width() > 40 || found.height() < 8)
            return std::nullopt;
        return found;
    }

    QString noticeWindow() const
    {
        return Desktop::windowNamed(QStringLiteral("^QZ7 DudodiRedur$"));
    }

    QString settingsText() const
    {
        QFile file(m_home
                   + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/dudodiredur.ini"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    int noteCount() const
    {
        int count = -1;
        {
            QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(m_home
                               + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/"
                                                "QZ7DudodiRedur.data"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT count(*) FROM Notes")) && query.next())
                    count = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return count;
    }

    // The Control Panel's current group, as the program keeps it.
    int currentGroup() const
    {
        const auto match =
                QRegularExpression(QStringLiteral("btnNewNote_Tag=(\\d+)")).match(settingsText());
        return match.hasMatch() ? match.captured(1).toInt() : 1;
    }

    bool activate(const QPoint &at) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(itemService(), QLatin1String(ItemPath),
                                                           QLatin1String(ItemInterface),
                                                           QStringLiteral("Activate"));
        call << at.x() << at.y();
        return m_host->bus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        QVERIFY2(!Desktop::trayIcon() && qgetenv("DD_DESKTOP_NO_TRAY") == "1",
                 "this desktop has another tray");
        m_home = m_env.root() + QStringLiteral("/user");
        QDir().mkpath(m_home);
        m_host = std::make_unique<XfcePanelHost>(m_env.root(), m_home);
        QVERIFY2(m_host->start(), "no private session bus or xfconfd");
    }

    void cleanupTestCase()
    {
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
            m_program.reset();
        }
        m_host.reset();
    }

    // Started at log-in before the panel: the first start says there is no
    // tray; the panel, once up, shows the icon all the same (Qt chooses the
    // tray protocol once, as the program starts: this icon comes over
    // XEmbed, which Xfce's notification area hosts as well).
    void aPanelStartedLaterGetsTheIcon()
    {
        startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(!noticeWindow().isEmpty(), 10000);
        QVERIFY(settingsText().contains(QStringLiteral("NoTrayNotice_Shown=True")));
        Desktop::xdotool(
                { QStringLiteral("windowactivate"), QStringLiteral("--sync"), noticeWindow() });
        Desktop::key(QStringLiteral("Return"));
        QTRY_VERIFY(noticeWindow().isEmpty());

        QVERIFY2(m_host->startPanel(), qPrintable(m_host->panelOutput()));
        const QString shot = Desktop::artifactsFolder() + QStringLiteral("/sni-late-panel.png");
        QTRY_VERIFY_WITH_TIMEOUT(iconInPanel(shot).has_value(), 10000);
        QVERIFY(m_program->running());
        stopProgram();
        // The icon leaves the panel with the program.
        QTRY_VERIFY_WITH_TIMEOUT(!iconInPanel(shot).has_value(), 10000);
        QVERIFY(registeredItems().isEmpty());
    }

    // With the panel up at start: the item registers, its hint is the start
    // text, its picture the current group's icon.
    void theItemRegistersWithItsHintAndIcon()
    {
        startProgram();
        QTRY_COMPARE_WITH_TIMEOUT(registeredItems().size(), 1, 10000);
        QVERIFY(!itemService().isEmpty());
        QCOMPARE(itemProperty("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(itemToolTip(), QStringLiteral("Click to open QZ7 DudodiRedur menu"));
        const QImage first = groupIcon(1);
        QVERIFY(!first.isNull());
        QTRY_VERIFY(samePicture(itemIcon(), first));
        // Said once: a later start on a desktop with a tray says nothing.
        QTest::qWait(500);
        QVERIFY(noticeWindow().isEmpty());
        const QString shot = Desktop::artifactsFolder() + QStringLiteral("/sni-panel.png");
        QTRY_VERIFY_WITH_TIMEOUT(iconInPanel(shot).has_value(), 10000);
    }

    // The panel's own click: the Control Panel beside the pointer, clear of
    // the panel; the hint then counts the notes, and choosing another group
    // changes the icon, as on an XEmbed tray.
    void thePanelsClickOpensTheControlPanel()
    {
        const std::optional<QRect> icon =
                iconInPanel(Desktop::artifactsFolder() + QStringLiteral("/sni-icon.png"));
        QVERIFY(icon.has_value());
        Desktop::click(icon->center());
        std::optional<QRect> panel;
        QTRY_VERIFY_WITH_TIMEOUT((panel = Desktop::controlPanel()).has_value(), 5000);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/sni-control-panel.png"));
        const QRect bar = *panelWindow();
        QVERIFY(!panel->intersects(bar));
        QVERIFY((panel->bottomLeft() - icon->center()).manhattanLength() < 60
                || (panel->bottomRight() - icon->center()).manhattanLength() < 60);
        QVERIFY(QRect(0, 0, 1600, 1000).contains(*panel));
        QTRY_COMPARE(itemToolTip(), QStringLiteral("0 notes"));

        // The second group's icon on the Control Panel.
        QCOMPARE(currentGroup(), 1);
        Desktop::click(panel->topLeft() + QPoint(15 + 30 + 12, 46 + 12));
        QTRY_VERIFY(currentGroup() != 1);
        const QImage second = groupIcon(currentGroup());
        QVERIFY(!second.isNull() && !samePicture(second, groupIcon(1)));
        QTRY_VERIFY(samePicture(itemIcon(), second));
        Desktop::key(QStringLiteral("Escape"));
        QTRY_VERIFY(!Desktop::controlPanel().has_value());
    }

    // A double click in the panel makes a new note in the current group, as
    // on an XEmbed tray, though the panel sends two plain activations.
    void aDoubleClickInThePanelMakesANote()
    {
        QTest::qWait(1200); // the panel pops up again only after a pause
        const std::optional<QRect> icon =
                iconInPanel(Desktop::artifactsFolder() + QStringLiteral("/sni-icon.png"));
        QVERIFY(icon.has_value());
        QCOMPARE(noteCount(), 0);
        Desktop::xdotool({ QStringLiteral("mousemove"), QString::number(icon->center().x()),
                           QString::number(icon->center().y()) });
        QTest::qWait(150);
        Desktop::xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                           QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") });
        QTRY_COMPARE_WITH_TIMEOUT(noteCount(), 1, 5000);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/sni-double-click.png"));
        // Closed empty, the note is gone again.
        Desktop::key(QStringLiteral("ctrl+w"));
        QTRY_COMPARE(noteCount(), 0);
    }

    // A host may call Activate itself (GNOME's extension does): the panel
    // opens at the pointer as for a second start.
    void activateOverTheBusOpensThePanelAtThePointer()
    {
        Desktop::xdotool(
                { QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500") });
        QTest::qWait(1200); // the panel pops up again only after a pause
        QVERIFY(activate(QPoint(700, 500)));
        std::optional<QRect> panel;
        QTRY_VERIFY_WITH_TIMEOUT((panel = Desktop::controlPanel()).has_value(), 5000);
        QCOMPARE(panel->bottomRight(), QPoint(699, 499));
        Desktop::key(QStringLiteral("Escape"));
        QTRY_VERIFY(!Desktop::controlPanel().has_value());
    }

    // The panel restarted: the program keeps running without a word, and
    // the new panel shows the icon again.
    void aRestartedPanelShowsTheIconAgain()
    {
        QVERIFY(m_host->stopPanel());
        QTest::qWait(1000);
        QVERIFY(m_program->running());
        QVERIFY(noticeWindow().isEmpty());

        QVERIFY2(m_host->startPanel(), qPrintable(m_host->panelOutput()));
        QTRY_COMPARE_WITH_TIMEOUT(registeredItems().size(), 1, 10000);
        QTRY_VERIFY(samePicture(itemIcon(), groupIcon(currentGroup())));
        const QString shot = Desktop::artifactsFolder() + QStringLiteral("/sni-panel-again.png");
        std::optional<QRect> icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = iconInPanel(shot)).has_value(), 10000);
        QTest::qWait(1200);
        Desktop::click(icon->center());
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::controlPanel().has_value(), 5000);
        Desktop::key(QStringLiteral("Escape"));
        QTRY_VERIFY(!Desktop::controlPanel().has_value());
        QVERIFY(noticeWindow().isEmpty());
        stopProgram();
    }
};

// The test never talks to the user's session bus: until the test's own bus
// exists there is none. On the usual test desktop (with its XEmbed tray) it
// runs itself again on a desktop of its own without one.
static std::optional<int> beforeStart(int argc, char **argv)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus");
    return Desktop::rerunWithoutTray(argc, argv);
}

DD_TEST_MAIN(TestStatusNotifierDesktop, beforeStart)
#include "tst_e2e_statusnotifier_desktop.moc"
