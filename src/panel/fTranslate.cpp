/*
 * Shows a modal editor for a language file: categories on the left, the phrases of the focused
 * category on the right, and two boxes below with the English phrase and its translation. Focusing
 * a category refills the phrase grid, and focusing a phrase fills the boxes. storeEditor() moves
 * typed text into the translation in memory, and a save then writes it to the file. The enabled
 * state of the Save button doubles as the mark for unsaved changes. Both grid models read from the
 * dialog's single translation object, so load() must reset them whenever it is read again.
 */
#include "panel/fTranslate.h"

#include "appearance/uColourThemes.h"
#include "i18n/uLanguage.h"
#include "platform/uPrompt.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Section, key and English text pass through QLatin1String, so they must stay within Latin-1.
QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(englishDefault));
}

constexpr int MinCategoriesWidth = 60;
constexpr int MaxCategoriesWidth = 200;
} // namespace

// The categories grid: one column with the descriptions, sorted.
class TCategoryTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Keeps a pointer to the translation without owning it, and a copy of the sorted order. A
    // reload of the translation therefore needs another reset, or rows would map to old indexes.
    void reset(const TTranslation *translation)
    {
        beginResetModel();
        m_translation = translation;
        m_order = translation->categoryOrder();
        endResetModel();
    }
    // Translates a grid row into an index in the translation's own category list, which differs
    // from the row because the grid is sorted. An invalid QModelIndex has row -1, so "nothing
    // focused" comes out as -1.
    int categoryAt(int row) const
    {
        return row >= 0 && row < m_order.size() ? m_order.at(row) : -1;
    }
    void setHeader(const QString &header)
    {
        m_header = header;
        emit headerDataChanged(Qt::Horizontal, 0, 0);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Qt asks table models for children of cells too; a flat table must answer 0 there.
        return parent.isValid() ? 0 : int(m_order.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // m_translation is still null before the first reset(), but m_order is then empty, so the
        // view has no valid index to ask about.
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return m_translation->categories().at(m_order.at(index.row())).description;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
            return m_header;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const TTranslation *m_translation = nullptr;
    QList<int> m_order;
    QString m_header;
};

// The phrases grid: English phrase and translation of one category, sorted
// by the English phrase; the phrases still to translate on light yellow, the
// focused one in bold.
class TPhraseTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A category of -1 gives an empty grid. The bold row is forgotten as well, since its number
    // would mean another phrase in the new order.
    void reset(const TTranslation *translation, int category)
    {
        beginResetModel();
        m_translation = translation;
        m_category = category;
        m_order = category >= 0 ? translation->phraseOrder(category) : QList<int>();
        m_currentRow = -1;
        endResetModel();
    }
    int phraseAt(int row) const { return row >= 0 && row < m_order.size() ? m_order.at(row) : -1; }
    // The reverse of phraseAt(): with an order of 4, 0, 2, phrase 2 is in row 2 and phrase 3 gives
    // -1, which refreshRow() ignores.
    int rowOf(int phrase) const { return int(m_order.indexOf(phrase)); }
    // Both rows are announced as changed: the old one has to lose its bold font and the new one
    // gain it.
    void setCurrentRow(int row)
    {
        const int old = m_currentRow;
        m_currentRow = row;
        refreshRow(old);
        refreshRow(row);
    }
    // Repaints both columns of one row. Rows are sorted by the English phrase, so a new
    // translation changes a row's look but not its place, and no reset is needed.
    void refreshRow(int row)
    {
        if (row >= 0 && row < m_order.size())
            emit dataChanged(index(row, 0), index(row, 1));
    }
    void setHeaders(const QString &english, const QString &translated)
    {
        m_headers[0] = english;
        m_headers[1] = translated;
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_order.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const TTranslationPhrase &phrase =
                m_translation->phrase(m_category, m_order.at(index.row()));
        switch (role) {
        // The tooltip repeats the cell's text because the grid does not wrap, and a long phrase is
        // cut off.
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return index.column() == 0 ? phrase.english : phrase.translation;
        case Qt::BackgroundRole:
            // Worked out at each paint from the phrase itself, so the colour goes away with a row
            // refresh once the phrase no longer needs translation.
            if (TTranslation::needsTranslation(phrase))
                return TfrmTranslate::HighlightColour;
            return {};
        case Qt::FontRole:
            if (index.row() == m_currentRow) {
                // Only bold is set on this font; the view's delegate takes family and size from
                // the view.
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The bounds on section protect m_headers, which has two entries.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
            return m_headers[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const TTranslation *m_translation = nullptr;
    int m_category = -1;
    QList<int> m_order;
    int m_currentRow = -1;
    QString m_headers[2];
};

namespace {
// Common setup of both grids. Cells cannot be edited in place, as translations are typed in the
// box below, and one whole row is selected at a time.
QTableView *gridView(const QString &name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows share one fixed height taken from the font: a font 16 pixels high gives rows of 22.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}
} // namespace

// An empty desktopFolder means there is nowhere to put a copy, and turns the desktop button and
// its label off. The window has no phrases until load() is called.
TfrmTranslate::TfrmTranslate(TColourThemeSource colourThemes, IPrompt &prompt,
                             const QString &desktopFolder, QWidget *parent)
    : QDialog(parent)
    , m_colourThemes(colourThemes)
    , m_prompt(prompt)
    , m_desktopFolder(desktopFolder)
{
    setObjectName(QLatin1String(WindowName));
    // No close box: Close decides what happens to unsaved translations.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMaximizeButtonHint);
    setModal(true);
    setMinimumSize(MinWidth, MinHeight);
    resize(640, 460);

    auto *layout = new QVBoxLayout(this);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    cxGridLangSections = gridView(QStringLiteral("cxGridLangSections"), m_splitter);
    cxGridLangSections->setMinimumWidth(MinCategoriesWidth);
    cxGridLangSections->setMaximumWidth(MaxCategoriesWidth);
    cxGridLangSections->horizontalHeader()->setStretchLastSection(true);
    // The focused category stays black on the selection colour.
    QPalette categoriesPalette = cxGridLangSections->palette();
    categoriesPalette.setColor(QPalette::HighlightedText, Qt::black);
    cxGridLangSections->setPalette(categoriesPalette);
    cxGridLangVariables = gridView(QStringLiteral("cxGridLangVariables"), m_splitter);
    cxGridLangVariables->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_splitter->addWidget(cxGridLangSections);
    m_splitter->addWidget(cxGridLangVariables);
    // Extra width goes to the phrases when the window grows; the categories have a maximum width
    // anyway.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 150, 470 });
    layout->addWidget(m_splitter, 1);

    m_categories = new TCategoryTableModel(this);
    m_phrases = new TPhraseTableModel(this);
    // setModel() gives a view a new selection model, so the currentRowChanged connections further
    // down must come after these two lines.
    cxGridLangSections->setModel(m_categories);
    cxGridLangVariables->setModel(m_phrases);

    auto *boxes = new QGridLayout;
    m_lblOrig = new QLabel(this);
    m_lblOrig->setObjectName(QStringLiteral("lblOrigValue"));
    edtOrigvalue = new QLineEdit(this);
    edtOrigvalue->setObjectName(QStringLiteral("edtOrigvalue"));
    edtOrigvalue->setReadOnly(true);
    m_lblCustom = new QLabel(this);
    m_lblCustom->setObjectName(QStringLiteral("lblCustomValue"));
    edtCustomValue = new QLineEdit(this);
    edtCustomValue->setObjectName(QStringLiteral("edtCustomValue"));
    m_lblCustom->setBuddy(edtCustomValue);
    boxes->addWidget(m_lblOrig, 0, 0);
    boxes->addWidget(edtOrigvalue, 0, 1);
    boxes->addWidget(m_lblCustom, 1, 0);
    boxes->addWidget(edtCustomValue, 1, 1);
    layout->addLayout(boxes);

    auto *buttons = new QHBoxLayout;
    btnSaveToDesktop = new QPushButton(this);
    btnSaveToDesktop->setObjectName(QStringLiteral("btnSaveToDesktop"));
    btnSaveToDesktop->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    lblToDesktop = new QLabel(this);
    lblToDesktop->setObjectName(QStringLiteral("lblToDesktop"));
    lblToDesktop->setBuddy(btnSaveToDesktop);
    btnSave = new QPushButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter belongs to the translation box: it stores and moves on.
    for (QPushButton *b : { btnSaveToDesktop, btnSave, btnClose })
        b->setAutoDefault(false);
    buttons->addWidget(btnSaveToDesktop);
    buttons->addWidget(lblToDesktop);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // Nothing has been typed yet. hasUnsavedChanges() reads this state, so enabling or disabling
    // the button anywhere also changes what Close asks.
    btnSave->setEnabled(false);
    btnSaveToDesktop->setEnabled(!m_desktopFolder.isEmpty());
    lblToDesktop->setEnabled(!m_desktopFolder.isEmpty());

    connect(btnSave, &QPushButton::clicked, this, &TfrmTranslate::btnSaveClick);
    connect(btnSaveToDesktop, &QPushButton::clicked, this, &TfrmTranslate::btnSaveToDesktopClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTranslate::btnCloseClick);
    connect(cxGridLangSections->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmTranslate::categoryChanged);
    // Runs for a phrase focused by mouse, by keyboard or from code: the row turns bold and the
    // boxes are filled.
    connect(cxGridLangVariables->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                m_phrases->setCurrentRow(current.isValid() ? current.row() : -1);
                showPhrase();
            });
    // Typing, Delete and Backspace: there is something to save.
    connect(edtCustomValue, &QLineEdit::textEdited, this, [this] { btnSave->setEnabled(true); });
    edtCustomValue->installEventFilter(this);

    ApplyTexts();
}

TfrmTranslate::~TfrmTranslate() = default;

// Returns an empty string when there is no usable desktop folder: the location is unknown, does
// not exist as a folder, or is the home folder itself. Given to the constructor, that empty string
// disables the copy button.
QString TfrmTranslate::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return {};
    // The XDG way of saying "no desktop folder" is to point it at home.
    if (QDir(desktop) == QDir(QDir::homePath()))
        return {};
    return QFileInfo(desktop).absoluteFilePath();
}

// Refills the window even when loading fails, and leaves it to the caller to act on the result.
bool TfrmTranslate::load(const QString &referenceFile, const QString &editedFile, int languageId,
                         const QString &languageName)
{
    TTranslation::Inputs inputs;
    inputs.referenceFile = referenceFile;
    inputs.editedFile = editedFile;
    inputs.languageId = languageId;
    inputs.languageName = languageName;
    inputs.desktopFolder = m_desktopFolder;
    const bool loaded = m_translation.load(inputs);
    m_category = -1;
    // Must be cleared before a category is focused: categoryChanged() first calls storeEditor(),
    // which would otherwise put text left in the box into the newly loaded translation.
    m_editCategory = m_editPhrase = -1;
    m_categories->reset(&m_translation);
    m_phrases->reset(&m_translation, -1);
    // Focusing the row sends currentRowChanged, and categoryChanged() then fills the phrases and
    // the boxes. Without categories the call does nothing.
    focusCategoryRow(0);
    btnSave->setEnabled(false);
    ApplyTexts();
    return loaded;
}

// Called by the constructor, by load() and each time the window is shown by the program. Before
// load() the language name is empty and the caption has no brackets; with "German" it ends in "
// (German)".
void TfrmTranslate::ApplyTexts()
{
    QString caption = text("captions", "CPT_PROGRAMTRANSLATE", "Program language translation");
    if (!m_translation.inputs().languageName.isEmpty())
        caption += QStringLiteral(" (") + m_translation.inputs().languageName + u')';
    setWindowTitle(caption);
    btnSave->setText(text("buttons", "BTN_SAVE", "Save"));
    btnClose->setText(text("buttons", "BTN_CLOSE", "Close"));
    lblToDesktop->setText(text("labels", "LBL_SAVECOPYTODESKTOP", "Save copy to desktop"));
    const QString english = text("labels", "LBL_TRANSLATEENGPHRASE", "English phrase");
    const QString translated = text("labels", "LBL_TRANSLATEPHRASE", "Translated phrase");
    m_lblOrig->setText(english + u':');
    m_lblCustom->setText(translated + u':');
    m_phrases->setHeaders(english, translated);
    m_categories->setHeader(text("labels", "LBL_TRANSLATECATEGORY", "Category"));
}

int TfrmTranslate::focusedPhrase() const
{
    return m_phrases->phraseAt(cxGridLangVariables->currentIndex().row());
}

void TfrmTranslate::focusCategoryRow(int row)
{
    if (row < 0 || row >= m_categories->rowCount())
        return;
    cxGridLangSections->setCurrentIndex(m_categories->index(row, 0));
}

// A row outside the grid is ignored, so callers can pass row + 1 or row - 1 unchecked: from row 0,
// Up asks for -1 and the focus stays.
void TfrmTranslate::focusPhraseRow(int row)
{
    if (row < 0 || row >= m_phrases->rowCount())
        return;
    const QModelIndex index = m_phrases->index(row, 0);
    cxGridLangVariables->setCurrentIndex(index);
    cxGridLangVariables->scrollTo(index);
}

bool TfrmTranslate::hasUnsavedChanges() const
{
    return btnSave->isEnabled();
}

// The typed text is stored first, while the phrase grid still shows the category it belongs to and
// can refresh its row.
void TfrmTranslate::categoryChanged()
{
    storeEditor();
    m_category = m_categories->categoryAt(cxGridLangSections->currentIndex().row());
    m_phrases->reset(&m_translation, m_category);
    // A model reset drops the current row without sending currentRowChanged. Focusing row 0
    // therefore counts as a change and fills the boxes, but an empty category has to clear them by
    // a direct call.
    if (m_phrases->rowCount() > 0)
        focusPhraseRow(0);
    else
        showPhrase();
}

// Remembers which phrase the boxes now hold, apart from what the grids have in focus.
// storeEditor() relies on this pair, as the focus may have moved by the time it runs.
void TfrmTranslate::showPhrase()
{
    const int phrase = focusedPhrase();
    m_editCategory = phrase >= 0 ? m_category : -1;
    m_editPhrase = phrase;
    if (phrase < 0) {
        edtOrigvalue->clear();
        edtCustomValue->clear();
        return;
    }
    const TTranslationPhrase &p = m_translation.phrase(m_category, phrase);
    edtOrigvalue->setText(p.english);
    // Shows the beginning of a phrase that is too long for the box.
    edtOrigvalue->setCursorPosition(0);
    edtCustomValue->setText(p.translation); // clears the typed-into mark
}

// Does nothing unless the text was changed since it was shown and belongs to a phrase. It updates
// the translation in memory; the file is written by a save.
void TfrmTranslate::storeEditor()
{
    if (!edtCustomValue->isModified() || m_editPhrase < 0)
        return;
    m_translation.setTranslation(m_editCategory, m_editPhrase, edtCustomValue->text());
    edtCustomValue->setModified(false);
    // Phrase indexes count within one category, so looking this one up in another category's order
    // could refresh the wrong row.
    if (m_editCategory == m_category)
        m_phrases->refreshRow(m_phrases->rowOf(m_editPhrase));
}

// Watches the translation box. Losing the focus stores the text, and the event still goes on to
// the box, which needs it; the keys handled here return true and go no further.
bool TfrmTranslate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtCustomValue) {
        if (event->type() == QEvent::FocusOut) {
            storeEditor();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const int row = cxGridLangVariables->currentIndex().row();
            switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Stored even when not typed into: the text comes back trimmed.
                edtCustomValue->setModified(true);
                storeEditor();
                focusPhraseRow(row + 1);
                return true;
            case Qt::Key_Down:
                focusPhraseRow(row + 1);
                return true;
            case Qt::Key_Up:
                focusPhraseRow(row - 1);
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTranslate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // needs no new theme or texts.
    if (event->spontaneous())
        return;
    ApplyColourTheme(m_colourThemes, this, QLatin1String(WindowName));
    ApplyTexts();
}

// Writes what is in memory, so storeEditor() has to run first. A failure leaves the Save button
// enabled, which keeps the changes marked as unsaved. Success is announced for the Save button
// alone; on Close the window just goes away.
bool TfrmTranslate::save(SaveFrom from)
{
    if (!m_translation.save()) {
        m_prompt.error(this, text("captions", "CPT_ERROR", "Error"),
                       text("messages", "MSG_LANGUAGESAVEERROR",
                            "An error occured while saving language"));
        return false;
    }
    if (from == SaveFrom::SaveButton)
        m_prompt.notice(this, text("captions", "CPT_SUCCESS", "Success"),
                        text("messages", "MSG_LANGUAGESAVEOK", "Language translation saved"));
    btnSave->setEnabled(false);
    return true;
}

void TfrmTranslate::btnSaveClick()
{
    // A button pressed by its shortcut key leaves the focus in the box, so FocusOut cannot be
    // relied on to have stored the text.
    storeEditor();
    save(SaveFrom::SaveButton);
}

void TfrmTranslate::btnSaveToDesktopClick()
{
    const QCursor *cursor = QApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor)
        return; // the program is busy
    storeEditor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The copy comes first, then the edited file itself if it has unsaved changes. With nothing
    // unsaved, saved stays true and the copy alone decides the message.
    const bool copied = m_translation.saveCopyToDesktop();
    bool saved = true;
    if (hasUnsavedChanges()) {
        // Calls the translation directly, not save(), so that one message at the end covers both
        // steps.
        saved = m_translation.save();
        if (saved)
            btnSave->setEnabled(false);
    }
    // Restored before a message is shown, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (copied && saved) {
        m_prompt.notice(this, text("captions", "CPT_SUCCESS", "Success"),
                        text("messages", "MSG_LANGUAGETODESKTOPSAVEOK",
                             "Copy of language file saved to desktop")
                                + QStringLiteral(" (")
                                + QFileInfo(m_translation.inputs().editedFile).fileName() + u')');
    } else {
        m_prompt.error(this, text("captions", "CPT_ERROR", "Error"),
                       text("messages", "MSG_LANGUAGESAVEERROR",
                            "An error occured while saving language"));
    }
}

