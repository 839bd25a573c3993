/*
 * Keeps a filter box in step with the scopes TNoteSearch offers and turns a search into note
 * windows. m_scopes and the rows of cbFilter are filled together in one order, so a row's index
 * finds its scope. The list is rebuilt lazily: a change only sets m_scopesStale, and showEvent
 * does the database work, unless the window is on screen when the database is replaced or
 * refreshScopeCounts is called. Reminders are held from showEvent to hideEvent, so a search that
 * finds notes ends the hold by hiding the window.
 */
#include "search/fSearch.h"

#include "appearance/uColourThemes.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "note/uNoteContext.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteWindow.h"
#include "platform/uPrompt.h"
#include "search/uSearchIcons.h"
#include "store/uNoteRecords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(englishDefault));
}
} // namespace

// The note context and the prompt are kept by reference and must outlive the window. currentGroup
// may be an empty function; showEvent tests it before the call.
TfrmSearch::TfrmSearch(const TDialogContext &context, TNoteContext &notes, IPrompt &prompt,
                       std::function<int()> currentGroup, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_ctx(notes)
    , m_prompt(prompt)
    , m_currentGroup(std::move(currentGroup))
    , m_search(context.connection, context.run)
{
    setObjectName(QLatin1String(WindowName));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblTextToFind = new QLabel(this);
    edtFindText = new QLineEdit(this);
    edtFindText->setObjectName(QStringLiteral("edtFindText"));
    edtFindText->setMinimumWidth(280);
    lblTextToFind->setBuddy(edtFindText);
    lblSearchFrom = new QLabel(this);
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->setMaxVisibleItems(VisibleScopeRows);
    cbFilter->setIconSize(QSize(16, 16));
    lblSearchFrom->setBuddy(cbFilter);
    btnShow = new QPushButton(this);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    // Enter in the text box presses it.
    btnShow->setDefault(true);
    connect(btnShow, &QPushButton::clicked, this, &TfrmSearch::btnShowClick);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblTextToFind, 0, 0);
    grid->addWidget(edtFindText, 1, 0, 1, 2);
    grid->addWidget(lblSearchFrom, 2, 0);
    grid->addWidget(cbFilter, 3, 0);
    grid->addWidget(btnShow, 3, 1);
    grid->setColumnStretch(0, 1);
    // The layout holds the dialog at its size hint: the user can't resize it, and it follows the
    // captions when a language switch makes them longer.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Counts and groups follow the notes: a member count that changed
    // (a note made, moved, deleted or restored) makes the list stale.
    connect(&m_ctx.records, &TNoteRecords::groupCountsChanged, this, &TfrmSearch::markScopesStale);
    // After a restore the groups and counts are those of another database:
    // a window on screen shows them at once.
    connect(&m_context.events, &TAppEvents::languageSwitched, this, &TfrmSearch::ApplyTexts);
    connect(&m_context.events, &TAppEvents::databaseReplaced, this, [this] {
        markScopesStale();
        if (!isVisible())
            return;
        // Read before the rebuild, which clears the box and the selection with it. A group the new
        // database doesn't have leads to the first row.
        const int selected = selectedScope().value;
        rebuildScopeList();
        if (!selectScope(selected))
            cbFilter->setCurrentIndex(cbFilter->count() > 0 ? 0 : -1);
    });
    // The labels have no text until now, so this has to come before adjustSize, which measures
    // them.
    ApplyTexts();
    // Its size is known before it is first placed in the middle of a screen.
    adjustSize();
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::ApplyTexts()
{
    setWindowTitle(text("captions", "CPT_SEARCH", "Search"));
    lblTextToFind->setText(text("labels", "LBL_TEXTTOFIND", "Text to find:"));
    lblSearchFrom->setText(text("labels", "LBL_SEARCHFROM", "Search from:"));
    btnShow->setText(text("buttons", "BTN_SHOW", "Show"));
    m_captions.allNotes = text("menus", "MNU_ALLNOTES", "All notes");
    m_captions.withReminder = text("menus", "MNU_WITHREMINDER", "With reminder");
    m_captions.locked = text("menus", "MNU_LOCKED", "Locked");
}

// Refills m_scopes and cbFilter together; changing one alone would make selectedScope return the
// wrong entry. The user's selection is lost here, so callers that want to keep it save the value
// first and select it again.
void TfrmSearch::rebuildScopeList()
{
    m_scopes = m_search.scopes(m_captions);
    cbFilter->clear();
    for (const TSearchScope &scope : std::as_const(m_scopes)) {
        const QIcon icon = scope.kind == TSearchScopeKind::Group
                ? SearchIcons::groupImage(m_ctx.skins, scope.imageIndex)
                : SearchIcons::programImage(scope.imageIndex);
        cbFilter->addItem(icon, scope.caption, scope.value);
    }
    m_scopesStale = false;
}

void TfrmSearch::refreshScopeCounts()
{
    if (!isVisible()) {
        markScopesStale();
        return;
    }
    // With no current row the data is invalid and picked becomes -1, which leads to the first row
    // below. With 1001 picked, the rebuilt list is searched for 1001, so the choice survives even
    // if its caption now has another count.
    const int picked = cbFilter->currentData().isValid() ? cbFilter->currentData().toInt() : -1;
    rebuildScopeList();
    if (picked < 0 || !selectScope(picked))
        cbFilter->setCurrentIndex(cbFilter->count() > 0 ? 0 : -1);
}

// Looks the value up in the item data, not by position, as rows shift when groups come and go. On
// false the selection stays as it was.
bool TfrmSearch::selectScope(int value)
{
    const int index = cbFilter->findData(value);
    if (index < 0)
        return false;
    cbFilter->setCurrentIndex(index);
    return true;
}

// Without a valid row the result is a default scope, which is all notes with value 1000, so a
// search still has a scope to run on.
TSearchScope TfrmSearch::selectedScope() const
{
    const int index = cbFilter->currentIndex();
    return index >= 0 && index < m_scopes.size() ? m_scopes[index] : TSearchScope {};
}

void TfrmSearch::showEvent(QShowEvent *event)
{
    // No reminder fires while the user is looking for notes.
    if (!m_hold.holding())
        m_hold = m_context.run.holdReminders();
    ApplyColourTheme(m_context.colourThemes, this, QLatin1String(WindowName));
    // Has to come before the selection below, which can only find groups already in the list.
    if (m_scopesStale)
        rebuildScopeList();
    // Each showing starts from the current group, not from the scope used last. A group without a
    // row, such as one with no notes, gives way to the first row.
    if (!m_currentGroup || !selectScope(m_currentGroup()))
        cbFilter->setCurrentIndex(cbFilter->count() > 0 ? 0 : -1);
    QDialog::showEvent(event);
    raise();
    activateWindow();
    edtFindText->setFocus();
}

void TfrmSearch::hideEvent(QHideEvent *event)
{
    m_hold.release();
    QDialog::hideEvent(event);
}

// Tells three results apart: notes found hide the window, an empty list gives a notice, and no
// list at all gives a warning. After the last two the window stays open with the text ready to be
// changed.
void TfrmSearch::btnShowClick()
{
    const QString findText = edtFindText->text().trimmed();
    edtFindText->setText(findText);
    // A copy, so it stays valid whatever happens to m_scopes while notes are opened.
    const TSearchScope scope = selectedScope();

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QStringList> found = m_search.find(findText, scope.kind, scope.value);
    if (found) {
        for (const QString &id : *found)
            bringOnScreen(id);
    }
    // Override cursors form a stack, so this must run once for the set above; a return added
    // between them would leave the wait cursor on. It also comes before the prompts, which then
    // show the normal cursor.
    QGuiApplication::restoreOverrideCursor();
    edtFindText->setFocus();

    if (found && !found->isEmpty()) {
        hide();
        return;
    }
    // A read that failed found nothing, but the notes may well hold the text.
    if (!found) {
        m_prompt.warning(this, text("captions", "CPT_SEARCHRESULTS", "Search results"),
                         text("messages", "MSG_SEARCHFAILED",
                              "The search failed: the notes could not be read."));
        return;
    }
    m_prompt.notice(this, text("captions", "CPT_SEARCHRESULTS", "Search results"),
                    text("labels", "LBL_NOMATCHESFOUND", "No notes found"));
}

void TfrmSearch::bringOnScreen(const QString &uniqueId)
{
    // An open note is only activated: never a second window for one note.
    if (INoteWindow *open = NoteRegistry::findNote(uniqueId)) {
        open->activate();
        return;
    }
    NoteWindows::openRestored(m_ctx, uniqueId);
}
