/*
 * Tests the tray panel by operating it as a user would and comparing its widgets, the stored
 * settings and the calls a recording host received. A test first arranges settings, groups and
 * note counts in a PanelFixture, then asks it for the panel and shows it with popUpAt. That order
 * matters, as the panel takes its groups and texts before it is shown and its theme when it is
 * shown. Widgets are found by object name, so renaming one in the panel breaks the tests here.
 * Questions and warnings go to a scripted prompt, which keeps a log for the checks.
 */
#include "PanelFixture.h"
#include "TestMain.h"
#include "appearance/uColourThemes.h"
#include "appearance/uSkinImages.h"
#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "panel/uPanelLabel.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The number in the object name is the position in panel.groups(), not the id of the group. Null
// is returned when the panel has made no icon for that index.
TPanelLabel *groupIcon(TfrmTrayMenu &panel, int index)
{
    return panel.findChild<TPanelLabel *>(QStringLiteral("imgGroup%1").arg(index));
}

// Indices of the group icons the panel shows, in order from left to right,
// checking that they stand in the slots of the icon row.
QList<int> visibleIcons(TfrmTrayMenu &panel)
{
    // The x position comes first in the pair so that the plain sort below orders the icons from
    // left to right.
    QList<QPair<int, int>> shown; // x, index
    for (int i = 0; i < panel.groups().size(); ++i) {
        TPanelLabel *icon = groupIcon(panel, i);
        // A widget isn't visible while its window is hidden, so the panel has to be shown before
        // this function is of use.
        if (icon && icon->isVisible())
            shown.append({ icon->x(), i });
    }
    std::sort(shown.begin(), shown.end());
    QList<int> indices;
    for (int slot = 0; slot < shown.size(); ++slot) {
        // The slots are 30 pixels apart: slot 0 stands at x 15, slot 1 at 45 and slot 7 at 225,
        // all at y 46. An icon elsewhere gives the list { -1 }, which matches no expected page and
        // so fails the caller's comparison.
        if (shown[slot].first != 15 + 30 * slot || groupIcon(panel, shown[slot].second)->y() != 46)
            return { -1 };
        indices.append(shown[slot].second);
    }
    return indices;
}

// Both ends are included: range(7, 8) is 7 and 8.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list.append(i);
    return list;
}

