#include "search/fRecycleBin.h"

#include "appearance/uColourThemes.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "note/uNoteText.h"
#include "note/uSafeTextDocument.h"
#include "platform/uPrompt.h"
#include "store/uNoteRecords.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(englishDefault));
}

constexpr int IdRole = Qt::UserRole;
constexpr int GroupRole = Qt::UserRole + 1;
constexpr auto FallbackSkin = "yellow";

// The list of recycled notes; says so when there are none.
class TRecycledList : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    QString emptyText;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTreeWidget::paintEvent(event);
        if (topLevelItemCount() > 0)
            return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(4, 8, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
                   emptyText);
    }
};

// Page Up and Page Down step by five.
class TKeepSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            stepBy(event->key() == Qt::Key_PageUp ? 5 : -5);
            event->accept();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }
};

// The hourglass while the database works.
class TBusyCursor
{
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};
} // namespace

TfrmRecycleBin::TfrmRecycleBin(const TDialogContext &context, TNoteRecords &records,
                               TSkinsAndGroupsData &skins, IPrompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_records(records)
    , m_skins(skins)
    , m_prompt(prompt)
    , m_hold(context.run.holdReminders())
{
    setObjectName(QLatin1String(WindowName));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *list = new TRecycledList(this);
    Grid = list;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(1);
    Grid->setRootIsDecorated(false);
    Grid->setUniformRowHeights(true);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setMinimumWidth(190);
    lblPreview = new QLabel(this);
    DBRichViewEdit = new QTextEdit(this);
    DBRichViewEdit->setObjectName(QStringLiteral("DBRichViewEdit"));
    m_previewDocument = new TSafeTextDocument(DBRichViewEdit);
    DBRichViewEdit->setDocument(m_previewDocument);
    DBRichViewEdit->setReadOnly(true);
    DBRichViewEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    DBRichViewEdit->setFocusPolicy(Qt::NoFocus);
    DBRichViewEdit->setMinimumSize(260, 220);
    DBRichViewEdit->viewport()->installEventFilter(this);
    btnRestore = new QPushButton(this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    // Enter in the list restores the focused note.
    btnRestore->setDefault(true);
    btnDelete = new QPushButton(this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnEmpty = new QPushButton(this);
    btnEmpty->setObjectName(QStringLiteral("btnEmpty"));
    lblNotesToKeep = new QLabel(this);
    general_NotesToKeepInRecycleBin = new TKeepSpinBox(this);
    general_NotesToKeepInRecycleBin->setObjectName(
            QStringLiteral("general_NotesToKeepInRecycleBin"));
    general_NotesToKeepInRecycleBin->setRange(0, MaxNotesToKeep);
    general_NotesToKeepInRecycleBin->setSingleStep(1);
    lblNotesToKeep->setBuddy(general_NotesToKeepInRecycleBin);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnEmpty);
    buttons->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblNotesToKeep);
    bottom->addWidget(general_NotesToKeepInRecycleBin);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *grid = new QGridLayout(this);
    grid->addWidget(Grid, 0, 0, 2, 1);
    grid->addWidget(lblPreview, 0, 1);
    grid->addWidget(DBRichViewEdit, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addLayout(bottom, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(btnRestore, &QPushButton::clicked, this, &TfrmRecycleBin::btnRestoreClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmRecycleBin::btnDeleteClick);
    connect(btnEmpty, &QPushButton::clicked, this, &TfrmRecycleBin::btnEmptyClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmRecycleBin::btnCloseClick);
    // The number applies at once to the next deletion; only Close stores it.
    connect(general_NotesToKeepInRecycleBin, &QSpinBox::valueChanged, this, [this](int value) {
        m_context.settings.applyUnsaved([value](TSettingsSnapshot &s) {
            s.general.NotesToKeepInRecycleBin = quint16(value);
        });
    });
    connect(Grid, &QTreeWidget::currentItemChanged, this, [this] { showPreview(); });
    // A note deleted while the window is open, a trim, or another window
    // emptying the bin: the list always shows what the table holds.
    connect(&m_records, &TNoteRecords::recycledChanged, this, &TfrmRecycleBin::reloadList);

    // A restore put another database in place: a row ID of the old list may
    // name another note now, so the list and the preview are read again
    // before Restore or Delete can act on them.
    connect(&m_context.events, &TAppEvents::databaseReplaced, this, [this] {
        Grid->clear();
        m_previewGroup = -1;
        reloadList();
        showPreview();
    });

    Timer1.setSingleShot(true);
    Timer1.setInterval(PreviewDelayMs);
    connect(&Timer1, &QTimer::timeout, this, &TfrmRecycleBin::bindPreview);

    ApplyColourTheme(m_context.colourThemes, this, QLatin1String(WindowName));
    ApplyTexts();
    reloadList();
    resize(560, 380);
}

TfrmRecycleBin::~TfrmRecycleBin() = default;

void TfrmRecycleBin::ApplyTexts()
{
    setWindowTitle(text("captions", "CPT_RECYCLEBIN", "Recycle Bin"));
    static_cast<TRecycledList *>(Grid)->emptyText =
            text("labels", "LBL_RECYCLEBINISEMPTY", "Recycle Bin is empty");
    Grid->setHeaderLabels({ text("labels", "LBL_DELETEDDATETIME", "Deleted on:") });
    lblPreview->setText(text("labels", "LBL_NOTEPREVIEW", "Preview:"));
    lblNotesToKeep->setText(text("labels", "LBL_NOTESTOKEEP", "Notes to keep:"));
    btnEmpty->setText(text("buttons", "BTN_EMPTYRECYCLEBIN", "Empty Recycle Bin"));
    btnDelete->setText(text("buttons", "BTN_DELETE", "Delete"));
    btnRestore->setText(text("buttons", "BTN_RESTORE", "Restore"));
    btnClose->setText(text("buttons", "BTN_CLOSE", "Close"));
}

void TfrmRecycleBin::reloadList()
{
    const qint64 focused = focusedId();
    Grid->clear();
    const QLocale locale;
    QTreeWidgetItem *toFocus = nullptr;
    for (const TRecycledEntry &entry : m_records.recycledEntries()) {
        auto *item = new QTreeWidgetItem(Grid);
        item->setText(0, locale.toString(entry.Deleted.toLocalTime(), QLocale::ShortFormat));
        item->setData(0, IdRole, entry.ID);
        item->setData(0, GroupRole, entry.SkinID);
        if (entry.ID == focused)
            toFocus = item;
    }
    if (!toFocus && Grid->topLevelItemCount() > 0)
        toFocus = Grid->topLevelItem(0);
    if (toFocus)
        Grid->setCurrentItem(toFocus);
    setButtons();
    Grid->viewport()->update();
}

qint64 TfrmRecycleBin::focusedId() const
{
    const QTreeWidgetItem *item = Grid->currentItem();
    return item ? item->data(0, IdRole).toLongLong() : 0;
}

int TfrmRecycleBin::rowCount() const
{
    return Grid->topLevelItemCount();
}

void TfrmRecycleBin::setButtons()
{
    const bool any = Grid->topLevelItemCount() > 0;
    DBRichViewEdit->setVisible(any);
    lblPreview->setVisible(any);
    btnRestore->setEnabled(any);
    btnDelete->setEnabled(any);
    btnEmpty->setEnabled(any);
}

void TfrmRecycleBin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Given back while the window was minimised or on another desktop.
    if (!m_hold.holding())
        m_hold = m_context.run.holdReminders();
    if (event->spontaneous()) {
        // Back on screen: the list, its focus and the number stay as the
        // user left them; the preview is filled if it had not been yet.
        if (!m_previewBound)
            Timer1.start();
        DBRichViewEdit->viewport()->update();
        return;
    }
    // The stored number is at most 30 already; a value set in memory by an
    // older window is clamped the same way.
    general_NotesToKeepInRecycleBin->setValue(std::min<int>(
            m_context.settings.current().general.NotesToKeepInRecycleBin, MaxNotesToKeep));
    if (!m_previewBound)
        Timer1.start();
    if (Grid->topLevelItemCount() > 0) {
        Grid->setCurrentItem(Grid->topLevelItem(0));
        Grid->setFocus();
    }
}

void TfrmRecycleBin::bindPreview()
{
    TBusyCursor busy;
    m_previewBound = true;
    showPreview();
}

void TfrmRecycleBin::showPreview()
{
    if (!m_previewBound)
        return;
    const QTreeWidgetItem *item = Grid->currentItem();
    if (!item) {
        DBRichViewEdit->clear();
        return;
    }
    const int group = item->data(0, GroupRole).toInt();
    if (group != m_previewGroup)
        setPreviewBackground(group);
    const std::optional<TRecycledRow> row = m_records.readRecycledRow(focusedId());
    NoteText::load(*m_previewDocument, row ? row->RVFData : QByteArray());
}

void TfrmRecycleBin::setPreviewBackground(int groupId)
{
    m_previewGroup = groupId;
    // A note whose group is gone is drawn with the fallback skin, as it
    // would be when restored and opened.
    const std::optional<QString> folder = m_skins.groups().skinFolderOf(groupId);
    const QString skin = folder && !folder->isEmpty() ? *folder : QLatin1String(FallbackSkin);
    m_previewPicture = QPixmap(m_skins.skinsFolder() + skin + QStringLiteral("/body.bmp"));
    DBRichViewEdit->viewport()->update();
}

bool TfrmRecycleBin::eventFilter(QObject *watched, QEvent *event)
{
    // The skin's body picture stretched behind the text.
    if (watched == DBRichViewEdit->viewport() && event->type() == QEvent::Paint
        && !m_previewPicture.isNull()) {
        QPainter p(DBRichViewEdit->viewport());
        p.drawPixmap(DBRichViewEdit->viewport()->rect(), m_previewPicture);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRecycleBin::btnRestoreClick()
{
    const qint64 id = focusedId();
    if (id == 0)
        return;
    bool ok = false;
    {
        TBusyCursor busy;
        // On failure the note stays in the bin, nothing else changed.
        ok = m_records.restoreRecycledNote(id).ok();
    }
    // A change of the bin lists it again by itself.
    if (!ok)
        reloadList();
}

void TfrmRecycleBin::btnDeleteClick()
{
    TBusyCursor busy;
    const qint64 id = focusedId();
    if (id == 0 || !m_records.deleteRecycledNote(id))
        reloadList();
}

void TfrmRecycleBin::btnEmptyClick()
{
    if (!m_prompt.question(this, text("captions", "CPT_CONFIRM", "Confirm"),
                           text("messages", "MSG_EMPTYRECYCLECONFIRM",
                                "Are you sure you want to empty Recycle Bin?")))
        return;
    emptyBin();
}

void TfrmRecycleBin::emptyBin()
{
    TBusyCursor busy;
    // The table, not the list: rows the list has not shown yet go too.
    if (!m_records.emptyRecycleBin())
        reloadList();
}

void TfrmRecycleBin::btnCloseClick()
{
    const int keep = general_NotesToKeepInRecycleBin->value();
    // The running program follows the number even when the file cannot be
    // written (the service keeps it for its next write).
    m_context.settings.write(TSettingsChanges().setNumber(TSetting::NotesToKeepInRecycleBin, keep));
    // Keeping none switches the bin off: what it holds goes too.
    if (keep == 0)
        emptyBin();
    close();
}

void TfrmRecycleBin::hideEvent(QHideEvent *event)
{
    // Out of sight, minimised or on another desktop, the bin does not keep
    // the reminders waiting; showing it again takes the hold again. The
    // program hides it only as it closes, and frees it then.
    Timer1.stop();
    m_hold.release();
    if (!event->spontaneous())
        m_previewPicture = QPixmap();
    QDialog::hideEvent(event);
}
