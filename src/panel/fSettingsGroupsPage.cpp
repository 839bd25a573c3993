/*
 * Edits the note groups in place: a list on the left chooses a group, the fields on the right show
 * it, and changes are sent to the groups store as they are made. m_groups holds a copy of the
 * stored records, and list items carry only a group's ID, so each handler finds its record through
 * selectedGroup, changes it and passes it on. Filling the fields sets off the same signals as
 * typing, so m_loadingGroup tells the two apart. The order of the groups is different: it lives
 * only in the list until the owner of the page reads groupOrder, and listEdited announces moves
 * and new names.
 */
#include "panel/fSettingsGroupsPage.h"

#include "appearance/uColourThemes.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "panel/uSettingsPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using SettingsPage::label;
using SettingsPage::text;

namespace {

// Limits both the spin box and the values passing through saveGroup and groupSelected; the label
// shows it as a percentage.
constexpr int MaxTransparency = 60;
// Goes with the {1,4} in the size boxes' expression; change both together. The largest size that
// can be typed is 9999.
constexpr int MaxSizeDigits = 4;

// fromRgb ignores the alpha bits, so the colour comes out opaque whatever the top byte of the
// stored number holds.
QColor fromWindowsColor(int bgr)
{
    return QColor::fromRgb(RgbFromWindowsColor(quint32(bgr)));
}

// Red goes into the lowest byte, the reverse of Qt's own order, and alpha is dropped. Red 255,
// green 128, blue 0 gives 255 + 128 * 256 = 33023.
int toWindowsColor(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

// The list is filled last, when both halves exist, because a change of its current row runs
// groupSelected, which touches the controls on the right. No group is selected yet at the end;
// selectFirstGroup or the user does that.
TSettingsGroupsPage::TSettingsGroupsPage(TSkinsAndGroupsData &skins, QWidget *parent)
    : QWidget(parent), m_skins(skins)
{
    setObjectName(QStringLiteral("tabGroups"));
    auto *l = new QHBoxLayout(this);
    l->addLayout(createGroupList());
    l->addLayout(createGroupFields(), 1);
    fillGroupList();
}

QLayout *TSettingsGroupsPage::createGroupList()
{
    auto *left = new QVBoxLayout;
    NoteGroupsListView = new QListWidget(this);
    NoteGroupsListView->setObjectName(QStringLiteral("NoteGroupsListView"));
    NoteGroupsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    NoteGroupsListView->setIconSize(QSize(16, 16));
    NoteGroupsListView->setFixedWidth(150);
    left->addWidget(NoteGroupsListView, 1);
    auto *moves = new QHBoxLayout;
    btnMoveGroupUp = new QToolButton(this);
    btnMoveGroupUp->setObjectName(QStringLiteral("btnMoveGroupUp"));
    btnMoveGroupUp->setArrowType(Qt::UpArrow);
    btnMoveGroupDown = new QToolButton(this);
    btnMoveGroupDown->setObjectName(QStringLiteral("btnMoveGroupDown"));
    btnMoveGroupDown->setArrowType(Qt::DownArrow);
    moves->addWidget(btnMoveGroupUp);
    moves->addWidget(btnMoveGroupDown);
    moves->addStretch(1);
    left->addLayout(moves);
    // Both buttons share moveGroup; the step is added to the row number, so -1 is towards the top.
    connect(btnMoveGroupUp, &QToolButton::clicked, this, [this] { moveGroup(-1); });
    connect(btnMoveGroupDown, &QToolButton::clicked, this, [this] { moveGroup(1); });
    connect(NoteGroupsListView, &QListWidget::currentRowChanged, this,
            &TSettingsGroupsPage::groupSelected);
    return left;
}

QLayout *TSettingsGroupsPage::createGroupFields()
{
    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    edtGroupName = new QLineEdit(this);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    edtGroupName->setMaxLength(TGroupsStore::MaxCustomNameLength);
    m_lblGroupName = label(QStringLiteral("lblGroupName"), this);
    form->addRow(m_lblGroupName, edtGroupName);
    connect(edtGroupName, &QLineEdit::editingFinished, this,
            &TSettingsGroupsPage::groupNameValidated);
    chkShowOnStartup = new QCheckBox(this);
    chkShowOnStartup->setObjectName(QStringLiteral("chkShowOnStartup"));
    form->addRow(chkShowOnStartup);
    edtTransparency = new QSpinBox(this);
    edtTransparency->setObjectName(QStringLiteral("edtTransparency"));
    edtTransparency->setRange(0, MaxTransparency);
    m_lblNoteTransparency = label(QStringLiteral("lblNoteTransparency"), this);
    form->addRow(m_lblNoteTransparency, edtTransparency);
    right->addLayout(form);

    m_defaultsBox = new QGroupBox(this);
    QGroupBox *box = m_defaultsBox;
    box->setObjectName(QStringLiteral("NoteSettingsGroupBox"));
    auto *boxForm = new QFormLayout(box);
    cbFontName = new QFontComboBox(box);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    // A typed name that is no font here is not added to the list.
    cbFontName->setInsertPolicy(QComboBox::NoInsert);
    m_lblFontName = label(QStringLiteral("lblFontName"), box);
    boxForm->addRow(m_lblFontName, cbFontName);
    cbFontSize = new QComboBox(box);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setEditable(true);
    // The listed sizes are only suggestions: the box is editable and other whole numbers up to 999
    // can be typed.
    cbFontSize->setValidator(new QIntValidator(1, 999, cbFontSize));
    for (int size : { 8, 9, 10, 11, 12, 14, 16, 18, 22, 24, 26, 28, 36, 48 })
        cbFontSize->addItem(QString::number(size));
    m_lblFontSize = label(QStringLiteral("lblFontSize"), box);
    boxForm->addRow(m_lblFontSize, cbFontSize);
    edtFontColor = new QPushButton(box);
    edtFontColor->setObjectName(QStringLiteral("edtFontColor"));
    edtFontColor->setFlat(true);
    edtFontColor->setAutoFillBackground(true);
    edtFontColor->setFixedSize(60, 20);
    m_lblFontColor = label(QStringLiteral("lblFontColor"), box);
    boxForm->addRow(m_lblFontColor, edtFontColor);
    connect(edtFontColor, &QPushButton::clicked, this, &TSettingsGroupsPage::chooseFontColour);
    // The expression keeps out signs, spaces and letters but lets 0 through; saveGroup is what
    // turns 0 away.
    auto digits = [box](const char *name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(MaxSizeDigits);
        e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{1,4}")), e));
        e->setFixedWidth(60);
        return e;
    };
    edtHeight = digits("edtHeight");
    m_lblDefaultHeight = label(QStringLiteral("lblDefaultHeight"), box);
    boxForm->addRow(m_lblDefaultHeight, edtHeight);
    edtWidth = digits("edtWidth");
    m_lblDefaultWidth = label(QStringLiteral("lblDefaultWidth"), box);
    boxForm->addRow(m_lblDefaultWidth, edtWidth);
    chkStayOnTop = new QCheckBox(box);
    chkStayOnTop->setObjectName(QStringLiteral("chkStayOnTop"));
    boxForm->addRow(chkStayOnTop);
    right->addWidget(box);
    right->addStretch(1);

    // Every edit goes straight into the group's row.
    connect(chkShowOnStartup, &QCheckBox::toggled, this, &TSettingsGroupsPage::saveGroup);
    connect(chkStayOnTop, &QCheckBox::toggled, this, &TSettingsGroupsPage::saveGroup);
    connect(edtTransparency, &QSpinBox::valueChanged, this, &TSettingsGroupsPage::saveGroup);
    // Only a font the user picks changes the stored name: the list shows a
    // font that is not installed as its substitute, which must not be
    // written over the group's own name when another field is saved.
    connect(cbFontName, &QComboBox::activated, this, &TSettingsGroupsPage::fontPicked);
    // This fires at each keystroke, so typing 12 stores size 1 and then 12.
    connect(cbFontSize, &QComboBox::currentTextChanged, this, &TSettingsGroupsPage::saveGroup);
    // The two sizes wait for Enter or the loss of focus, so a half-typed number is not saved by
    // its own box.
    connect(edtHeight, &QLineEdit::editingFinished, this, &TSettingsGroupsPage::saveGroup);
    connect(edtWidth, &QLineEdit::editingFinished, this, &TSettingsGroupsPage::saveGroup);
    return right;
}

// The constructor does not call this, so the owner must do so before showing the page, and can
// call it again when the language changes.
void TSettingsGroupsPage::applyTexts()
{
    m_lblGroupName->setText(text("labels", "LBL_GROUPNAME", "Name:"));
    chkShowOnStartup->setText(
            text("labels", "LBL_SHOWONPROGRAMSTARTUP", "Show on program startup"));
    // The percent sign is added here, so the translated text holds the word alone.
    m_lblNoteTransparency->setText(text("labels", "LBL_NOTETRANSPARENCY", "Transparency")
                                   + QStringLiteral(" %:"));
    m_defaultsBox->setTitle(
            text("captions", "CPT_NOTEDEFAULTSETTINGS", "Default settings for new note"));
    m_lblFontName->setText(text("labels", "LBL_FONTNAME", "Font:"));
    m_lblFontSize->setText(text("labels", "LBL_FONTSIZE", "Font size:"));
    m_lblFontColor->setText(text("labels", "LBL_FONTCOLOR", "Font color:"));
    m_lblDefaultHeight->setText(text("labels", "LBL_DEFAULTHEIGHT", "Note height:"));
    m_lblDefaultWidth->setText(text("labels", "LBL_DEFAULTWIDTH", "Note width:"));
    chkStayOnTop->setText(text("labels", "LBL_STAYONTOP", "Stay on top of other windows"));
}

// Replaces m_groups, which ends the life of any pointer selectedGroup gave out earlier. Moves not
// yet stored are lost from the list too, as it takes the store's order again.
void TSettingsGroupsPage::fillGroupList()
{
    m_groups = m_skins.groups().allGroupsInOrder();
    // If a row was current, clearing runs groupSelected with no selection and empties the fields.
    NoteGroupsListView->clear();
    for (const TGroupRecord &g : std::as_const(m_groups)) {
        auto *item = new QListWidgetItem(g.CustomName, NoteGroupsListView);
        // The ID links item and record; the row number cannot, since moveGroup moves the item but
        // leaves m_groups as it is.
        item->setData(Qt::UserRole, g.ID);
        const QImage icon = m_skins.smallImage(g.ImgIdx1);
        if (!icon.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
}

// Reads the groups again and keeps the same group selected by its ID, even if its row has changed.
// If that group is gone, or none was selected, the first row is taken; an empty list gives row -1.
void TSettingsGroupsPage::reloadGroups()
{
    // Must be read before fillGroupList, which deletes the items.
    const QListWidgetItem *item = NoteGroupsListView->currentItem();
    const int selected = item ? item->data(Qt::UserRole).toInt() : -1;
    fillGroupList();
    int row = NoteGroupsListView->count() > 0 ? 0 : -1;
    for (int i = 0; i < NoteGroupsListView->count(); ++i) {
        if (NoteGroupsListView->item(i)->data(Qt::UserRole).toInt() == selected)
            row = i;
    }
    NoteGroupsListView->setCurrentRow(row);
    // setCurrentRow gives no signal when the row stays the same, as with -1 in an empty list, so
    // the fields are refreshed explicitly.
    groupSelected();
}

void TSettingsGroupsPage::selectFirstGroup()
{
    if (NoteGroupsListView->count() > 0)
        NoteGroupsListView->setCurrentRow(0);
}

// Gives the IDs from top to bottom as the user sees them, including moves this page has not
// stored.
QList<int> TSettingsGroupsPage::groupOrder() const
{
    QList<int> ids;
    for (int i = 0; i < NoteGroupsListView->count(); ++i)
        ids << NoteGroupsListView->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

// Returns a pointer into m_groups, so changes through it alter the page's copy. It is null when no
// row is current or the ID is unknown, and callers must check for that.
TGroupRecord *TSettingsGroupsPage::selectedGroup()
{
    const QListWidgetItem *item = NoteGroupsListView->currentItem();
    if (!item)
        return nullptr;
    const int id = item->data(Qt::UserRole).toInt();
    for (TGroupRecord &g : m_groups) {
        if (g.ID == id)
            return &g;
    }
    return nullptr;
}

void TSettingsGroupsPage::groupSelected()
{
    const TGroupRecord *g = selectedGroup();
    // Without this flag the first setter that changes a control would run saveGroup while later
    // controls still show the previous group. Going from a 12 point group to a 10 point one, a
    // changed check box would write 12 into the new group.
    m_loadingGroup = true;
    edtGroupName->setText(g ? g->CustomName : QString());
    chkShowOnStartup->setChecked(g && g->ShowOnStartup);
    // A stored 80 is shown as 60. Showing it writes nothing, but the next saveGroup for this group
    // stores 60.
    edtTransparency->setValue(g ? std::clamp(g->Transparency, 0, MaxTransparency) : 0);
    cbFontName->setCurrentFont(QFont(g ? g->FontName : QString()));
    // A font missing here is shown by its own name, not by its substitute's.
    if (g && cbFontName->currentText() != g->FontName)
        cbFontName->setEditText(g->FontName);
    cbFontSize->setCurrentText(g ? QString::number(g->FontSize) : QString());
    edtHeight->setText(g ? QString::number(g->Height) : QString());
    edtWidth->setText(g ? QString::number(g->Width) : QString());
    chkStayOnTop->setChecked(g && g->StayOnTop);
    edtFontColor->setStyleSheet(g ? QStringLiteral("background-color: %1; border: 1px solid gray;")
                                                .arg(fromWindowsColor(g->FontColor).name())
                                  : QString());
    m_loadingGroup = false;
}

// Writes all the plain fields together, whichever one changed. Font name and colour are left out;
// fontPicked and chooseFontColour store those.
void TSettingsGroupsPage::saveGroup()
{
    TGroupRecord *g = selectedGroup();
    if (!g || m_loadingGroup)
        return;
    g->ShowOnStartup = chkShowOnStartup->isChecked();
    g->StayOnTop = chkStayOnTop->isChecked();
    g->Transparency = std::clamp(edtTransparency->value(), 0, MaxTransparency);
    // A number that cannot be used leaves the old value: empty text fails the conversion, and 0
    // converts but is not above zero. The height and width below follow the same rule.
    bool ok = false;
    const int size = cbFontSize->currentText().toInt(&ok);
    if (ok && size > 0)
        g->FontSize = size;
    const int height = edtHeight->text().toInt(&ok);
    if (ok && height > 0)
        g->Height = height;
    const int width = edtWidth->text().toInt(&ok);
    if (ok && width > 0)
        g->Width = width;
    storeGroupDefaults(*g);
}

// The result of the write is not acted on here, so the record in m_groups keeps the new values
// either way.
void TSettingsGroupsPage::storeGroupDefaults(const TGroupRecord &group)
{
    ignoreStoreResult(m_skins.groups().updateGroupDefaults(group));
}

void TSettingsGroupsPage::fontPicked()
{
    TGroupRecord *g = selectedGroup();
    if (!g || m_loadingGroup)
        return;
    const QString family = cbFontName->currentFont().family();
    if (family.isEmpty() || family == g->FontName)
        return;
    g->FontName = family;
    storeGroupDefaults(*g);
}

void TSettingsGroupsPage::groupNameValidated()
{
    TGroupRecord *g = selectedGroup();
    if (!g || m_loadingGroup)
        return;
    // Outer spaces do not count: "  Work " becomes "Work", and spaces alone count as empty.
    const QString name = edtGroupName->text().trimmed();
    // A group without a name could not be told apart; the old name stays.
    if (name.isEmpty()) {
        edtGroupName->setText(g->CustomName);
        return;
    }
    if (name == g->CustomName)
        return;
    // The record and the list take the new name only once the store has accepted it, so otherwise
    // both still show the old one.
    if (m_skins.groups().setCustomName(g->ID, name)) {
        g->CustomName = name;
        NoteGroupsListView->currentItem()->setText(name);
        emit listEdited();
    }
}

void TSettingsGroupsPage::moveGroup(int step)
{
    const int row = NoteGroupsListView->currentRow();
    const int target = row + step;
    // With no selection row is -1, and a step down would give the valid-looking target 0, so row
    // needs its own test.
    if (row < 0 || target < 0 || target >= NoteGroupsListView->count())
        return;
    m_loadingGroup = true;
    // takeItem hands the item over to the caller, and insertItem gives it back to the list. The
    // target needs no correction for the gap: in A, B, C, moving B down leaves A, C, and inserting
    // at 2 gives A, C, B.
    QListWidgetItem *item = NoteGroupsListView->takeItem(row);
    NoteGroupsListView->insertItem(target, item);
    m_loadingGroup = false;
    // Taking the item out moved the selection to another row; this returns it to the moved group,
    // so repeated clicks carry the same group on.
    NoteGroupsListView->setCurrentRow(target);
    emit listEdited();
}

void TSettingsGroupsPage::chooseFontColour()
{
    TGroupRecord *g = selectedGroup();
    if (!g)
        return;
    // Owned by the dialog's window, as every question of the dialog is.
    const QColor chosen = QColorDialog::getColor(fromWindowsColor(g->FontColor), window(),
                                                 QString(), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour, and the group keeps its own.
    if (!chosen.isValid())
        return;
    g->FontColor = toWindowsColor(chosen);
    storeGroupDefaults(*g);
    // Loads the fields again from the record, which paints the button in the new colour.
    groupSelected();
}