// Two QImages in different formats can compare as unequal even when they look the same, so this
// and skinPicture bring both sides to ARGB32.
QImage iconImage(const QAbstractButton *button, int size)
{
    return button->icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Reads the expected picture straight from the skin folder of the group, independent of what the
// panel has loaded.
QImage skinPicture(const TfrmTrayMenu &panel, int index, const char *file,
                   TSkinsAndGroupsData &skins)
{
    return QImage(skins.skinsFolder() + panel.groups()[index].SkinFolder + u'/'
                  + QLatin1String(file))
            .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test runs the private slots declared here in this order and pairs each _data slot with the
// one named without that ending. A test defined below must be listed here to be run.
class TestTrayMenu : public QObject
{
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void clickMakesGroupCurrent();
    void doubleClickRunsTrayAction();
    void vanishedGroupSelectsFirst();
    void buttonsCallHost_data();
    void buttonsCallHost();
    void escClosesPanel();
    void deactivationCloses();
    void exitConfirmation_data();
    void exitConfirmation();
    void optionsMenuOrder();
    void searchNeedsNotes_data();
    void searchNeedsNotes();
    void helpAndSupport_data();
    void helpAndSupport();
    void groupInfoFollowsMemberCounts();
    void groupNameIsShownAsCharacters();
    void themeAppliedOnlyWhenChanged();
    void textsFromLanguage();
    void rendersThemes();
};

void TestTrayMenu::pages_data()
{
    QTest::addColumn<int>("groups");
    // The icons of each page, in the order the switch reaches the pages.
    QTest::addColumn<QList<QList<int>>>("pages");

    // Eight icons fill the row when no switch is needed. From nine on there is a switch and the
    // first page holds seven, the later ones up to eight. So 9 is 7 and 2, and 16 is 7, 8 and 1.
    QTest::newRow("8 groups: one page") << 8 << QList<QList<int>> { range(0, 7) };
    QTest::newRow("9 groups: 7 + 2") << 9 << QList<QList<int>> { range(0, 6), range(7, 8) };
    // The third page of this count would be empty, so there is none.
    QTest::newRow("15 groups: 7 + 8") << 15 << QList<QList<int>> { range(0, 6), range(7, 14) };
    QTest::newRow("16 groups: 7 + 8 + 1")
            << 16 << QList<QList<int>> { range(0, 6), range(7, 14), { 15 } };
}

void TestTrayMenu::pages()
{
    QFETCH(int, groups);
    QFETCH(QList<QList<int>>, pages);

    PanelFixture f;
    // Set before the panel is asked for, because the panel builds its icons from the active
    // groups.
    f.setActiveGroupCount(groups);
    TfrmTrayMenu &panel = f.panel();
    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(panel.groups().size(), groups);
    QCOMPARE(panel.pageCount(), pages.size());
    QCOMPARE(panel.shownPage(), 1);

    auto *pageSwitch = panel.findChild<TPanelLabel *>(QStringLiteral("lblScrollPage"));
    QVERIFY(pageSwitch);
    QCOMPARE(pageSwitch->isVisible(), pages.size() > 1);

    // Go round all pages with the switch and arrive back on the first.
    for (int p = 0; p <= pages.size(); ++p) {
        const int page = p % pages.size();
        QCOMPARE(panel.shownPage(), page + 1);
        QCOMPARE(visibleIcons(panel), pages[page]);
        // With a single page the switch is hidden, so there is nothing to read or click.
        if (pages.size() == 1)
            break;
        const bool last = page == pages.size() - 1;
        // The last page shows the sign pointing left, since the next click goes back to the first
        // page; the others show the one pointing right.
        QCOMPARE(pageSwitch->text(), QString::fromUtf8(last ? "\u00AB" : "\u00BB"));
        // Nothing covers the switch, even on a full page.
        const QPoint centre = pageSwitch->geometry().center();
        // geometry() is in the parent's coordinates, so the parent is asked which child lies at
        // that point. An icon laid over the switch would be returned instead of it.
        QCOMPARE(pageSwitch->parentWidget()->childAt(centre), pageSwitch);
        QTest::mouseClick(pageSwitch, Qt::LeftButton);
    }
}

void TestTrayMenu::clickMakesGroupCurrent()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(panel.currentGroup(), 1); // the default setting

    const int index = 4;
    const int id = panel.groups()[index].GroupID;
    // A group that was current already would make the checks below pass without the click doing
    // anything.
    QVERIFY(id != 1);
    QTest::mouseClick(groupIcon(panel, index), Qt::LeftButton);

    QCOMPARE(panel.selectedIndex(), index);
    QCOMPARE(panel.currentGroup(), id);
    QCOMPARE(panel.CurrentGroupImageIndex(), panel.groups()[index].ImageIndex);
    // The whole list is compared: one click reports the new group once and doesn't run the
    // double-click action.
    QCOMPARE(f.host.calls, QStringList { QStringLiteral("CurrentGroupChanged %1").arg(id) });
    // The choice must reach the settings file as well as the settings in memory, as the next start
    // reads the file.
    QCOMPARE(f.setting(QLatin1String(Settings::KeyNewNoteGroup)), QString::number(id));
    QCOMPARE(f.data->GeneralSettings.NewNoteGroup, id);

    // The three buttons now show this group's pictures.
    auto *newNote = panel.findChild<QToolButton *>(QStringLiteral("btnNewNote"));
    auto *show = panel.findChild<QToolButton *>(QStringLiteral("btnShowNotes"));
    auto *hide = panel.findChild<QToolButton *>(QStringLiteral("btnHideNotes"));
    // Asked for in the sizes of the picture files, 32 and 16, so that no scaling spoils an exact
    // comparison.
    QCOMPARE(iconImage(newNote, 32), skinPicture(panel, index, SkinFiles::NewNoteIcon, *f.skins));
    QCOMPARE(iconImage(show, 16), skinPicture(panel, index, SkinFiles::ShowIcon, *f.skins));
    QCOMPARE(iconImage(hide, 16), skinPicture(panel, index, SkinFiles::HideIcon, *f.skins));

    // The next start finds the same group current.
    f.data->readSettings();
    TfrmTrayMenu again(f.data->settings(), f.data->colourThemes(), f.data->run(), *f.skins,
                       *f.records, f.host, f.prompt);
    QCOMPARE(again.currentGroup(), id);
    QCOMPARE(again.selectedIndex(), index);
}

void TestTrayMenu::doubleClickRunsTrayAction()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    panel.popUpAt(QPoint(100, 100));
    const int id = panel.groups()[2].GroupID;
    // A double click begins with an ordinary click, which makes the group current. Both calls are
    // therefore recorded, the action of the double click last.
    QTest::mouseDClick(groupIcon(panel, 2), Qt::LeftButton);
    QCOMPARE(panel.currentGroup(), id);
    QCOMPARE(f.host.calls.last(), QStringLiteral("TrayDoubleClickAction"));
    QVERIFY(f.host.calls.contains(QStringLiteral("CurrentGroupChanged %1").arg(id)));
}

