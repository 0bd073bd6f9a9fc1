#include "platform/app/Dialogs.h"

#include "platform/print/PrinterDialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QPixmap>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWindow>

// The pictures' resource file lives in a static library: its registration is pulled in
// explicitly, outside any namespace.
static void InitDialogPictures() {
    static const bool done = [] {
        Q_INIT_RESOURCE(DialogPictures);
        return true;
    }();
    (void)done;
}

namespace dz {

namespace {
QtDialogs realDialogs;
ModalDialogs* installed = nullptr;
} // namespace

ModalDialogs& Dialogs() { return installed ? *installed : realDialogs; }

void SetDialogs(ModalDialogs* dialogs) { installed = dialogs == &realDialogs ? nullptr : dialogs; }

QStringList QtNameFilters(const QString& filter) {
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split('|');
    for (int i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i];
        QStringList masks;
        if (i + 1 < parts.size()) {
            for (QString mask : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
                mask = mask.trimmed();
                // "*.*" means every file there; on this system it would miss names without a dot.
                masks << (mask == "*.*" ? QStringLiteral("*") : mask);
            }
        }
        if (masks.isEmpty())
            masks << "*";
        result << QStringLiteral("%1 (%2)").arg(description, masks.join(' '));
    }
    return result;
}

// ---- the real dialogs ----

