#pragma once

#include "store/uGroupsStore.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class TSkinsAndGroupsData;

// The Groups page of Program Settings: the groups in their order, and each
// group's name and the defaults of its new notes. Every edit goes straight
// into the group's row; the order is written by the dialog's Close.
class TSettingsGroupsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsGroupsPage(TSkinsAndGroupsData &skins, QWidget *parent = nullptr);

    void applyTexts();
    // Another database is in use: the list and the selected group are read
    // again, in the restored order.
    void reloadGroups();
    void selectFirstGroup();
    // The group IDs in the order the list shows them.
    QList<int> groupOrder() const;

    // Controls, named as their stored properties.
    QListWidget *NoteGroupsListView = nullptr;
    QToolButton *btnMoveGroupUp = nullptr;
    QToolButton *btnMoveGroupDown = nullptr;
    QLineEdit *edtGroupName = nullptr;
    QCheckBox *chkShowOnStartup = nullptr;
    QSpinBox *edtTransparency = nullptr;
    QFontComboBox *cbFontName = nullptr;
    QComboBox *cbFontSize = nullptr;
    QPushButton *edtFontColor = nullptr;
    QLineEdit *edtHeight = nullptr;
    QLineEdit *edtWidth = nullptr;
    QCheckBox *chkStayOnTop = nullptr;

signals:
    // A group was renamed or moved: Close writes the list's order and tells
    // the program that the groups changed.
    void listEdited();

private:
    QLayout *createGroupList();
    QLayout *createGroupFields();
    void fillGroupList();
    void groupSelected();
    void moveGroup(int step);
    void saveGroup();
    void groupNameValidated();
    void chooseFontColour();
    void fontPicked();
    // Writes the group's defaults as they are edited. A failed write is not
    // told: the page goes on with the values in hand.
    void storeGroupDefaults(const TGroupRecord &group);
    TGroupRecord *selectedGroup();

    TSkinsAndGroupsData &m_skins;
    QList<TGroupRecord> m_groups;
    // The fields are being filled from a group, not edited.
    bool m_loadingGroup = false;
    QGroupBox *m_defaultsBox = nullptr;
    QLabel *m_lblGroupName = nullptr;
    QLabel *m_lblNoteTransparency = nullptr;
    QLabel *m_lblFontName = nullptr;
    QLabel *m_lblFontSize = nullptr;
    QLabel *m_lblFontColor = nullptr;
    QLabel *m_lblDefaultHeight = nullptr;
    QLabel *m_lblDefaultWidth = nullptr;
};