void TestTrayMenu::vanishedGroupSelectsFirst()
{
    PanelFixture f;
    // Written to the file alone; the loaded settings know nothing of group 77 until readSettings()
    // runs, and that must happen before the panel is created.
    QVERIFY(WriteSetting(f.data->FilesAndPaths.SettingsFile,
                         QLatin1String(Settings::KeyNewNoteGroup), QStringLiteral("77")));
    f.data->readSettings();
    TfrmTrayMenu &panel = f.panel();
    QCOMPARE(panel.selectedIndex(), 0);
    QCOMPARE(panel.currentGroup(), panel.groups().first().GroupID);
    // The panel was never shown here, so the replacement for the missing group is chosen and saved
    // while the panel is being set up.
    QCOMPARE(f.setting(QLatin1String(Settings::KeyNewNoteGroup)),
             QString::number(panel.currentGroup()));
    QCOMPARE(panel.shownPage(), 1);
}

void TestTrayMenu::buttonsCallHost_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    // For the two Hide buttons the host is also told which button asked; for the others that is
    // not checked.
    QTest::addColumn<bool>("callerIsButton");

    // Group 5 is current.
    QTest::newRow("New Note") << "btnNewNote"
                              << "NewNote 5" << false;
    QTest::newRow("Show") << "btnShowNotes"
                          << "ShowNotes 5" << false;
    QTest::newRow("Hide") << "btnHideNotes"
                          << "HideNotes 5" << true;
    QTest::newRow("Show All") << "btnShowAll"
                              << "ShowNotes ALL" << false;
    QTest::newRow("Hide All") << "btnHideAll"
                              << "HideNotes ALL" << true;
}

void TestTrayMenu::buttonsCallHost()
{
    QFETCH(QString, button);
    QFETCH(QString, call);
    QFETCH(bool, callerIsButton);

    PanelFixture f;
    // Some buttons are disabled when there are no notes, and a click on a disabled button would
    // never reach the host.
    f.host.notes = 3;
    // Makes group 5 current without a click, so that the list of calls holds nothing but the one
    // of the button.
    f.data->settings().applyUnsaved([&](TSettingsSnapshot &s) { s.general.NewNoteGroup = 5; });
    TfrmTrayMenu &panel = f.panel();
    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(panel.currentGroup(), 5);

    auto *target = panel.findChild<QToolButton *>(button);
    QVERIFY(target);
    QVERIFY(target->isEnabled());
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(f.host.calls, QStringList { call });
    if (callerIsButton)
        QCOMPARE(f.host.hideCallers, QList<QObject *> { target });
}

