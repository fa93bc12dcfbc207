// The wizard's real widgets, driven headless (QT_QPA_PLATFORM=offscreen):
// typing, picking and clicking in each dialog reach the model, the model's
// state shows in the widgets, and BUILD puts the text into the principal
// window.  Also the manual browser and the about box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "fakes.h"
#include "shell_fakes.h"
#include "frontend/widgets/about.h"
#include "frontend/widgets/browser.h"
#include "frontend/widgets/dialogs.h"
#include "frontend/widgets/hub.h"
#include "frontend/widgets/look.h"
#include "frontend/widgets/principal_window.h"
#include "frontend/widgets/qt_prompts.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orv::frontend {
namespace {


// Finds a descendant of W by object name, searching the whole subtree. The check is EXPECT rather
// than ASSERT because gtest's ASSERT macros only work in functions returning void. So a missing
// widget is reported by name, the test carries on, and the caller gets nullptr.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// A caption as the user sees it: without its mnemonic's "&".
QString shown(QString caption) { return caption.remove(QRegularExpression("&(?!&)")); }

// Sends a real left-button press and release to the named push button, so its clicked signal fires
// as it does for a user rather than a slot being called directly.
void click(QWidget* w, const char* button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }

// Clicks an option button or check box on its indicator.
void tick(QWidget* w, const char* name) {
    // The click lands 6 pixels in from the left edge, halfway down, where the indicator is drawn.
    // The widget's centre can lie past the end of a short caption, so it is not used.
    auto* b = child<QAbstractButton>(w, name);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// The next widget that the Tab key reaches.
QWidget* next_tab(QWidget* w) {
    // The focus chain is circular, so the walk steps past labels and other widgets without Tab
    // focus. If no other widget takes Tab focus, it comes back to W itself.
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
}

// Replaces the box's text through key events: select all, Delete, then the new characters. The
// editing signals fire as they do when a user types.
void type(QWidget* w, const char* box, const QString& text) {
    auto* e = child<QLineEdit>(w, box);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Types over the editable list's own line edit. That changes only the edit text, not the current
// index, which is how the tests tell a typed item from a picked one.
void type_combo(QWidget* w, const char* box, const QString& text) {
    auto* c = child<QComboBox>(w, box);
    c->lineEdit()->selectAll();
    QTest::keyClick(c->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(c->lineEdit(), text);
}

// Picks a list item as the user does from the open list.
void pick(QWidget* w, const char* box, const QString& item) {
    // findText matches the whole caption exactly, so item must carry any trailing spaces the list
    // holds. ASSERT is allowed here because the function returns void.
    auto* c = child<QComboBox>(w, box);
    const int index = c->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    // setCurrentIndex alone emits currentIndexChanged but never activated, which Qt emits only on
    // user interaction. Emitting activated by hand gives the dialog the same signal a real pick
    // from the open list would.
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// Each test gets a fresh principal window wired to its own prompts object. Answers queued in
// prompts.files and prompts.answers feed the dialogs, and shown messages and questions collect in
// prompts.messages and prompts.asked.
class Widgets : public ::testing::Test {
protected:
    // The window is handed the address of prompts. This relies on prompts being declared before
    // window, so it is built first and destroyed last.
    Widgets() : window(&prompts) {}
    // RotationParameterWithADecimalPointInAnyLocale switches the default locale to German.
    // Resetting it here keeps the following tests from parsing or showing numbers with a decimal
    // comma.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    WizardWindows& wizard() { return window.wizard(); }
    // The hub is only available after file_build has shown it; HubShownCentredByFileBuild asserts
    // that it is not null at that point.
    QWidget* hub() { return wizard().existing_hub(); }
    // Opens a dialog the way the user does, with the hub's button, then fetches the window the
    // wizard keeps for that dialog. The w && guard keeps the visibility check from dereferencing a
    // null result after the first check has failed.
    QWidget* open(const char* button, Dialog d) {
        click(hub(), button);
        QWidget* w = wizard().existing(d);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w && w->isVisible());
        return w;
    }
    // A hub label holds "*" once its dialog has been saved and is empty otherwise, including after
    // a reset or a close without saving.
    QString mark(const char* name) { return child<QLabel>(hub(), name)->text(); }
    // Goes through the menu action named mnuFileBuild, the path File > Build takes. Each build
    // resets the wizard's forms and shows the hub; several tests call it again mid-test to check
    // the reset.
    void file_build() {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->objectName() == "mnuFileBuild") a->trigger();
    }

    // Declared before window so that it outlives it; see the constructor above.
    testing::FakeShellPrompts prompts;
    PrincipalWindow window;
};

TEST_F(Widgets, HubShownCentredByFileBuild) {
    window.set_text("old");
    file_build();
    ASSERT_NE(hub(), nullptr);
    EXPECT_TRUE(hub()->isVisible());
    EXPECT_EQ(hub()->windowTitle(), "Orvalis 2.0");
    // Starting a build clears the text the principal window held ("old").
    EXPECT_EQ(window.text(), "");
    const QRect screen = hub()->screen()->availableGeometry();
    // A tolerance of 2 pixels allows for rounding when an odd-sized frame is centred on the
    // available screen area.
    EXPECT_LE(std::abs(hub()->frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(hub()->frameGeometry().center().y() - screen.center().y()), 2);
    const char* captions[][2] = {{"cmdComments", "Comments"}, {"cmdTitle", ">TITLE:"},   {"cmdData", ">DATA:"},
                                 {"cmdOutFile", ">OUTFILE:"}, {"cmdMetric", ">METRIC:"}, {"cmdModel", ">MODEL:"},
                                 {"Command1", ">ROTATE:"},    {"cmdScore", ">SCORE:"},   {"cmdPlot", ">PLOT:"},
                                 {"cmdTechnical", ">TECHNICAL:"}, {"cmdFormat", ">FORMAT:"}, {"cmdEnd", "BUILD"},
                                 {"Command2", "CANCEL"}};
    // Each button with a mnemonic of its own, the captions as they were.
    QString letters;
    // Collects each caption's mnemonic letter in upper case; every button must add a letter not
    // seen before, so Alt plus a letter reaches exactly one button.
    for (const auto& [name, caption] : captions) {
        const QString text = child<QPushButton>(hub(), name)->text();
        EXPECT_EQ(shown(text), caption);
        // The mnemonic is the character after the first "&"; shown() has already checked that the
        // caption reads correctly once that "&" is removed.
        const qsizetype amp = text.indexOf('&');
        ASSERT_GE(amp, 0) << name;
        EXPECT_FALSE(letters.contains(text[amp + 1].toUpper())) << name;
        letters += text[amp + 1].toUpper();
    }
    // Tab order: the left column, BUILD, the middle column, CANCEL.
    QWidget* w = child<QPushButton>(hub(), "cmdModel");
    // From the bottom of the left column the Tab key goes to BUILD, then to the top of the middle
    // column.
    EXPECT_EQ(next_tab(w)->objectName(), "cmdEnd");
    EXPECT_EQ(next_tab(next_tab(w))->objectName(), "Command1");
    EXPECT_EQ(next_tab(child<QPushButton>(hub(), "cmdFormat"))->objectName(), "Command2");
    EXPECT_EQ(mark("lblBuildTitle"), "");
    // The wizard's windows do not keep the program running.
    EXPECT_FALSE(hub()->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(open("cmdTitle", Dialog::Title)->testAttribute(Qt::WA_QuitOnClose));
    // CANCEL hides it and keeps everything.
    click(hub(), "Command2");
    EXPECT_FALSE(hub()->isVisible());
}

TEST_F(Widgets, EachDialogOnceCentredHiddenOnSaveWithItsMark) {
    file_build();
    QWidget* title = open("cmdTitle", Dialog::Title);
    EXPECT_EQ(title->windowTitle(), "TITLE");
    type(title, "TitleText", "My job");
    click(title, "cmdTitleSave");
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(mark("lblBuildTitle"), "*");
    // The same window comes back with what it held.
    EXPECT_EQ(open("cmdTitle", Dialog::Title), title);
    EXPECT_EQ(child<QLineEdit>(title, "TitleText")->text(), "My job");
    // Closed with the close box: hidden, kept, no mark.
    file_build();
    EXPECT_EQ(mark("lblBuildTitle"), "");
    // close() takes the same path as the close box: the window is hidden, not destroyed, nothing
    // is stored and the model records it as not visible.
    title->close();
    EXPECT_FALSE(title->isVisible());
    EXPECT_FALSE(dialog_visible(wizard().model(), Dialog::Title));
    EXPECT_EQ(open("cmdTitle", Dialog::Title), title);
}

TEST_F(Widgets, CommentsTypedOnSeveralLines) {
    file_build();
    QWidget* d = open("cmdComments", Dialog::Comments);
    auto* box = child<QPlainTextEdit>(d, "txbxComments");
    box->setFocus();
    QTest::keyClicks(box, "one");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "two");
    click(d, "cmdSave");
    // Each line typed becomes "*" plus the line plus " \r\n" in the model; the box's own "\n" is
    // not kept.
    EXPECT_EQ(wizard().model().comments.lines, "*one \r\n*two \r\n");
    EXPECT_EQ(mark("lblBuildComments"), "*");
}

TEST_F(Widgets, DataFileChosenWithTheButtonOnly) {
    file_build();
    QWidget* d = open("cmdData", Dialog::Data);
    auto* file = child<QLineEdit>(d, "txbxbDataFilename");
    // The file name can only come from the file prompt: typed keys leave the read-only box empty.
    EXPECT_TRUE(file->isReadOnly());
    QTest::keyClicks(file, "/typed/path.dat");
    EXPECT_EQ(file->text(), "");
    // Queues the path the file prompt will return when cmdDataFile is clicked next.
    prompts.files.push_back("/chosen/my data.dat");
    click(d, "cmdDataFile");
    EXPECT_EQ(file->text(), "/chosen/my data.dat");
    type(d, "txtbxNumVar", "12");
    type(d, "txtbxNumSub", "300");
    click(d, "cmdSaveData");
    EXPECT_EQ(wizard().model().data.variables, "12");
    EXPECT_EQ(wizard().model().data.subjects, "300");
    // After a reset the box still shows the file that is written.
    file_build();
    EXPECT_EQ(file->text(), "/chosen/my data.dat");
    EXPECT_EQ(child<QLineEdit>(d, "txtbxNumVar")->text(), "");
}

TEST_F(Widgets, ReportNameAndLength) {
    file_build();
    QWidget* d = open("cmdOutFile", Dialog::OutFile);
    EXPECT_EQ(d->windowTitle(), "Output");
    // Neither length is ticked at first; ticking optOut1 saves Verbosity::Short.
    EXPECT_FALSE(child<QRadioButton>(d, "optOut1")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(d, "optOut2")->isChecked());
    type(d, "txbxOutFile", "r.out");
    tick(d, "optOut1");
    click(d, "cmdSaveOutfile");
    EXPECT_EQ(wizard().model().outfile.report, "r.out");
    EXPECT_EQ(wizard().model().outfile.verbosity, Verbosity::Short);
}

TEST_F(Widgets, MetricListsTypedAndPickedAndTheGuessingFile) {
    file_build();
    QWidget* d = open("cmdMetric", Dialog::Metric);
    auto* m1 = child<QComboBox>(d, "cboMetric1");
    EXPECT_EQ(m1->currentText(), "Di  Dichotomous ");
    EXPECT_EQ(m1->count(), 6);
    // Enter in an editable list adds nothing: it saves the dialog.
    type_combo(d, "cboMetric1", "XX");
    QTest::keyClick(m1->lineEdit(), Qt::Key_Return);
    // The editable list does not insert the typed "XX" as a new item. Enter saves the dialog,
    // storing the typed text as the metric.
    EXPECT_EQ(m1->count(), 6);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(wizard().model().metric.metric, "XX");
    open("cmdMetric", Dialog::Metric);
    pick(d, "cboMetric1", "DC  Dichotomous corrected for guessing ");
    pick(d, "cboMetric2", "RAW    Item response Data  ");
    // Picking DC and saving makes the dialog ask for the guessing file; this queued answer is
    // returned to that question.
    prompts.answers.push_back("c file.cpr");
    click(d, "cmdMetric");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(prompts.asked.back(), "Please enter the name of the file with the IRT c parameters");
    const MetricForm& m = wizard().model().metric;
    // The model keeps only each item's code; the data type "RAW " keeps a trailing space and
    // smoothing stays at its default SM.
    EXPECT_EQ(m.metric + "|" + m.data_type + "|" + m.smoothing, "DC|RAW |SM");
    EXPECT_EQ(m.guessing_file, "c file.cpr");
    EXPECT_EQ(mark("lblBuildMetric"), "*");
}

TEST_F(Widgets, ModelListOpensAndClosesTheDimensions) {
    file_build();
    QWidget* d = open("cmdModel", Dialog::Model);
    auto* dims = child<QLineEdit>(d, "txbModel");
    EXPECT_TRUE(child<QRadioButton>(d, "optLabel1")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(d, "optSortYes")->isChecked());
    pick(d, "cboModel1", "CMT  compute correlation matrix ");
    // Picking CMT forces the dimensions to "0" and disables the box, which then shows the light
    // cyan disabled base colour.
    EXPECT_EQ(dims->text(), "0");
    EXPECT_FALSE(dims->isEnabled());
    EXPECT_EQ(dims->palette().color(QPalette::Disabled, QPalette::Base), QColor(192, 255, 255));
    pick(d, "cboModel1", "PCA  principal components ");
    EXPECT_TRUE(dims->isEnabled());
    type(d, "txbModel", "3");
    tick(d, "optLabel2");
    tick(d, "optSortNo");
    click(d, "cmdModel");
    const ModelForm& m = wizard().model().model;
    EXPECT_EQ(m.model + " " + m.dimensions, "PCA 3");
    EXPECT_EQ(m.labels, Labels::Generated);
    EXPECT_EQ(m.sorting, Sorting::Unsorted);
    // The reset shows PFA again and opens the box.
    pick(d, "cboModel1", "CMT  compute correlation matrix ");
    file_build();
    EXPECT_EQ(child<QComboBox>(d, "cboModel1")->currentText(), "PFA  pricipal axes factor analysis ");
    EXPECT_TRUE(dims->isEnabled());
    EXPECT_EQ(dims->text(), "1");
    EXPECT_TRUE(child<QRadioButton>(d, "optLabel1")->isChecked());
}

TEST_F(Widgets, RotationParameterWithADecimalPointInAnyLocale) {
    // German uses a decimal comma, so the parameter defaults below must still come out with a
    // point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    file_build();
    QWidget* d = open("Command1", Dialog::Rotate);
    auto* parameter = child<QLineEdit>(d, "txbxRot");
    EXPECT_FALSE(parameter->isVisible());
    // An item's text typed and entered is no pick: no prompt, no parameter;
    // Enter saves the dialog.
    type_combo(d, "cmbRot", "Promax");
    QTest::keyClick(child<QComboBox>(d, "cmbRot")->lineEdit(), Qt::Key_Return);
    // The dialog itself has been hidden by the save, so isVisible would be false for any child;
    // isVisibleTo(d) asks only whether the box would show within the dialog.
    EXPECT_FALSE(parameter->isVisibleTo(d));
    EXPECT_EQ(child<QLabel>(d, "lblRot")->text(), "");
    EXPECT_EQ(child<QComboBox>(d, "cmbRot")->count(), 6);
    EXPECT_EQ(wizard().model().rotate.rotation_box, "Promax");
    EXPECT_FALSE(d->isVisible());
    open("Command1", Dialog::Rotate);
    pick(d, "cmbRot", "HK  Harris-Kaiser ortho-oblique");
    EXPECT_TRUE(parameter->isVisible());
    // Picking HK shows the parameter box with "0.5" and a prompt for a real number; Promax brings
    // "3", and Varimax hides the box again.
    EXPECT_EQ(parameter->text(), "0.5");
    EXPECT_TRUE(child<QLabel>(d, "lblRot")->text().startsWith("Please enter a real-valued number between 0.00"));
    pick(d, "cmbRot", "Promax");
    EXPECT_EQ(parameter->text(), "3");
    type(d, "txbxRot", "4");
    click(d, "cmdRotate");
    EXPECT_EQ(wizard().model().rotate.rotation, Rotation::Promax);
    EXPECT_EQ(wizard().model().rotate.parameter, "4");
    open("Command1", Dialog::Rotate);
    pick(d, "cmbRot", "Varimax");
    EXPECT_FALSE(parameter->isVisible());
}

TEST_F(Widgets, ScoreChoiceFollowsTheMetricEachTimeItIsShown) {
    file_build();
    QWidget* s = open("cmdScore", Dialog::Score);
    auto* score = child<QComboBox>(s, "cmbScore");
    // Before any metric is saved the score list is disabled and a message label explains why.
    EXPECT_FALSE(score->isEnabled());
    EXPECT_TRUE(child<QLabel>(s, "lblScoreMsg")->isVisible());
    click(s, "cmdScore");
    EXPECT_EQ(wizard().model().score.method, ScoreMethod::None);
    QWidget* m = open("cmdMetric", Dialog::Metric);
    pick(m, "cboMetric1", "CO  Continuous ");
    pick(m, "cboMetric2", "RAW    Item response Data  ");
    click(m, "cmdMetric");
    // After the metric is saved as CO with RAW, showing the score dialog again enables the list
    // and hides the message: the state is read each time the dialog is shown.
    open("cmdScore", Dialog::Score);
    EXPECT_TRUE(score->isEnabled());
    EXPECT_FALSE(child<QLabel>(s, "lblScoreMsg")->isVisible());
    pick(s, "cmbScore", "REG:   Thurstone's regression method");
    click(s, "cmdScore");
    EXPECT_EQ(wizard().model().score.method, ScoreMethod::Regression);
}

TEST_F(Widgets, PlotTypedOrPicked) {
    file_build();
    QWidget* d = open("cmdPlot", Dialog::Plot);
    EXPECT_EQ(child<QComboBox>(d, "cboPlot")->currentText(), "NONE");
    pick(d, "cboPlot", "Scores");
    // The plot dialog's save button is also named cmdMetric.
    click(d, "cmdMetric");
    EXPECT_EQ(wizard().model().plot.choice, "Scores");
    open("cmdPlot", Dialog::Plot);
    type_combo(d, "cboPlot", "Loadings");
    click(d, "cmdMetric");
    EXPECT_EQ(wizard().model().plot.choice, "Loadings");
}

TEST_F(Widgets, TechnicalPageWidthCapAndTheOutputMatrices) {
    file_build();
    QWidget* d = open("cmdTechnical", Dialog::Technical);
    EXPECT_EQ(child<QLineEdit>(d, "Text3")->text(), "0.00001");
    type(d, "Text8", "121");
    // 121 exceeds the column width cap of 120. Saving shows the warning, puts 120 in the box,
    // keeps the dialog open and leaves the hub's mark empty.
    click(d, "cmdTechnical");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].second, "Maximum column width = 120");
    EXPECT_EQ(child<QLineEdit>(d, "Text8")->text(), "120");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(mark("lblBuildTechnical"), "");
    pick(d, "cboTech3", "True");
    EXPECT_EQ(wizard().model().technical.value(Technical::Output), "F");  // a pick stores nothing yet
    click(d, "cmdTechnical");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(mark("lblBuildTechnical"), "*");
    // A successful technical save goes on to show the output matrix dialog.
    QWidget* out = wizard().existing(Dialog::OutMatrix);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isVisible());
    tick(out, "chkCOR");
    tick(out, "chkFAC");
    click(out, "cmdOutMatrix");
    EXPECT_FALSE(out->isVisible());
    // Ticking COR and FAC gives true at the first and fourth of the kMatrices places.
    EXPECT_EQ(wizard().model().outmatrix.saved, (std::array<bool, kMatrices>{true, false, false, true, false}));
    // The reset unticks COR only.
    file_build();
    EXPECT_FALSE(child<QCheckBox>(out, "chkCOR")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(out, "chkFAC")->isChecked());
    EXPECT_EQ(child<QComboBox>(d, "cboTech3")->currentText(), "False");
}

TEST_F(Widgets, WholeJobBuiltIntoThePrincipalWindow) {
    // Set as File > Save would leave it, so the assertion after BUILD shows the build clearing the
    // permission.
    window.state().run_allowed = true;  // as after File > Save: the build takes it away
    file_build();
    QWidget* t = open("cmdTitle", Dialog::Title);
    type(t, "TitleText", "Widgets");
    click(t, "cmdTitleSave");
    QWidget* d = open("cmdData", Dialog::Data);
    prompts.files.push_back("/d/x.dat");
    click(d, "cmdDataFile");
    type(d, "txtbxNumVar", "6");
    type(d, "txtbxNumSub", "100");
    click(d, "cmdSaveData");
    QWidget* o = open("cmdOutFile", Dialog::OutFile);
    type(o, "txbxOutFile", "x.out");
    tick(o, "optOut2");
    click(o, "cmdSaveOutfile");
    QWidget* m = open("cmdMetric", Dialog::Metric);
    pick(m, "cboMetric1", "OR  Ordered Polytomous ");
    pick(m, "cboMetric2", "RAW    Item response Data  ");
    pick(m, "cboMetric3", "NS    Do not smooth the correlation matrix ");
    click(m, "cmdMetric");
    QWidget* mo = open("cmdModel", Dialog::Model);
    type(mo, "txbModel", "2");
    tick(mo, "optLabel2");
    click(mo, "cmdModel");
    QWidget* r = open("Command1", Dialog::Rotate);
    pick(r, "cmbRot", "Oblimin");
    click(r, "cmdRotate");
    QWidget* s = open("cmdScore", Dialog::Score);
    click(s, "cmdScore");
    QWidget* f = open("cmdFormat", Dialog::Format);
    type(f, "txtFormat", "(A4,6F1.0)");
    click(f, "cmdFormat");
    click(hub(), "cmdEnd");
    EXPECT_FALSE(hub()->isVisible());
    EXPECT_FALSE(window.state().run_allowed);
    // Each command line ends in " \r\n" except the last, ">LABELS: ", which is left without a line
    // end.
    EXPECT_EQ(window.text(),
              ">TITLE: Widgets\r\n"
              ">DATA: /d/x.dat 6  100 \r\n"
              ">OUTFILE:  x.out LONG \r\n"
              ">METRIC: OR RAW  NS \r\n"
              ">MODEL: PFA 2  NOLABELS SORT \r\n"
              ">ROTATE: Oblimin 0 \r\n"
              ">SCORE: NOSCORE \r\n"
              ">PLOT: None \r\n"
              ">TECHNICAL: 0.0001 200 0.00001 200 T 0.2 ONE 120 F \r\n"
              ">FORMAT: (A4,6F1.0) \r\n"
              ">LABELS: ");
    // Here optLabel2 gave NOLABELS and no message appears; in FirstBuildFromTheHubWithTheReminder
    // the model keeps LABELS and one reminder is shown.
    EXPECT_TRUE(prompts.messages.empty());
    // The editor holds the lines unwrapped in the fixed-pitch font.
    EXPECT_EQ(window.editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(window.editor()->font().family(), "Courier New");
}

TEST_F(Widgets, FirstBuildFromTheHubWithTheReminder) {
    file_build();
    bool hub_behind_reminder = true;
    // The callback runs when the reminder is shown and records whether the hub was still visible
    // at that moment.
    prompts.on_message = [&] { hub_behind_reminder = hub()->isVisible(); };
    click(hub(), "cmdEnd");
    // The hub is hidden before the reminder comes up, not after it is dismissed.
    EXPECT_FALSE(hub_behind_reminder);
    EXPECT_EQ(window.text(),
              ">TITLE: \r\n>DATA:     \r\n>OUTFILE:   SHORT \r\n>METRIC: Di COR  SM \r\n>MODEL: PFA 1  LABELS SORT \r\n"
              ">ROTATE: NONE  \r\n>SCORE: NOSCORE \r\n>PLOT: None \r\n>TECHNICAL: 0.0001 200 0.00001 200 T 0.2 ONE 120 F \r\n"
              ">FORMAT:  \r\n>LABELS: ");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], std::make_pair(std::string("WinOrvalis Reminder"),
                                                  std::string("Remember to input Variable Labels")));
    // The build opens no dialog window.
    EXPECT_EQ(wizard().existing(Dialog::Score), nullptr);
    EXPECT_FALSE(hub()->isVisible());
}