namespace {

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogOptions& options, bool save) {
    QFileDialog dialog(parent, options.Title, options.InitialDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name that does not exist is the open command's error to report, not the dialog's.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(options.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        int index = options.FilterIndex - 1;
        dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!options.FileName.isEmpty())
        dialog.selectFile(options.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

struct NamedColor {
    const char* Name;
    TColor Color;
};

// The sixteen colours the platform's font dialog offers.
constexpr NamedColor FontColors[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF},
};

QIcon Swatch(TColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(ColorToQColor(color));
    return QIcon(pixmap);
}

// Qt's font chooser with a colour list below it, as the platform's font dialog offers both.
class FontColorDialog : public QDialog {
public:
    FontColorDialog(QWidget* parent, const FontChoice& initial) : QDialog(parent) {
        setWindowTitle(QFontDialog::tr("Select Font"));
        // The list holds installed families: start on the face the asked-for name resolves to
        // ("MS Sans Serif" is shown as the face that stands in for it).
        askedFamily_ = initial.Font.family();
        QFont start = initial.Font;
        start.setFamily(QFontInfo(initial.Font).family());
        shownFamily_ = start.family();
        fonts_ = new QFontDialog(start, this);
        fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        fonts_->setWindowFlags(Qt::Widget);
        // Embedded, the font chooser still takes Enter and Esc as its own accept and reject
        // (and would hide itself inside this dialog); they close this dialog instead.
        fonts_->installEventFilter(this);
        connect(fonts_, &QDialog::accepted, this, &QDialog::accept);
        connect(fonts_, &QDialog::rejected, this, &QDialog::reject);
        colors_ = new QComboBox(this);
        colors_->setObjectName("FontColor");
        int current = -1;
        for (const NamedColor& c : FontColors) {
            colors_->addItem(Swatch(c.Color), QString::fromLatin1(c.Name), QVariant(c.Color));
            if (c.Color == initial.Color)
                current = colors_->count() - 1;
        }
        if (current < 0) {
            // A colour outside the list (a system colour, a custom value) stays selectable
            // so that OK without touching the list keeps it.
            colors_->insertItem(0, Swatch(initial.Color),
                                initial.Color == clWindowText ? tr("Window Text") : tr("Custom"),
                                QVariant(initial.Color));
            current = 0;
        }
        colors_->setCurrentIndex(current);
        auto* colorRow = new QHBoxLayout;
        auto* label = new QLabel(tr("&Color:"), this);
        label->setBuddy(colors_);
        colorRow->addWidget(label);
        colorRow->addWidget(colors_, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(fonts_);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
        // The sample shows the text in the colour chosen, as the platform's dialog does.
        connect(colors_, &QComboBox::currentIndexChanged, this, [this] { ShowColorInSample(); });
        ShowColorInSample();
    }

    // The chooser's sample: the line edit in its "Sample" box.
    QLineEdit* Sample() const {
        for (QGroupBox* box : fonts_->findChildren<QGroupBox*>())
            if (QLineEdit* sample = box->findChild<QLineEdit*>())
                return sample;
        return nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fonts_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                accept();
                return true;
            }
            if (key == Qt::Key_Escape) {
                reject();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

    FontChoice Choice() const {
        QFont font = fonts_->currentFont();
        // An unchanged face keeps the name it was asked by, so settings stay portable.
        if (font.family() == shownFamily_)
            font.setFamily(askedFamily_);
        return FontChoice{font, colors_->currentData().toInt()};
    }

private:
    void ShowColorInSample() {
        QLineEdit* sample = Sample();
        if (!sample)
            return;
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Text, ColorToQColor(colors_->currentData().toInt()));
        sample->setPalette(palette);
    }

    QString askedFamily_, shownFamily_;
    QFontDialog* fonts_;
    QComboBox* colors_;
};

TModalResult ToModalResult(int button) {
    switch (button) {
    case QMessageBox::Yes: return TModalResult::mrYes;
    case QMessageBox::No: return TModalResult::mrNo;
    case QMessageBox::Ok: return TModalResult::mrOk;
    default: return TModalResult::mrCancel;
    }
}

// A short text makes a narrow box whose caption the window manager cuts off; widen the box
// so the caption can be read whole.
void FitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The question and error pictures of the boxes, drawn at the screen's scale: the style's own
// are small bitmaps that turn blocky on a screen scaled to 200 %.
QPixmap BoxPicture(QMessageBox::Icon icon) {
    InitDialogPictures();
    const qreal ratio = qApp->devicePixelRatio();
    QImage image(QSize(32, 32) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(icon == QMessageBox::Question ? QStringLiteral(":/dialogs/question.svg")
                                               : QStringLiteral(":/dialogs/error.svg"))
        .render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    if (icon == QMessageBox::Critical)
        box.setIconPixmap(BoxPicture(icon));
    box.setTextFormat(Qt::PlainText); // file names may hold "<" and "&"
    FitCaption(box);
    box.exec();
}

} // namespace

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const FileDialogOptions& options) {
    return RunFileDialog(parent, options, false);
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const FileDialogOptions& options) {
    return RunFileDialog(parent, options, true);
}

std::optional<FontChoice> QtDialogs::ChooseFont(QWidget* parent, const FontChoice& initial) {
    FontColorDialog dialog(parent, initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::optional<TColor> QtDialogs::ChooseColor(QWidget* parent, TColor initial) {
    QColor chosen = QColorDialog::getColor(ColorToQColor(initial), parent, QString(),
                                           QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return std::nullopt;
    return QColorToColor(chosen);
}

TModalResult QtDialogs::Confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setIconPixmap(BoxPicture(QMessageBox::Question));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel); // Esc and the close box answer Cancel
    FitCaption(box);
    return ToModalResult(box.exec());
}

void QtDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
    ShowBox(parent, QMessageBox::NoIcon, caption, text);
}

void QtDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, caption, text);
}

int QtDialogs::Choose(QWidget* parent, const QString& caption, const QString& text,
                      const QStringList& buttons, int defaultButton) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    box.setIconPixmap(BoxPicture(QMessageBox::Question));
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& button : buttons)
        added.append(box.addButton(button, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (added.isEmpty())
        return -1;
    box.setDefaultButton(qobject_cast<QPushButton*>(added.value(defaultButton, added.first())));
    box.setEscapeButton(added.last());
    FitCaption(box);
    box.exec();
    const int chosen = static_cast<int>(added.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : static_cast<int>(added.size()) - 1;
}

void ShowAbove(QWidget* window, QWidget* owner) {
    if (owner && !window->parentWidget()) {
        window->winId();
        owner->window()->winId();
        window->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool QtDialogs::Print(QWidget* parent, QPrinter& printer) { return RunPrintDialog(parent, printer); }

bool QtDialogs::PrinterSetup(QWidget* parent, QPrinter& printer) { return RunPrinterSetupDialog(parent, printer); }

} // namespace dz