void TestTrayMenu::escClosesPanel()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    panel.popUpAt(QPoint(100, 100));
    QVERIFY(panel.isVisible());
    QCOMPARE(f.host.shown, 1);
    QCOMPARE(f.host.closed, 0);

    // A key without a meaning here leaves the panel open, so it is Escape itself that closes it
    // below.
    QTest::keyClick(&panel, Qt::Key_A);
    QVERIFY(panel.isVisible());
    QTest::keyClick(&panel, Qt::Key_Escape);
    QVERIFY(!panel.isVisible());
    QCOMPARE(f.host.closed, 1);
}

void TestTrayMenu::deactivationCloses()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    QWidget other;
    // Well clear of the panel, which covers 267 by 174 pixels from (100, 100).
    other.setGeometry(500, 500, 100, 100);
    other.show();

    // While the program exits, losing activation leaves the panel alone.
    f.data->run().Closing = true;
    panel.popUpAt(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(panel.isVisible());

    f.data->run().Closing = false;
    // The panel is still open from the first part and just has to become the active window again.
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    other.activateWindow();
    // Waits, because the panel may close only once the event loop has passed on the loss of
    // activation.
    QTRY_VERIFY(!panel.isVisible());
    // A single close in all, so the first part didn't cause one either.
    QCOMPARE(f.host.closed, 1);
}

void TestTrayMenu::exitConfirmation_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("No does nothing") << false << QStringList {};
    QTest::newRow("Yes exits") << true << QStringList { QStringLiteral("ExitProgram") };
}

void TestTrayMenu::exitConfirmation()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, calls);

    PanelFixture f;
    // The answer has to be ready before the question comes up, since the scripted prompt doesn't
    // wait for a user.
    f.prompt.answers = { answer };
    TfrmTrayMenu &panel = f.panel();
    panel.popUpAt(QPoint(100, 100));
    auto *exit = panel.findChild<QAction *>(QStringLiteral("mnuExit"));
    QVERIFY(exit);

    exit->trigger();
    // Asked once the menu has closed, not from inside it.
    QCOMPARE(f.prompt.log.size(), 0);
    QTRY_COMPARE(f.prompt.log.size(), 1);
    QCOMPARE(f.prompt.log[0].kind, ScriptedPrompt::Kind::Question);
    QCOMPARE(f.prompt.log[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(f.prompt.log[0].text,
             QStringLiteral("Are you sure you want to quit QZ7 DudodiRedur?"));
    // The question is answered inside the same event that asks it, so once the wait above sees it
    // in the log, the host call that follows a Yes has been made too.
    QCOMPARE(f.host.calls, calls);
}

// The standard items in their order, then the program's own.
void TestTrayMenu::optionsMenuOrder()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    auto *menu = panel.findChild<QMenu *>(QStringLiteral("popMenu"));
    QVERIFY(menu);
    QStringList order;
    // Object names are compared rather than texts, so the order can be checked in whatever
    // language the panel runs. Separators have no name to go by and appear as a dash.
    for (const QAction *action : menu->actions())
        order << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    QCOMPARE(order,
             (QStringList { "mnuExit", "-", "mnuAbout", "mnuHelp", "mnuQuickStart", "-",
                            "mnuSearchNotes", "mnuRecycleBin", "mnuProgramSettings",
                            "mnuImportNotes" }));
    QCOMPARE(panel.findChild<QAction *>(QStringLiteral("mnuExit"))->text(),
             QStringLiteral("Exit QZ7 DudodiRedur"));
}

void TestTrayMenu::searchNeedsNotes_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<bool>("searchWindow");
    QTest::newRow("no notes") << 0 << true;
    QTest::newRow("one note") << 1 << true;
    QTest::newRow("notes, no search window") << 3 << false;
}