// A key pressed as the user presses it: to whatever in W has the keyboard.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // The key goes to the top-level window's handle, as a real key press does. Qt then delivers it
    // to the focus widget, with default button, Esc and Tab handling, which keyClick on a single
    // widget would bypass.
    QTest::keyClick(w->window()->windowHandle(), key, modifiers);
}

TEST_F(Widgets, KeyboardAsInQtDialogs) {
    // Shown, the hub and each dialog give the keyboard to their first field.
    file_build();
    EXPECT_EQ(hub()->focusWidget(), child<QPushButton>(hub(), "cmdComments"));
    QWidget* t = open("cmdTitle", Dialog::Title);
    auto* title = child<QLineEdit>(t, "TitleText");
    EXPECT_EQ(t->focusWidget(), title);
    // Enter presses Save, the default button.
    QTest::keyClicks(title, "Keys");
    press(t, Qt::Key_Return);
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(mark("lblBuildTitle"), "*");
    EXPECT_EQ(wizard().model().title.text, "Keys");
    EXPECT_EQ(shown(child<QPushButton>(t, "cmdTitleSave")->text()), "Save");
    // Esc closes as the close box does: nothing stored, no mark; also from
    // a list box, where Enter saves.
    QWidget* r = open("Command1", Dialog::Rotate);
    auto* rotation = child<QComboBox>(r, "cmbRot");
    EXPECT_EQ(r->focusWidget(), rotation);
    pick(r, "cmbRot", "Varimax");
    press(r, Qt::Key_Escape);
    EXPECT_FALSE(r->isVisible());
    // Esc discarded the Varimax pick: the rotation stays unset and no mark appears.
    EXPECT_EQ(wizard().model().rotate.rotation, std::nullopt);
    EXPECT_EQ(mark("lblBuildRotate"), "");
    EXPECT_EQ(open("Command1", Dialog::Rotate)->focusWidget(), rotation);
    // The keypad's Enter reports Key_Enter with KeypadModifier; it saves the same way as Return
    // does.
    press(r, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(wizard().model().rotate.rotation, Rotation::Varimax);
    EXPECT_EQ(mark("lblBuildRotate"), "*");
    // A typed item and Enter: saved as typed, no pick, nothing added.
    open("Command1", Dialog::Rotate);
    rotation->lineEdit()->selectAll();
    // Keys sent to the window reach the list's line edit, which has focus, so the text is typed
    // rather than picked.
    for (char key : std::string("Promax")) QTest::keyClick(r->windowHandle(), key);
    press(r, Qt::Key_Return);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(wizard().model().rotate.rotation, Rotation::Promax);
    // A typed item is saved as typed with no pick, so the dialog asked no parameter question and
    // stored an empty prompt.
    EXPECT_EQ(wizard().model().rotate.prompt, "");
    EXPECT_EQ(rotation->count(), 6);
    // In the comments box Enter starts a line and Tab goes on to Save.
    QWidget* c = open("cmdComments", Dialog::Comments);
    auto* comments = child<QPlainTextEdit>(c, "txbxComments");
    EXPECT_EQ(c->focusWidget(), comments);
    for (char key : std::string("one")) QTest::keyClick(c->windowHandle(), key);
    // In the plain-text box Return inserts a line break instead of pressing the default button;
    // Tab then moves focus to Save.
    press(c, Qt::Key_Return);
    press(c, Qt::Key_Tab);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(comments->toPlainText(), "one\n");
    EXPECT_EQ(c->focusWidget(), child<QPushButton>(c, "cmdSave"));
    press(c, Qt::Key_Return);
    EXPECT_FALSE(c->isVisible());
    // The empty second line still becomes "* \r\n".
    EXPECT_EQ(wizard().model().comments.lines, "*one \r\n* \r\n");
    // Esc on the hub is its CANCEL.
    press(hub(), Qt::Key_Escape);
    EXPECT_FALSE(hub()->isVisible());
    EXPECT_EQ(mark("lblBuildComments"), "*");
}

// The colour of W's pixel at P, as the window shows it.
QColor pixel(QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); }