void TfrmTranslate::btnCloseClick()
{
    // Store first, so that a Yes below saves the latest text too.
    storeEditor();
    if (!hasUnsavedChanges()) {
        finish();
        return;
    }
    switch (m_prompt.questionWithCancel(this, text("captions", "CPT_CONFIRM", "Confirm"),
                                        text("messages", "MSG_LANGUAGESAVECONFIRM",
                                             "Do you want to save this language translation?"))) {
    case TPromptAnswer::Cancel:
        return;
    case TPromptAnswer::Yes:
        // A failed save keeps the editor open: closing would drop the work.
        if (!save(SaveFrom::Close))
            return;
        finish();
        return;
    case TPromptAnswer::No:
        finish();
        return;
    }
}

// QDialog calls this for Escape, which thus asks the same question as the Close button.
void TfrmTranslate::reject()
{
    btnCloseClick();
}

// The flag is set before done(), so a close event that follows is accepted without a second
// question. The result is Accepted after No as well, so it does not tell the caller that something
// was saved.
void TfrmTranslate::finish()
{
    m_finished = true;
    QDialog::done(QDialog::Accepted);
}

// Tells three cases apart: the dialog has already finished, the user closes the window through the
// window system, or the program closes it.
void TfrmTranslate::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        event->accept();
        return;
    }
    if (event->spontaneous()) {
        // The window manager's close (Alt+F4): the same as Close.
        event->ignore();
        // The event is ignored already, so Cancel leaves the window open; the other answers close
        // it through finish().
        btnCloseClick();
        return;
    }
    // The program is ending: nothing may be asked now, and nothing typed is
    // thrown away.
    storeEditor();
    // Saves without save(), whose error message would wait for an answer.
    if (hasUnsavedChanges())
        m_translation.save();
    m_finished = true;
    QDialog::done(QDialog::Rejected);
    event->accept();
}