void TestTrayMenu::searchNeedsNotes()
{
    QFETCH(int, notes);
    QFETCH(bool, searchWindow);
    // Searching takes both a note and a search window. Of the three rows only the second has both,
    // while the Show button depends on the notes alone and is enabled in the third row too.
    const bool offered = notes > 0 && searchWindow;

    PanelFixture f;
    f.host.notes = notes;
    f.host.searchWindow = searchWindow;
    TfrmTrayMenu &panel = f.panel();
    // Connected before the panel is shown, so that no request can be missed.
    QSignalSpy searches(&panel, &TfrmTrayMenu::searchRequested);
    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(panel.findChild<QToolButton *>(QStringLiteral("btnShowNotes"))->isEnabled(),
             notes > 0);

    // The menu opens from the Options link and checks the count then.
    auto *menu = panel.findChild<QMenu *>(QStringLiteral("popMenu"));
    auto *search = panel.findChild<QAction *>(QStringLiteral("mnuSearchNotes"));
    QTest::mouseClick(panel.findChild<TPanelLabel *>(QStringLiteral("lblOptions")), Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(search->isEnabled(), offered);
    menu->close();

    // An action that was disabled ignores trigger(), so the signal must not come when searching
    // isn't offered.
    search->trigger();
    QCOMPARE(searches.count(), offered ? 1 : 0);
}

// Help & Support opens the support page set at build time, else the help
// page that ships with the program, and says so when neither can be opened.
void TestTrayMenu::helpAndSupport_data()
{
    QTest::addColumn<QString>("supportPage");
    QTest::addColumn<QString>("helpAt"); // where the build put the help page, "" none
    QTest::addColumn<bool>("desktopOpens"); // the desktop has a program for the address
    QTest::addColumn<bool>("opens");
    const QString page = QStringLiteral("https://example.test/help?a=1&b=2");
    const QString built = QStringLiteral("share/doc/qz7-dudodiredur/help.html");
    const QString installed = QStringLiteral("../doc/qz7-dudodiredur/help.html");
    QTest::newRow("support page") << page << built << true << true;
    QTest::newRow("support page, nothing opens it") << page << built << false << false;
    QTest::newRow("shipped help, build tree") << "" << built << true << true;
    QTest::newRow("shipped help, installed") << "" << installed << true << true;
    // Blanks count as no support page, so the shipped help is used here too.
    QTest::newRow("shipped help, blank support page") << "  " << built << true << true;
    QTest::newRow("shipped help, nothing opens it") << "" << built << false << false;
    // The desktop would open the address, yet the result is a failure, because without the file it
    // isn't asked at all.
    QTest::newRow("shipped help missing") << ""
                                          << "" << true << false;
}

void TestTrayMenu::helpAndSupport()
{
    QFETCH(QString, supportPage);
    QFETCH(QString, helpAt);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, opens);
    PanelFixture f;
    // The shipped files' folder: bin/ of the build tree, or
    // share/qz7-dudodiredur/ of an installation, laid out in a folder of
    // the test's own.
    QTemporaryDir root;
    // The help page of an installation is given relative to the program folder and starts with two
    // dots; that of the build tree is relative to the root.
    const bool installedLayout = helpAt.startsWith(QLatin1String(".."));
    const QString programFolder =
            root.filePath(installedLayout ? u"share/qz7-dudodiredur/"_s : u"bin/"_s);
    QVERIFY(QDir().mkpath(programFolder));
    QString helpFile;
    if (!helpAt.isEmpty()) {
        // Both layouts end at share/doc/qz7-dudodiredur/help.html below the root. The installed
        // one gets there from share/qz7-dudodiredur/ by way of ../doc, and cleanPath removes the
        // dots so that the address can be compared.
        helpFile =
                QDir::cleanPath(installedLayout ? programFolder + helpAt : root.filePath(helpAt));
        QVERIFY(QDir().mkpath(QFileInfo(helpFile).path()));
        // The object goes out of scope at the end of this block, which closes the file and puts
        // its content on disk before the panel looks for it.
        QFile file(helpFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>help</html>");
    }
    f.data->FilesAndPaths.ProgramFolder = programFolder;
    f.data->settings().applyUnsaved(
            [&](TSettingsSnapshot &s) { s.general.SupportPage = supportPage; });

    TfrmTrayMenu &panel = f.panel();
    QList<QUrl> asked;
    // Takes the place of the desktop, so that no browser starts, and notes the addresses it is
    // asked for.
    panel.setUrlOpener([&](const QUrl &url) {
        asked << url;
        return desktopOpens;
    });
    panel.findChild<QAction *>(QStringLiteral("mnuHelp"))->trigger();

    // When no help file was made, the address is still the place where it should have been,
    // because the warning has to name it.
    const QUrl expected = supportPage.trimmed().isEmpty()
            ? QUrl::fromLocalFile(helpFile.isEmpty() ? Paths::helpFile(programFolder) : helpFile)
            : QUrl(supportPage);
    QCOMPARE(TfrmTrayMenu::helpAddress(supportPage, programFolder), expected);
    // Compared as a whole list: the address is handed on once, and a failure doesn't lead to a
    // second attempt with another one.
    if (!helpAt.isEmpty() || !supportPage.trimmed().isEmpty())
        QCOMPARE(asked, QList<QUrl> { expected });
    else
        QVERIFY(asked.isEmpty()); // a page that is not there is not handed on
    QCOMPARE(f.prompt.count(ScriptedPrompt::Kind::Warning), opens ? 0 : 1);
    if (!opens) {
        // A local file is named by its path in the warning, without the file scheme in front.
        const QString shown = expected.isLocalFile() ? expected.toLocalFile() : expected.toString();
        QCOMPARE(f.prompt.log.last().text, u"The help could not be opened: "_s + shown);
    }
}

void TestTrayMenu::groupInfoFollowsMemberCounts()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    auto *info = panel.findChild<QLabel *>(QStringLiteral("lblGroupInfo"));
    const QString name = panel.groups()[0].Caption;
    QVERIFY(!name.isEmpty());
    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(info->text(), name + QStringLiteral(" (0)"));

    // The panel is already open, so the label has to follow the change by itself. The count goes
    // from 0 to 2 without a new showing.
    f.records->AdjustGroupMemberCount(panel.currentGroup(), 2);
    QCOMPARE(info->text(), name + QStringLiteral(" (2)"));

    // Hovering another group shows its figures and its brighter picture;
    // leaving it goes back to the current group.
    f.records->AdjustGroupMemberCount(panel.groups()[3].GroupID, 7);
    TPanelLabel *icon = groupIcon(panel, 3);
    // The event is built by hand and sent directly, so the test doesn't depend on where the real
    // mouse pointer is. sendEvent returns after the icon has handled it, and the label can be read
    // at once.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), icon->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(icon, &enter);
    QCOMPARE(info->text(), panel.groups()[3].Caption + QStringLiteral(" (7)"));
    QCOMPARE(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             panel.groups()[3].HoverPicture.convertToFormat(QImage::Format_ARGB32));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(icon, &leave);
    // The figures of the current group again, not those of the group last hovered.
    QCOMPARE(info->text(), name + QStringLiteral(" (2)"));
    QCOMPARE(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             panel.groups()[3].NormalPicture.convertToFormat(QImage::Format_ARGB32));
}

