#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the name of a new language. Continue accepts; Cancel, Esc and the
// close box cancel.
class TfrmNewLangDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxNameLength = 64;

    explicit TfrmNewLangDialog(QWidget *parent = nullptr);
    void ApplyTexts();

    // The name as typed, or nothing when cancelled.
    static std::optional<QString> askName(QWidget *parent);

    QLabel *lblLangName = nullptr;
    QLineEdit *edtLangName = nullptr;
    QPushButton *btnContinue = nullptr;
    QPushButton *btnCancel = nullptr;
};
