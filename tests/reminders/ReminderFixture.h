/*
 * Gives a reminder test its own data folder with an opened database, plus SQL helpers that write
 * and read the tables directly. The constructor fills in the paths, creates the folder and opens
 * the database; exec and value then run single statements on that connection, and the note and
 * task helpers are built on them. A failed statement in exec is logged and returned as false, but
 * addNote and addTask drop that result, so a broken insert shows up only in a test's later checks.
 */
#pragma once

#include "ProgramData.h"
#include "ManualClock.h"
#include "TestMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// A data module on a real database file in the test's temporary HOME, with
// helpers to put notes and reminder rows into it.
class ReminderFixture
{
public:
    ReminderFixture()
    {
        // Counts the fixtures made in this process, so each one gets a new folder, first
        // reminders1/, then reminders2/, and never sees the rows of an earlier one.
        static int run = 0;
        TFilesAndPaths paths;
        paths.DataFolder =
                TestMain::environment().root() + QStringLiteral("/reminders%1/").arg(++run);
        QDir().mkpath(paths.DataFolder);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
        paths.SettingsFile = paths.DataFolder + QStringLiteral("dudodiredur.ini");
        data = std::make_unique<TProgramData>(paths);
        data->OpenDatabase();
    }

    bool exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(data->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << "failed:" << sql << q.lastError().text();
            return false;
        }
        return true;
    }

    // Returns the first column of the first row. A failed query and an empty result both give an
    // invalid QVariant, which toInt turns into 0.
    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(data->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    // hasTask sets just the flag in Notes and adds no row to Tasks, so a test can make the two
    // disagree.
    void addNote(const QString &id, bool hasTask = false,
                 const QString &html = QStringLiteral("<p>hello</p>"))
    {
        exec(QStringLiteral("INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, "
                            "HasTask) VALUES (?, ?, 1, 0, '0', ?)"),
             { id, html.toUtf8(), int(hasTask) });
    }

    struct Task
    {
        // The minute as digits, year first: 202412312359 is 23:59 on 31 December 2024.
        QString time;
        QString note;
        bool remind = true;
        bool mail = false;
        bool program = false;
        QString programText = QStringLiteral("/bin/true");
        QString to = QStringLiteral("someone@example.org");
        QString subject = QStringLiteral("subject");
    };
    void addTask(const Task &t)
    {
        // Values are bound by position, so their list must follow the column order, not the order
        // of the struct's fields. Executed starts at 0, a reminder that has not fired.
        exec(QStringLiteral("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, "
                            "DoExecProgram, Executed, EMailTo, EMailSubject, ExecProgram)"
                            " VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
             { t.note, t.time, int(t.remind), int(t.mail), int(t.program), t.to, t.subject,
               t.programText });
    }
    int taskRows() const { return value(QStringLiteral("SELECT count(*) FROM Tasks")).toInt(); }

    std::unique_ptr<TProgramData> data;
};