void TestTrayMenu::groupNameIsShownAsCharacters()
{
    // A group's name is the user's or a restored backup's: markup in it is
    // text, and the picture it names (a FIFO nobody writes to) is not read.
    PanelFixture f;
    // A short path: a group name holds at most 64 characters.
    QTemporaryDir folder(QStringLiteral("/tmp/ddXXXXXX"));
    QVERIFY(folder.isValid());
    const QString fifo = folder.path() + QStringLiteral("/p.png");
    // Opening a FIFO for reading blocks until somebody opens it for writing. If the label treated
    // the name as markup and loaded the picture, the test would hang instead of passing.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString name = QStringLiteral("<img src=\"%1\">").arg(fifo);
    QVERIFY(f.skins->groups().setCustomName(
            f.skins->groups().activeGroupsInOrder().value().first().ID, name));
    TfrmTrayMenu &panel = f.panel();
    auto *info = panel.findChild<QLabel *>(QStringLiteral("lblGroupInfo"));
    panel.popUpAt(QPoint(100, 100));
    QVERIFY(info->text().startsWith(QStringLiteral("<img")));
    // Grabbing makes the label paint itself, which is when a picture named in markup would be
    // needed at the latest.
    const QImage shot = info->grab().toImage();
    QVERIFY(!shot.isNull());
    // The label asks for room for the characters of the tag itself, which rendered markup wouldn't
    // need. Two pixels are allowed for rounding.
    QVERIFY(info->sizeHint().width()
            >= QFontMetrics(info->font()).horizontalAdvance(info->text()) - 2);
}