// The button that has the keyboard has a frame on the hub's teal and on
// a dialog's light cyan; Enter on a hub button presses it, as Space does.
TEST_F(Widgets, FocusFrameOnTheButtonsAndEnterOnTheHub) {
    file_build();
    QWidget* h = hub();
    h->activateWindow();
    // A button has focus, and so its frame, only while its window is active; the wait allows up to
    // 60 seconds for the offscreen platform to activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(h, 60000));
    auto* comments = child<QPushButton>(h, "cmdComments");
    auto* title = child<QPushButton>(h, "cmdTitle");
    ASSERT_TRUE(comments->hasFocus());
    // A point of the frame: left of the button, level with its middle.
    const auto frame_at = [](QWidget* window, QWidget* button) {
        // The point lies kFocusFrameGap + 1 pixels left of the button, level with its middle,
        // mapped into the window's coordinates.
        return button->mapTo(window, QPoint(-kFocusFrameGap - 1, button->height() / 2));
    };
    // The focused button's frame is yellow; the same point beside a button without focus shows the
    // hub's teal.
    EXPECT_EQ(pixel(h, frame_at(h, comments)), kYellow);
    EXPECT_EQ(pixel(h, frame_at(h, title)), kTeal);
    press(h, Qt::Key_Tab);
    ASSERT_TRUE(title->hasFocus());
    EXPECT_EQ(pixel(h, frame_at(h, title)), kYellow);
    EXPECT_EQ(pixel(h, frame_at(h, comments)), kTeal);

    press(h, Qt::Key_Return);
    QWidget* t = wizard().existing(Dialog::Title);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(t, 60000));
    // In the dialog: the frame moves to Save with the keyboard.
    auto* save = child<QPushButton>(t, "cmdTitleSave");
    press(t, Qt::Key_Tab);
    ASSERT_TRUE(save->hasFocus());
    // On a dialog the frame is navy instead of yellow.
    EXPECT_EQ(pixel(t, frame_at(t, save)), kNavy);
    press(t, Qt::Key_Return);
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(mark("lblBuildTitle"), "*");
    // Enter on BUILD builds.
    h->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h, 60000));
    child<QPushButton>(h, "cmdEnd")->setFocus();
    // Enter on the focused BUILD button builds, as Space would, and the hub is hidden.
    press(h, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(h->isVisible());
    EXPECT_TRUE(window.text().find(">TITLE: ") == 0);
}

