#pragma once

#include <QObject>

// News that concerns windows across the program. Whoever causes the change
// emits it once; every window that shows what changed subscribes, so no one
// has to know which windows are open.
class TAppEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Another database file is in use (a backup was restored): every row a
    // window read before belongs to the old file. Each open window that
    // shows rows reads them again, or closes, before the user can act on a
    // row that is no longer there, or is now another note.
    void databaseReplaced();
    // The program speaks another language: windows that stay open take
    // their texts again.
    void languageSwitched();
};
