/*
 * Sets up the program's store on disk and puts a Control Panel on top of it, with a recorder
 * standing in for the main form. The fixture's constructor opens the database and fills it;
 * panel() then builds the panel from those objects on its first call and returns the same panel
 * afterwards. What the panel asks of its host ends up in the recorder's list and counters, where a
 * test reads it back.
 */
#pragma once

#include "ProgramData.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "panel/fTrayMenu.h"
#include "ManualClock.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "panel/uPanelHost.h"
#include "store/uGroupsStore.h"
#include "store/uNoteRecords.h"

#include <QSqlQuery>
#include <QStringList>
#include <QtTest>

#include <memory>

// A main form that writes down what the Control Panel asks of it.
class RecordingPanelHost : public IPanelHost
{
public:
    QStringList calls;
    // Runs parallel to the HideNotes entries of calls, not to the whole list: the first caller
    // belongs to the first HideNotes line.
    QList<QObject *> hideCallers;
    int notes = 0;
    bool searchWindow = true;
    // Showing and closing are counted apart, so they add no lines to calls.
    int shown = 0;
    int closed = 0;

    void NewNote(int groupId) override { calls << QStringLiteral("NewNote %1").arg(groupId); }
    void ShowNotes(const QString &which) override { calls << QStringLiteral("ShowNotes ") + which; }
    void HideNotes(const QString &which, QObject *caller) override
    {
        calls << QStringLiteral("HideNotes ") + which;
        hideCallers << caller;
    }
    void ExitProgram() override { calls << QStringLiteral("ExitProgram"); }
    void trayDoubleClickAction() override { calls << QStringLiteral("TrayDoubleClickAction"); }
    void currentGroupChanged(int groupId) override
    {
        calls << QStringLiteral("CurrentGroupChanged %1").arg(groupId);
    }
    void panelShown() override { ++shown; }
    void panelClosed() override { ++closed; }
    int noteCount() const override { return notes; }
    bool searchAvailable() const override { return searchWindow; }
};

// A real profile in a temporary HOME: settings file, database, and the
// skins the build ships scanned into the Groups table (eight groups).
class PanelFixture
{
public:
    PanelFixture()
    {
        data = std::make_unique<TProgramData>(ComputePaths(QStringLiteral(DD_BIN_DIR "/")));
        data->createDataFolder();
        data->WriteSettingsDefaults();
        data->OpenDatabase();
        data->readSettings();
        records = std::make_unique<TNoteRecords>(*data, data->run(), clock);
        skins = std::make_unique<TSkinsAndGroupsData>(*data);
        skins->ScanSkinFolders();
    }

    // Makes the panel; call after arranging groups and settings.
    TfrmTrayMenu &panel()
    {
        if (!m_panel)
            m_panel = std::make_unique<TfrmTrayMenu>(data->settings(), data->colourThemes(),
                                                     data->run(), *skins, *records, host, prompt);
        return *m_panel;
    }

    // Adds active groups after the shipped ones until there are `count`,
    // each drawn with a shipped skin.
    void setActiveGroupCount(int count)
    {
        TGroupsStore store = skins->groups();
        const QList<TGroupRecord> all = store.allGroupsInOrder();
        // The id doubles as a counter: id - 100 groups have been added so far. With 8 groups
        // present and a count of 10, ids 100 and 101 are appended and the loop ends at 102.
        for (int id = 100; all.size() + (id - 100) < count; ++id) {
            TGroupRecord group = all.first();
            group.ID = id;
            group.CustomName = QStringLiteral("Extra %1").arg(id);
            group.OrderNumber = id;
            group.GroupMembersCount = 0;
            const TStoreResult<void> appended = store.appendGroup(group);
            QVERIFY2(appended, qPrintable(appended.errorText()));
        }
        // Counted again from the store, so a count below the groups already active fails here:
        // nothing is ever removed.
        int n = 0;
        for (const TGroupRecord &group : store.allGroupsInOrder())
            n += group.IsActive ? 1 : 0;
        QCOMPARE(n, count);
    }

    QString setting(const QString &key) const
    {
        QSettings ini(data->FilesAndPaths.SettingsFile, QSettings::IniFormat);
        return ini.value(QStringLiteral("frmSettings/") + key).toString();
    }

    TestEnvironment env;
    TManualClock clock;
    RecordingPanelHost host;
    ScriptedPrompt prompt;
    std::unique_ptr<TProgramData> data;
    std::unique_ptr<TNoteRecords> records;
    std::unique_ptr<TSkinsAndGroupsData> skins;

private:
    // Declared last and so destroyed first, while the store objects, host and prompt it was built
    // from still exist.
    std::unique_ptr<TfrmTrayMenu> m_panel;
};