TEST_F(Widgets, ManualBrowserPagesAndAddressList) {
    ManualBrowser* b = window.browser();
    b->present();
    EXPECT_EQ(b->windowTitle(), "Orvalis 2.0 Manual");
    EXPECT_EQ(b->view()->source().toString(), kManualStart);
    EXPECT_TRUE(b->view()->toPlainText().contains("Running a job"));
    // A link to another page, then back.
    b->view()->setSource(QUrl("commands.html"));
    EXPECT_EQ(b->windowTitle(), "The command file");
    EXPECT_TRUE(b->view()->toPlainText().contains("HYPER_WIDTH"));
    // The newest page heads the address list as its qrc URL.
    EXPECT_EQ(b->address()->itemText(0), "qrc:/manual/commands.html");
    for (QAction* a : b->findChildren<QAction*>())
        if (a->objectName() == "Back") a->trigger();
    EXPECT_EQ(b->view()->source().toString(), kManualStart);
    // Enter in the address box goes to the manual's folder whatever it says.
    QComboBox* address = b->address();
    // Whatever is typed, Enter loads the manual's folder, kManualFolder, and puts it at the top of
    // the list.
    address->lineEdit()->setText("http://elsewhere.example/");
    QTest::keyClick(address->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(b->view()->source().toString(), kManualFolder);
    EXPECT_TRUE(b->view()->toPlainText().contains("Contents"));
    EXPECT_EQ(address->itemText(0), kManualFolder);
    // Visiting it again leaves one entry for it, at the top.
    emit address->activated(1);
    int entries = 0;
    for (int i = 0; i < address->count(); ++i) entries += address->itemText(i) == kManualFolder;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(address->itemText(0), kManualFolder);
    EXPECT_EQ(address->currentIndex(), 0);
    EXPECT_FALSE(b->testAttribute(Qt::WA_QuitOnClose));
    // Shown again: the same window, not reloaded.
    b->present();
    EXPECT_EQ(window.browser(), b);
    EXPECT_EQ(b->view()->source().toString(), kManualFolder);
}

TEST_F(Widgets, AboutBoxNamesTheProgramAndHasNoSystemInformation) {
    AboutBox about(prompts, &window);
    EXPECT_EQ(about.windowTitle(), "Orvalis 2.0");
    EXPECT_TRUE(about.isModal());
    EXPECT_EQ(child<QLabel>(&about, "lblTitle")->text(), "Orvalis");
    EXPECT_EQ(child<QLabel>(&about, "lblVersion")->text(), "Version 2.0.1");
    // The system information button only shows a message through the prompts object.
    click(&about, "cmdSysInfo");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].second, "System Information Is Unavailable At This Time");
    about.show();
    click(&about, "cmdOK");
    EXPECT_FALSE(about.isVisible());
}

