#pragma once

#include "core/uRunState.h"
#include "store/uDialogContext.h"

#include <QDialog>
#include <QTimer>

class IPrompt;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextEdit;
class TSafeTextDocument;
class QTreeWidget;
class TNoteRecords;
class TSkinsAndGroupsData;

// The recycle bin: the deleted notes the bin keeps, newest first, with a
// preview of the focused one; restore one as a live note, delete one for
// good, or empty the bin; and the number of notes the bin keeps. Modeless,
// one at a time, freed when closed.
class TfrmRecycleBin : public QDialog
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmRecycleBin";
    static constexpr int MaxNotesToKeep = 30;
    // The preview is filled once the window is on screen.
    static constexpr int PreviewDelayMs = 500;

    TfrmRecycleBin(const TDialogContext &context, TNoteRecords &records, TSkinsAndGroupsData &skins,
                   IPrompt &prompt, QWidget *parent = nullptr);
    ~TfrmRecycleBin() override;

    void ApplyTexts();

    void btnRestoreClick();
    void btnDeleteClick();
    void btnEmptyClick();
    // Saves the number to keep, empties a bin set to 0, closes.
    void btnCloseClick();

    // The ID of the focused recycled note (0 when the bin is empty).
    qint64 focusedId() const;
    int rowCount() const;
    QSpinBox *notesToKeepBox() const { return general_NotesToKeepInRecycleBin; }
    QTextEdit *preview() const { return DBRichViewEdit; }
    // The picture behind the preview (null when the skin has none).
    const QPixmap &previewPicture() const { return m_previewPicture; }
    int previewGroup() const { return m_previewGroup; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadList();
    void setButtons();
    void bindPreview();
    void showPreview();
    void setPreviewBackground(int groupId);
    void paintPreviewBackground();
    void emptyBin();

    TDialogContext m_context;
    TNoteRecords &m_records;
    TSkinsAndGroupsData &m_skins;
    IPrompt &m_prompt;
    TRemindersHold m_hold;
    QTimer Timer1;
    bool m_previewBound = false;
    int m_previewGroup = -1;
    QPixmap m_previewPicture;

    QTreeWidget *Grid = nullptr;
    QLabel *lblPreview = nullptr;
    QTextEdit *DBRichViewEdit = nullptr;
    TSafeTextDocument *m_previewDocument = nullptr;
    QPushButton *btnRestore = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnEmpty = nullptr;
    QLabel *lblNotesToKeep = nullptr;
    QSpinBox *general_NotesToKeepInRecycleBin = nullptr;
    QPushButton *btnClose = nullptr;
};