void TestTrayMenu::themeAppliedOnlyWhenChanged()
{
    PanelFixture f;
    TfrmTrayMenu &panel = f.panel();
    // Creating the panel applies no theme yet; that happens when it is shown.
    QCOMPARE(panel.appliedTheme(), ColourThemes::NoneApplied);
    auto *background = panel.findChild<QLabel *>(QStringLiteral("imgControlPanel"));

    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(panel.appliedTheme(), 0);
    QVERIFY(!panel.styleSheet().isEmpty());
    QCOMPARE(background->pixmap().toImage(), QImage(f.skins->skinsFolder() + "ControlPanel0.png"));

    // A second showing with the same theme leaves the window as it is.
    panel.close();
    // Emptying the style sheet by hand leaves a mark: if the second showing applied the theme
    // again, the sheet would be filled once more.
    panel.setStyleSheet(QString());
    panel.popUpAt(QPoint(100, 100));
    QVERIFY(panel.styleSheet().isEmpty());

    // A new program theme takes effect at the next showing.
    f.data->settings().applyUnsaved(
            [&](TSettingsSnapshot &s) { s.general.ProgramColorTheme = ColourThemes::Black; });
    // The open panel keeps its old theme after the setting has changed, until it is closed and
    // shown again.
    QCOMPARE(panel.appliedTheme(), 0);
    panel.close();
    panel.popUpAt(QPoint(100, 100));
    QCOMPARE(panel.appliedTheme(), ColourThemes::Black);
    QCOMPARE(panel.palette().color(QPalette::Window),
             ColourTheme(ColourThemes::Black).panel.colorTo);
    QCOMPARE(background->pixmap().toImage(), QImage(f.skins->skinsFolder() + "ControlPanel1.png"));
}

