/*
 * Implements the Prompts questions with modal Qt dialogs parented to the widget given at
 * construction, converting strings in with qs and answers back with ss. A cancelled question comes
 * back as an empty string, no value, Unsaved::Cancel or false, depending on the prompt. The file
 * prompts pass their filters through qt_filter. The printer prompts set their dialogs up through
 * prepare_print_dialog and prepare_page_setup before running them.
 */
#include "frontend/widgets/qt_prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include "frontend/widgets/look.h"

namespace orv::frontend {

// Fields alternate description and pattern: "ORVAL Data (*.dat)|*.dat|All Files (*.*)|*.*" becomes
// "ORVAL Data (*.dat);;All Files (*)".
QString qt_filter(const std::string& filter) {
    const QStringList parts = qs(filter).split('|');
    QStringList out;
    // A trailing description with no pattern is dropped, and an empty filter gives an empty
    // string.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString pattern = parts[i + 1];
        // The description's own "(pattern)" is replaced by the one Qt reads.
        const int open = description.lastIndexOf(" (");
        if (open >= 0 && description.endsWith(')')) description.truncate(open);
        if (pattern == "*.*") pattern = "*";
        // Patterns joined by ";" become Qt's space-separated list, so "*.a;*.b" gives "(*.a *.b)".
        out << description + " (" + pattern.replace(';', ' ') + ")";
    }
    return out.join(";;");
}

void prepare_print_dialog(QPrintDialog& dialog, bool selection) {
    dialog.setWindowTitle("Print");
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    // With PrintPageRange cleared, the dialog offers no from/to pages.
    options &= ~QAbstractPrintDialog::PrintPageRange;
    options.setFlag(QAbstractPrintDialog::PrintSelection, selection);
    dialog.setOptions(options);
}

void prepare_page_setup(QPageSetupDialog& dialog) { dialog.setWindowTitle("Page Setup"); }

void QtPrompts::message(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, qs(caption), qs(text), QMessageBox::Ok, parent_);
    box.exec();
}

std::string QtPrompts::input(const std::string& prompt, const std::string& title) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent_, qs(title), qs(prompt), QLineEdit::Normal, QString(), &ok);
    // Cancel gives the same empty string as an accepted empty answer.
    return ok ? ss(answer) : std::string();
}

std::optional<std::string> QtPrompts::open_file(const std::string& title, const std::string& filter) {
    const QString name = QFileDialog::getOpenFileName(parent_, qs(title), QString(), qt_filter(filter));
    if (name.isEmpty()) return std::nullopt;
    return ss(name);
}

std::optional<std::string> QtPrompts::save_file(const std::string& title, const std::string& filter,
                                                const std::string& start) {
    // DontConfirmOverwrite returns an existing file's name without asking about replacing it.
    const QString name = QFileDialog::getSaveFileName(parent_, qs(title), qs(start), qt_filter(filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return std::nullopt;
    return ss(name);
}

Unsaved QtPrompts::ask_unsaved(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, qs(caption), qs(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save: return Unsaved::Save;
        case QMessageBox::Discard: return Unsaved::Discard;
        // Closing the box, like Cancel, answers Cancel.
        default: return Unsaved::Cancel;
    }
}

bool QtPrompts::confirm(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, qs(caption), qs(text), QMessageBox::Yes | QMessageBox::No, parent_);
    // With No as the default, Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::print_dialog(QPrinter& printer, bool selection) {
    QPrintDialog dialog(&printer, parent_);
    prepare_print_dialog(dialog, selection);
    // True only when accepted; the dialog writes its choices into the printer then.
    return dialog.exec() == QDialog::Accepted;
}

void QtPrompts::page_setup(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent_);
    prepare_page_setup(dialog);
    dialog.exec();
}

}  // namespace orv::frontend
