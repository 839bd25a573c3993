/*
 * Builds a dialog with one name field and runs it modally for askName, which hands back the typed
 * text. The constructor creates the controls first, then sets their texts and last fixes the size
 * to fit them.
 */
#include "panel/fNewLangDlg.h"

#include "i18n/uLanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNewLangDialog::TfrmNewLangDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewLangDialog"));
    auto *layout = new QVBoxLayout(this);
    lblLangName = new QLabel(this);
    lblLangName->setObjectName(QStringLiteral("lblLangName"));
    edtLangName = new QLineEdit(this);
    edtLangName->setObjectName(QStringLiteral("edtLangName"));
    // The field itself enforces the limit: typing stops there and a longer pasted text is cut.
    edtLangName->setMaxLength(MaxNameLength);
    edtLangName->setMinimumWidth(260);
    lblLangName->setBuddy(edtLangName);
    layout->addWidget(lblLangName);
    layout->addWidget(edtLangName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnContinue = new QPushButton(this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyTexts();
    // Has to follow ApplyTexts, because the hint depends on the texts; calling ApplyTexts again
    // later does not change the size.
    setFixedSize(sizeHint());
}

void TfrmNewLangDialog::ApplyTexts()
{
    setWindowTitle(LangText(QStringLiteral("captions"), QStringLiteral("CPT_ADDNEWLANGUAGE"),
                            QStringLiteral("Add new language")));
    lblLangName->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_NEWLANGUAGENAME"),
                                  QStringLiteral("New language name:")));
    btnContinue->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_CONTINUE"),
                                  QStringLiteral("Continue")));
    btnCancel->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_CANCEL"),
                                QStringLiteral("Cancel")));
}

// Continue with an empty field gives an empty string, not nullopt, and blanks are kept, so the
// caller has to check the name. The text is copied out before the dialog on the stack is
// destroyed.
std::optional<QString> TfrmNewLangDialog::askName(QWidget *parent)
{
    TfrmNewLangDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.edtLangName->text();
}
