/*
 * Clicks through the quick start guide with its left and right buttons and checks the page, the
 * captions, the layout and whether the guide will open at the next start. Before every test and
 * data row, init writes a fresh settings file with defaults. storedPopup reads that file with a
 * new service, so it sees what reached the disk and not what m_settings holds in memory. The
 * active language is shared by the whole program: a test loads it before building a guide, and
 * cleanup unloads it again.
 */
#include "TestMain.h"
#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "panel/fQuickStartGuide.h"

#include <QFile>
#include <QPushButton>
#include <QTextEdit>

class TestQuickStartGuide : public QObject
{
    Q_OBJECT

    QString m_settingsFile;
    // Replaced for each row by init. The guides hold on to it while they live, but they are locals
    // of the tests and are gone by then.
    std::unique_ptr<TSettingsService> m_settings;

    QString storedPopup() const
    {
        return TSettingsService(m_settingsFile).text(TSetting::PopupQuickStart);
    }

    // A box that is not found gives a text such as "<no mem5>", so the comparison fails with the
    // name of the box instead of crashing on a null pointer.
    static QString lines(const TfrmQuickStartGuide &guide, const char *box)
    {
        auto *edit = guide.findChild<QTextEdit *>(QLatin1String(box));
        return edit ? edit->toPlainText() : QStringLiteral("<no %1>").arg(QLatin1String(box));
    }

private slots:
    void init()
    {
        // Static, because the count has to survive from one call of init to the next: the files
        // become settings1.ini, settings2.ini and so on.
        static int run = 0;
        m_settingsFile =
                TestMain::environment().root() + QStringLiteral("/settings%1.ini").arg(++run);
        m_settings = std::make_unique<TSettingsService>(m_settingsFile);
        m_settings->writeDefaults();
        QCOMPARE(storedPopup(), QStringLiteral("1"));
    }

    void cleanup() { ActiveLanguage().unload(); }

    // Presses of the left (L) and right (R) buttons from the first page.
    void navigation_data()
    {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("finished");

        // The pages run from 0 to 6. Six presses of R reach the last page, and a seventh finishes
        // without changing the page. In "RRLLL" two steps forward and two back return to page 0,
        // where the third L means Skip.
        QTest::newRow("first page") << "" << 0 << "Skip tour"
                                    << "Next >" << false;
        QTest::newRow("next") << "R" << 1 << "< Back"
                              << "Next >" << false;
        QTest::newRow("back from page 1 restores Skip") << "RL" << 0 << "Skip tour"
                                                        << "Next >" << false;
        QTest::newRow("into the steps") << "RRRR" << 4 << "< Back"
                                        << "Next >" << false;
        QTest::newRow("back inside the steps") << "RRRRL" << 3 << "< Back"
                                               << "Next >" << false;
        QTest::newRow("last page") << "RRRRRR" << 6 << "< Back"
                                   << "Finish" << false;
        QTest::newRow("back from the last page restores Next") << "RRRRRRL" << 5 << "< Back"
                                                               << "Next >" << false;
        QTest::newRow("there and back again") << "RRRRRRLR" << 6 << "< Back"
                                              << "Finish" << false;
        QTest::newRow("skip") << "L" << 0 << "Skip tour"
                              << "Next >" << true;
        QTest::newRow("skip after a detour") << "RRLLL" << 0 << "Skip tour"
                                             << "Next >" << true;
        QTest::newRow("finish") << "RRRRRRR" << 6 << "< Back"
                                << "Finish" << true;
    }

    void navigation()
    {
        QFETCH(QString, presses);
        QFETCH(int, page);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, finished);

        TfrmQuickStartGuide guide(*m_settings);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        for (QChar c : presses)
            QTest::mouseClick(c == u'L' ? guide.leftButton() : guide.rightButton(), Qt::LeftButton);

