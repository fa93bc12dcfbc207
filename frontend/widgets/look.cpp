/*
 * Shared helpers that give the front end's windows their fonts, colours, placement and keyboard
 * behaviour. The make_ functions create child widgets with object names and the standard fonts;
 * add_mnemonics, add_focus_frame and focus_first_field act on a window once its widgets exist. Two
 * event filters are parented to the widget they serve, so they live as long as it: KeysToWindow
 * passes Enter and Esc from an editable list box to its window, and FocusFrame draws a ring around
 * the focused button. The show_text overloads put model text into boxes without firing their
 * signals.
 */
#include "frontend/widgets/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <vector>

namespace orv::frontend {

namespace {

// Enter and Esc in an editable list box go to its window, as in a text
// box: a typed text that equals an item must not count as a pick (which
// would run the box's click handler), nothing is added to the list, and the
// dialog's Save and close answer the keys.
class KeysToWindow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                auto* box = qobject_cast<QWidget*>(watched);
                // The key is always swallowed; it is passed on only when the box sits in a
                // separate window, since sending it to the box itself would come back to this
                // filter.
                if (box && box->window() != box) QCoreApplication::sendEvent(box->window(), event);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Paints the focus frame on its window, before the window's own painting
// (which draws nothing over its background), and repaints the window when
// the keyboard moves into, out of or within it.
class FocusFrame : public QObject {
public:
    FocusFrame(QWidget* window, const QColor& colour) : QObject(window), window_(window), colour_(colour) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // Any focus change touching this window repaints it, so the old frame disappears and
            // the new one is drawn.
            if ((old && old->window() == window_) || (now && now->window() == window_)) window_->update();
        });
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false afterwards lets the window paint as usual; the clip leaves only the band
        // outside the button between the gap and gap plus width, so a gap g and width w cover
        // pixels g+1 to g+w from each edge.
        if (watched == window_ && event->type() == QEvent::Paint) {
            auto* button = qobject_cast<QAbstractButton*>(window_->focusWidget());
            if (button && button->hasFocus() && button->isVisible()) {
                const QRect at(button->mapTo(window_, QPoint(0, 0)), button->size());
                const int gap = kFocusFrameGap, out = kFocusFrameGap + kFocusFrameWidth;
                QPainter painter(window_);
                painter.setClipRegion(QRegion(at.adjusted(-out, -out, out, out)) -
                                      QRegion(at.adjusted(-gap, -gap, gap, gap)));
                painter.fillRect(at.adjusted(-out, -out, out, out), colour_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    QColor colour_;
};

// The caption with a mnemonic on its first letter not in TAKEN (which
// gets it); unchanged when it has one or no letter is free.
QString with_mnemonic(const QString& caption, QString& taken) {
    if (caption.contains(QLatin1Char('&'))) return caption;
    // Example: "Save" with S taken skips S and marks A, giving "S&ave"; in ">TITLE:" the > is
    // skipped, giving ">&TITLE:".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i].toUpper();
        if (c < QLatin1Char('A') || c > QLatin1Char('Z') || taken.contains(c)) continue;
        taken += c;
        return caption.left(i) + QLatin1Char('&') + caption.mid(i);
    }
    return caption;
}

}  // namespace

QFont prompt_font() {
    QFont f("Times New Roman", 11);
    // The style hint picks a similar face when the named family is not installed.
    f.setStyleHint(QFont::Serif);
    return f;
}

QFont heading_font() {
    QFont f("Arial Black", 12, QFont::Black);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

void paint_background(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Without auto-fill the Window colour would not be painted behind a child widget.
    w->setAutoFillBackground(true);
}

void paint_base(QWidget* box, const QColor& colour) {
    QPalette p = box->palette();
    // Set in every colour group, so the colour holds when the window is inactive or the box
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, colour);
        p.setColor(group, QPalette::Button, colour);  // what a list box's field is drawn with
    }
    box->setPalette(p);
}

void paint_closed(QWidget* box, bool closed) {
    if (closed) {
        paint_base(box, kLightCyan);
    } else {
        QPalette p = box->palette();
        // Reopening puts back the application's standard Base and Button colours for this kind of
        // box, leaving other palette colours set on it.
        const QPalette standard = QApplication::palette(box);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (auto role : {QPalette::Base, QPalette::Button}) p.setColor(group, role, standard.color(group, role));
        box->setPalette(p);
    }
    box->setEnabled(!closed);
}

void centre_on_screen(QWidget* w) {
    // Sized first so the frame has its final size; on an available area 1920 wide from x 0, a
    // 500-wide frame is placed at x 710.
    w->adjustSize();
    const QScreen* screen = w->screen() ? w->screen() : QApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    w->move(area.left() + (area.width() - w->frameGeometry().width()) / 2,
            area.top() + (area.height() - w->frameGeometry().height()) / 2);
}

QLabel* make_prompt(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setFont(prompt_font());
    l->setWordWrap(true);
    if (name) l->setObjectName(name);
    return l;
}

QLabel* make_heading(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setFont(heading_font());
    if (name) l->setObjectName(name);
    return l;
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QPushButton* make_save_button(QWidget* parent, const char* name, const QString& caption) {
    QPushButton* b = make_button(parent, name, caption);
    b->setDefault(true);
    return b;
}

// Default buttons choose first, then other push buttons, then radio buttons and the rest, so in
// the Output dialog Save takes S, SHORT gets its H and LONG its L.
void add_mnemonics(QWidget* window) {
    QList<QAbstractButton*> buttons;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault()) buttons << b;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (!b->isDefault()) buttons << b;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(b)) buttons << b;
    QString taken;
    for (QAbstractButton* b : buttons) b->setText(with_mnemonic(b->text(), taken));
}

void add_focus_frame(QWidget* window, const QColor& colour) { new FocusFrame(window, colour); }

void focus_first_field(QWidget* window) {
    // Follows the focus chain from the window until it returns there; isVisibleTo lets this work
    // before the window is on screen, and with no such widget focus is left alone.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QLineEdit* make_line(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QRadioButton* make_option(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QComboBox* make_combo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // NoInsert keeps Enter from adding typed text to the list, and no completer fills in item
    // names while typing.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    // The keys come to the box itself when it has the keyboard, which hands
    // them to its line edit without the line edit's filters.
    auto* keys = new KeysToWindow(c);
    c->installEventFilter(keys);
    c->lineEdit()->installEventFilter(keys);
    for (const std::string& item : items) c->addItem(qs(item));
    c->setMinimumContentsLength(20);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

void show_text(QLineEdit* box, const std::string& text) {
    const QString t = qs(text);
    // Skipped when equal, so a sync does not move the cursor of a box being typed in; blocked so
    // the model's own text does not reach the box's handlers.
    if (box->text() == t) return;
    const QSignalBlocker block(box);
    box->setText(t);
}

void show_text(QComboBox* box, const std::string& text) {
    const QString t = qs(text);
    if (box->currentText() == t) return;
    const QSignalBlocker block(box);
    // The line edit is blocked too, since it signals its text change apart from the box.
    const QSignalBlocker block_edit(box->lineEdit());
    box->setEditText(t);
}

}  // namespace orv::frontend
