#pragma once

#include "core/uRunState.h"
#include "search/uNoteSearch.h"
#include "store/uDialogContext.h"

#include <QDialog>
#include <QList>

#include <functional>

class IPrompt;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TNoteContext;

// The search window: a text and a scope; every note of the scope holding
// the text comes on screen (an open one is activated, a closed one opened).
// There is no result list, the notes are the result. Made once at start-up
// and only shown and hidden afterwards.
class TfrmSearch : public QDialog
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmSearch";
    static constexpr int VisibleScopeRows = 11;

    // currentGroup tells the Control Panel's current group, preselected in
    // the scope list when shown.
    TfrmSearch(const TDialogContext &context, TNoteContext &notes, IPrompt &prompt,
               std::function<int()> currentGroup, QWidget *parent = nullptr);
    ~TfrmSearch() override;

    // Sets every text from the active language; the scope captions are
    // taken now and used by the next rebuild of the list.
    void ApplyTexts();
    // Rebuilds the scope list from the database at once.
    void rebuildScopeList();
    // The list is rebuilt the next time the window is shown.
    void markScopesStale() { m_scopesStale = true; }
    // The counts of the scopes changed: an open window shows them at once
    // (keeping the scope the user picked), a hidden one at its next showing.
    void refreshScopeCounts();
    bool scopesStale() const { return m_scopesStale; }

    // Runs the search (the Show button, Enter in the text box).
    void btnShowClick();

    const QList<TSearchScope> &scopeList() const { return m_scopes; }
    // Selects the scope with this value; false when there is none.
    bool selectScope(int value);
    TSearchScope selectedScope() const;
    QLineEdit *findTextBox() const { return edtFindText; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void bringOnScreen(const QString &uniqueId);

    TDialogContext m_context;
    TNoteContext &m_ctx;
    IPrompt &m_prompt;
    std::function<int()> m_currentGroup;
    TNoteSearch m_search;
    TSearchScopeCaptions m_captions;
    QList<TSearchScope> m_scopes;
    bool m_scopesStale = true;
    TRemindersHold m_hold;

    QLabel *lblTextToFind = nullptr;
    QLineEdit *edtFindText = nullptr;
    QLabel *lblSearchFrom = nullptr;
    QComboBox *cbFilter = nullptr;
    QPushButton *btnShow = nullptr;
};