// The questions the wizard asks, as the user sees them.
TEST(QtPromptsTest, MessageInputAndFileFilters) {
    QWidget owner;
    QtPrompts prompts(&owner);
    QString seen;
    // message() blocks in a modal event loop, so the zero-delay timer fires inside that loop and
    // can find and answer the box. An ASSERT in the lambda returns from the lambda only.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = box->windowTitle() + "|" + box->text();
        EXPECT_EQ(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    prompts.message("WinOrvalis Warning!", "Maximum column width = 120");
    EXPECT_EQ(seen, "WinOrvalis Warning!|Maximum column width = 120");

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = dialog->windowTitle() + "|" + dialog->labelText();
        dialog->setTextValue("c params.cpr");
        dialog->accept();
    });
    // The second argument becomes the input dialog's window title, the first its label.
    EXPECT_EQ(prompts.input("Please enter the name of the file with the IRT c parameters", "Orvalis"), "c params.cpr");
    EXPECT_EQ(seen, "Orvalis|Please enter the name of the file with the IRT c parameters");
    // Cancel gives an empty answer, whatever was typed.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue("typed");
        dialog->reject();
    });
    EXPECT_EQ(prompts.input("Prompt", "Orvalis"), "");

    // Pairs of description and pattern separated by "|" become ";;"-separated Qt filters, and
    // "*.*" becomes "*".
    EXPECT_EQ(qt_filter("ORVAL Data (*.dat)|*.dat|All Files (*.*)|*.*"), "ORVAL Data (*.dat);;All Files (*)");
    EXPECT_EQ(qt_filter("ORVAL Input (*.in)|*.in|OV Output (*.out)|*.out|All Files (*.*)|*.*"),
              "ORVAL Input (*.in);;OV Output (*.out);;All Files (*)");
    // A description without its own parentheses gets the patterns appended in parentheses, with
    // the ";" between patterns turned into spaces.
    EXPECT_EQ(qt_filter("Texts|*.txt;*.text"), "Texts (*.txt *.text)");
}

}  // namespace
}  // namespace orv::frontend
