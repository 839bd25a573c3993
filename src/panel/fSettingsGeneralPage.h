#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
struct TProgramSettingsValues;

// The General page of Program Settings: how the program starts, deletes,
// shows notes and looks.
class TSettingsGeneralPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsGeneralPage(QWidget *parent = nullptr);

    void applyTexts();
    void load(const TProgramSettingsValues &values);
    void store(TProgramSettingsValues &values) const;

    // Controls, named as their stored properties.
    QCheckBox *general_chkAutoRun = nullptr;
    QCheckBox *general_chkDeleteOnClose = nullptr;
    QCheckBox *general_chkConfirmDelete = nullptr;
    QCheckBox *general_chkHideOthers = nullptr;
    QCheckBox *general_chkBeepSound = nullptr;
    QComboBox *general_TrayIconDblClickAction = nullptr;
    QComboBox *appearance_ProgramColorTheme = nullptr;
    QCheckBox *appearance_chkMatchColor = nullptr;

signals:
    // The user chose a theme in the list; the program takes it at once.
    void themePicked(int index);

private:
    QLabel *m_lblDblClickAction = nullptr;
    QLabel *m_lblProgramTheme = nullptr;
};
