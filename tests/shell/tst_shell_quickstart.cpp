/*
 * Starts the main form on a fixture's settings and checks whether the quick start guide comes up
 * by itself, stays away after its left button was clicked, or opens from the tray menu. Each test
 * prepares the settings with firstStartWith before it calls start, because the choice to open the
 * guide has been made by the time start returns. The guide is looked for in the form's window list
 * and among the application's top-level widgets, and the two must agree.
 */
#include "NoteFixture.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "files/uSettings.h"
#include "panel/fQuickStartGuide.h"
#include "panel/fTrayMenu.h"
#include "shell/fMain.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

class TestQuickStartAtStartup : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    ScriptedPrompt prompt;

    // A new settings file as the first start writes it, then the language.
    void firstStartWith(int languageId)
    {
        // The defaults go first, so the language written after them is the one that stands when
        // readSettings runs.
        f->data->WriteSettingsDefaults();
        f->data->settings().write(TSettingsChanges().setNumber(TSetting::LanguageID, languageId));
        f->data->readSettings();
    }

    // The form works on the fixture's objects, so it has to be gone before cleanup resets them;
    // holding it in a local of the test sees to that.
    std::unique_ptr<TDudodiRedurMainForm> start()
    {
        auto form = std::make_unique<TDudodiRedurMainForm>(
                *f->data, f->data->run(), f->data->session(), f->data->events(), *f->records,
                *f->skins, f->clock, false, prompt);
        form->finishCreation();
        return form;
    }

    static QList<TfrmQuickStartGuide *> guides()
    {
        QList<TfrmQuickStartGuide *> result;
        // This list holds hidden windows too, so an empty result means the guide is gone, not just
        // out of sight.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *guide = qobject_cast<TfrmQuickStartGuide *>(w))
                result << guide;
        }
        return result;
    }

private slots:
    void init() { f = std::make_unique<NoteFixture>(); }
    void cleanup() { f.reset(); }

    void opensAtFirstStartForItsLanguages_data()
    {
        QTest::addColumn<int>("languageId");
        QTest::addColumn<bool>("opens");
        QTest::newRow("English") << 1 << true;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("3") << 3 << false;
        QTest::newRow("18") << 18 << true;
        QTest::newRow("19") << 19 << false;
    }

    void opensAtFirstStartForItsLanguages()
    {
        QFETCH(int, languageId);
        QFETCH(bool, opens);
        firstStartWith(languageId);
        auto form = start();
        QCOMPARE(form->windows().isOpen(TWindowKind::QuickStartGuide), opens);
        QCOMPARE(guides().size(), opens ? 1 : 0);
    }

    void skipStopsItAtTheNextStart()
    {
        firstStartWith(1);
        {
            auto form = start();
            auto *guide = qobject_cast<TfrmQuickStartGuide *>(
                    form->windows().window(TWindowKind::QuickStartGuide));
            QVERIFY(guide);
            QVERIFY(guide->isVisible());
            QTest::mouseClick(guide->leftButton(), Qt::LeftButton);
            // It frees itself once closed.
            QTRY_VERIFY(!form->windows().isOpen(TWindowKind::QuickStartGuide));
            QVERIFY(guides().isEmpty());
        }
        // The settings are read from the file again, as a new process would, so the second start
        // sees what the click has saved.
        f->data->settings().reload();
        f->data->readSettings();
        auto form = start();
        QVERIFY(!form->windows().isOpen(TWindowKind::QuickStartGuide));
    }

    void theMenuOpensItForEveryLanguageAndOnlyOnce()
    {
        firstStartWith(3);
        auto form = start();
        QVERIFY(guides().isEmpty());
        TfrmTrayMenu panel(f->data->settings(), f->data->colourThemes(), f->data->run(), *f->skins,
                           *f->records, *form, prompt);
        form->setControlPanel(&panel);
        auto *item = panel.findChild<QAction *>(QStringLiteral("mnuQuickStart"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Quick Start Guide"));
        item->trigger();
        item->trigger();
        QCOMPARE(guides().size(), 1);
        QVERIFY(guides().constFirst()->isVisible());
        // panel is declared after form and so destroyed before it; the form must let go of the
        // pointer first.
        form->setControlPanel(nullptr);
    }
};

DD_TEST_MAIN(TestQuickStartAtStartup)
#include "tst_shell_quickstart.moc"