        // A finished guide is hidden but still exists as a local here, so its page and captions
        // can be read in those rows too.
        QCOMPARE(guide.shownPage(), page);
        QCOMPARE(guide.leftButton()->text(), left);
        QCOMPARE(guide.rightButton()->text(), right);
        QCOMPARE(guide.isVisible(), !finished);
        // Finish and Skip turn the opening at start-up off; browsing does not.
        QCOMPARE(storedPopup(), finished ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The folder in the path does not exist, so the setting cannot be stored. Skip has to close
    // the guide all the same, or the user could not get rid of it.
    void finishingWithAnUnwritableSettingsFileStillCloses()
    {
        TSettingsService settings(TestMain::environment().root()
                                  + QStringLiteral("/no such folder/settings.ini"));
        TfrmQuickStartGuide guide(settings);
        guide.show();
        QTest::mouseClick(guide.leftButton(), Qt::LeftButton);
        QVERIFY(!guide.isVisible());
    }

    // In every shipped language the buttons on every page are wide enough
    // for their captions, and stay inside the window side by side.
    void buttonsFitTheirCaptions_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *name : { "english", "german", "french", "spanish" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void buttonsFitTheirCaptions()
    {
        QFETCH(QString, language);
        // Loaded before the guide is built, so that it is created with the captions of this
        // language.
        QVERIFY(ActiveLanguage().load(QStringLiteral(DD_SOURCE_DIR "/data/Languages/") + language
                                      + QStringLiteral(".ini")));
        TfrmQuickStartGuide guide(*m_settings);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        // The English texts fit the designed size; longer translations
        // make the window taller rather than scroll.
        if (language == "english")
            QCOMPARE(guide.size(), QSize(550, 406));
        for (int page = 0; page < 7; ++page) {
            for (QPushButton *b : { guide.leftButton(), guide.rightButton() }) {
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
                QVERIFY(guide.rect().contains(b->geometry()));
            }
            // QRect::right() is x + width - 1. A left button at x 10 with a width of 80 ends at
            // 89, so a right button at 90 may touch it but not overlap it.
            QVERIFY(guide.leftButton()->geometry().right() < guide.rightButton()->x());
            // Six clicks lead through the seven pages. On the last one the right button is Finish,
            // and a further click would close the guide.
            if (page < 6)
                QTest::mouseClick(guide.rightButton(), Qt::LeftButton);
        }
    }

    void linesOfTheTextBoxes()
    {
        // Translated texts flow into their lines; the three parts of the
        // long line of page 5 are joined by spaces.
        const QString file = TestMain::environment().root() + QStringLiteral("/lang.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Just a few texts are translated, so the boxes mix German lines with the English ones
        // that stand in for the rest. The literal is broken after \xBC because b and e are
        // hexadecimal digits and would be read as part of the escape.
        f.write("[General]\nType=QZ7 DudodiRedur Language File\nLanguageID=2\n"
                "[tutorial]\nLBL_Step5b=Gruppen.\nLBL_Step5b2=Aktiv.\nLBL_Step5b3=Namen.\n"
                "LBL_Step0a=Willkommen im Assistenten.\nBTN_TOURSKIP=Tour \xC3\xBC"
                "berspringen\n"
                "CPT_QUICKSTART=Schnellstart\n");
        f.close();
        QVERIFY(ActiveLanguage().load(file));

        TfrmQuickStartGuide guide(*m_settings);
        QCOMPARE(guide.windowTitle(), QStringLiteral("Schnellstart"));
        QCOMPARE(guide.leftButton()->text(), QStringLiteral("Tour überspringen"));
        QCOMPARE(lines(guide, "mem0"),
                 QStringLiteral("Willkommen im Assistenten.\n\nYou can also keep this wizard open "
                                "and follow the step-by-step instructions.\n\nClick “Next” to "
                                "get started."));
        const QStringList five = lines(guide, "mem5").split(u'\n');
        // Five paragraphs at the indexes 0, 2, 4, 6 and 8 with an empty line between each two. The
        // three translated parts share index 2, so they count as one line and not as three.
        QCOMPARE(five.size(), 9);
        QCOMPARE(five[2], QStringLiteral("Gruppen. Aktiv. Namen."));
        QVERIFY(five[1].isEmpty() && five[3].isEmpty() && five[5].isEmpty() && five[7].isEmpty());
        QVERIFY(five[8].startsWith(QStringLiteral("You can easily change")));
        // Three lines in a row without empty ones between them.
        QCOMPARE(lines(guide, "mem2c").split(u'\n').size(), 5);
        QVERIFY(lines(guide, "mem1b").contains(QStringLiteral("“Options”")));
    }
};

DD_TEST_MAIN(TestQuickStartGuide)
#include "tst_panel_quickstart.moc"
