#pragma once
// The Find and Replace dialogs: modeless, each with its own find-what text (at most 255
// characters), match case box and, on Find, the direction. Their buttons call back; the
// texts survive closing and reopening.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dz {

// The dialogs' Options, as flags.
enum TFindOption : unsigned {
    frDown = 1u << 0,
    frFindNext = 1u << 1,
    frMatchCase = 1u << 2,
    frReplace = 1u << 3,
    frReplaceAll = 1u << 4,
    frHideWholeWord = 1u << 5,
};
using TFindOptions = unsigned;

constexpr int FindTextMaxLength = 255;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    // frDown and frMatchCase follow the controls; the button flags tell which was pressed.
    TFindOptions Options() const { return options_; }
    void SetOptions(TFindOptions options);

    // Shows the dialog, modeless; brings it to the front when it is open already.
    void Execute();
    void CloseDialog() { hide(); }

    // Find Next (the Replace dialog's too); runs through the application's guard.
    std::function<void(TFindDialog* sender)> OnFind;

protected:
    TFindDialog(QWidget* parent, bool replace);
    void showEvent(QShowEvent* event) override;
    void Press(TFindOptions button, const std::function<void(TFindDialog*)>& handler);
    void UpdateButtons();

    QLineEdit* findWhat_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* replace_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    TFindOptions options_ = frDown | frHideWholeWord;

private:
    void Build(bool replace);
};

class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);

    // Replace and Replace All.
    std::function<void(TFindDialog* sender)> OnReplace;

private:
    QLineEdit* replaceWith_ = nullptr;
};

} // namespace dz