void TestTrayMenu::textsFromLanguage()
{
    PanelFixture f;
    const QString file = f.env.root() + QStringLiteral("/deutsch.ini");
    {
        // The block closes the file and so writes it out before it is loaded below.
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nType=QZ7 DUDODIREDUR LANGUAGE "
                  "FILE\nLanguageID=2\nLanguageName=Deutsch\n"
                  "[buttons]\nBTN_TRAY_CREATENEWNOTE=Neue "
                  "Notiz\n[labels]\nLBL_TRAY_OPTIONS=Optionen\n"
                  "[menus]\nMNU_SHOWALLNOTES=Alle zeigen\nMNU_HELP=Hilfe && Support\n");
    }
    // Loaded before the panel is created, which takes its texts from it, and unloaded right after
    // so that later tests start without it. The German texts checked next must therefore be held
    // by the widgets themselves.
    QVERIFY(ActiveLanguage().load(file));
    TfrmTrayMenu &panel = f.panel();
    ActiveLanguage().unload();

    QCOMPARE(panel.findChild<QToolButton *>(QStringLiteral("btnNewNote"))->text(),
             QStringLiteral("Neue Notiz"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("lblOptions"))->text(),
             QStringLiteral("Optionen"));
    QCOMPARE(panel.findChild<QToolButton *>(QStringLiteral("btnShowAll"))->toolTip(),
             QStringLiteral("Alle zeigen"));
    // The doubled ampersand stays in the text of the action; Qt draws it as a single one.
    QCOMPARE(panel.findChild<QAction *>(QStringLiteral("mnuHelp"))->text(),
             QStringLiteral("Hilfe && Support"));
    // Missing texts fall back to English.
    QCOMPARE(panel.findChild<QToolButton *>(QStringLiteral("btnShowNotes"))->text(),
             QStringLiteral("Show"));

    // Without the language, applying the texts again brings English back.
    panel.ApplyTexts();
    QCOMPARE(panel.findChild<QToolButton *>(QStringLiteral("btnNewNote"))->text(),
             QStringLiteral("New Note"));
}

void TestTrayMenu::rendersThemes()
{
    // Each theme's background shows where no control covers it; with
    // DD_PANEL_RENDER_DIR set the pictures are kept for a look.
    const QString keep = qEnvironmentVariable("DD_PANEL_RENDER_DIR");
    for (const int theme :
         { ColourThemes::Default, ColourThemes::Black, ColourThemes::Blue, ColourThemes::Yellow }) {
        // A new fixture for each theme, so that nothing applied for the one before shows through.
        PanelFixture f;
        // Nine groups bring up the page switch, so the pictures show it as well.
        f.setActiveGroupCount(9);
        // Some themes are drawn with no notes, so the disabled Show button
        // is seen too.
        f.host.notes = theme == ColourThemes::Black || theme == ColourThemes::Yellow ? 0 : 4;
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.ProgramColorTheme = theme; });
        TfrmTrayMenu &panel = f.panel();
        panel.popUpAt(QPoint(100, 100));
        const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The panel has a fixed size, and the pixel positions below are chosen for it. The numbers
        // hold at a device pixel ratio of 1, since a grab grows with the ratio.
        QCOMPARE(shot.size(), QSize(267, 174));
        const QImage background = QImage(ControlPanelBackgroundFile(f.skins->skinsFolder(), theme))
                                          .convertToFormat(QImage::Format_RGB32);
        for (const QPoint at : { QPoint(180, 78), QPoint(5, 165), QPoint(260, 160) })
            QCOMPARE(QColor(shot.pixel(at)), QColor(background.pixel(at)));
        // The New Note button is painted with the theme's glow face.
        const QColor face = shot.pixel(20, 86);
        const QColor expected = ColourTheme(theme).button.face.from;
        QVERIFY2(qAbs(face.red() - expected.red()) < 24
                         && qAbs(face.green() - expected.green()) < 24
                         && qAbs(face.blue() - expected.blue()) < 24,
                 qPrintable(face.name() + " vs " + expected.name()));
        if (!keep.isEmpty()) {
            QVERIFY(shot.save(keep + QStringLiteral("/panel-theme%1.png").arg(theme)));
            auto *menu = panel.findChild<QMenu *>(QStringLiteral("popMenu"));
            menu->popup(QPoint(300, 300));
            QTRY_VERIFY(menu->isVisible());
            // Marks the last item as active, so that the picture shows the colours of a selected
            // entry too.
            menu->setActiveAction(menu->actions().constLast());
            QVERIFY(menu->grab().save(keep + QStringLiteral("/menu-theme%1.png").arg(theme)));
            menu->close();
        }
    }
}

// The class with Q_OBJECT is defined in this source file, so the code moc makes for it has to be
// included at the end, after the class.
DD_TEST_MAIN(TestTrayMenu)

#include "tst_panel_traymenu.moc"
