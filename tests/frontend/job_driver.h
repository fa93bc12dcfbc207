// Answers a whole wizard the way a user does: File > Build, then each
// dialog opened, filled through its handlers and saved.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fakes.h"
#include "frontend/wizard.h"

namespace orv::frontend::testing {

// Each default answers its dialog on its own, so a test can override only the fields it checks and
// still get a whole job.
struct JobAnswers {
    std::vector<Dialog> skipped;  // dialogs the user never opens
    std::string comments;  // line breaks CR LF; empty: dialog not used
    std::string title = "A job";
    std::string data_file = "/data/items.dat";
    std::string nvar = "6", nsub = "200";
    std::string outfile = "job.out";
    bool long_report = true;
    bool length_picked = true;  // false: neither SHORT nor LONG picked
    std::string metric = "CO  Continuous ";
    std::string type = "RAW    Item response Data  ";
    std::string smooth = "NS    Do not smooth the correlation matrix ";
    // Used only when the picked metric starts with DC or the data type starts with FLD2; otherwise
    // these stay unread.
    std::string cparam, phi;  // input-box answers for DC and FLD2
    std::string model = "PFA  pricipal axes factor analysis ";
    std::string dims = "2";  // typed after picking; empty: not typed
    bool labels = false, sort = true;
    std::string rotation = "Varimax";
    std::string parameter;  // typed over the default; empty: kept
    std::string score = "None:  Do not compute factor scores";  // empty: dialog not used
    std::string plot = "Loadings";
    std::vector<std::string> technical;  // the six text boxes, in order; empty: as shown
    std::string rndstrts = "False", init_com = "SMC:  Squared multiple correlations", output = "False";
    // Each value is cast straight to Matrix, so it must lie in 0..4.
    std::vector<int> matrices;  // ticked boxes of the output-matrix dialog (0..4)
    std::string format = "(6F2.0)";
};

inline void answer(Wizard& w, FakeText& text, FakePrompts& prompts, const JobAnswers& a) {
    // A dialog counts as used unless it is listed in skipped; listing it twice changes nothing.
    const auto used = [&](Dialog d) { return std::find(a.skipped.begin(), a.skipped.end(), d) == a.skipped.end(); };
    wizard_reset(w, text, true);
    // Comments needs both a non-empty text and no skip entry; Data and OutFile below are answered
    // even when listed in skipped.
    if (!a.comments.empty() && used(Dialog::Comments)) {
        show_dialog(w, Dialog::Comments);
        comments_set_text(w, a.comments);
        comments_save(w);
    }
    if (used(Dialog::Title)) {
        show_dialog(w, Dialog::Title);
        title_set_text(w, a.title);
        title_save(w);
    }

    show_dialog(w, Dialog::Data);
    // Queued before the open handler because FakePrompts hands out files front first; with nothing
    // queued the open dialog reports cancel.
    prompts.files.push_back(a.data_file);
    data_open_file(w, prompts);
    data_set_variables(w, a.nvar);
    data_set_subjects(w, a.nsub);
    data_save(w);

    show_dialog(w, Dialog::OutFile);
    outfile_set_text(w, a.outfile);
    // With length_picked false neither pick handler runs, so outfile_save sees no length chosen.
    if (a.length_picked) a.long_report ? outfile_pick_long(w) : outfile_pick_short(w);
    outfile_save(w);

    if (used(Dialog::Metric)) {
        show_dialog(w, Dialog::Metric);
        metric_set_text(w, MetricList::Metric, a.metric);
        metric_set_text(w, MetricList::DataType, a.type);
        metric_set_text(w, MetricList::Smoothing, a.smooth);
        // rfind at position 0 is a prefix test. Answers are queued before metric_save, since input
        // pops them in order and returns an empty string once none are left; a DC metric with an
        // FLD2 type queues cparam, then phi.
        if (a.metric.rfind("DC", 0) == 0) prompts.answers.push_back(a.cparam);
        if (a.type.rfind("FLD2", 0) == 0) prompts.answers.push_back(a.phi);
        metric_save(w, prompts);
    }

    if (used(Dialog::Model)) {
        show_dialog(w, Dialog::Model);
        model_pick(w, a.model);
        if (!a.dims.empty()) model_set_dimensions(w, a.dims);
        model_pick_labels(w, a.labels);
        model_pick_sort(w, a.sort);
        model_save(w);
    }

    if (used(Dialog::Rotate)) {
        show_dialog(w, Dialog::Rotate);
        rotate_pick(w, a.rotation);
        // An empty parameter leaves the box's default in place.
        if (!a.parameter.empty()) rotate_set_parameter(w, a.parameter);
        rotate_save(w);
    }

    if (!a.score.empty() && used(Dialog::Score)) {
        show_dialog(w, Dialog::Score);
        score_set_text(w, a.score);
        score_save(w);
    }
    if (used(Dialog::Plot)) {
        show_dialog(w, Dialog::Plot);
        plot_set_text(w, a.plot);
        plot_save(w);
    }

    if (used(Dialog::Technical)) {
        show_dialog(w, Dialog::Technical);
        const Technical boxes[] = {Technical::CompEps,  Technical::MaxIt,      Technical::RotEps,
                                   Technical::RotMaxIt, Technical::HyperWidth, Technical::PageWidth};
        // Only the first six entries are typed; technical {"0.001", "50"} fills CompEps and MaxIt
        // and leaves the other four as shown.
        for (std::size_t i = 0; i < a.technical.size() && i < 6; ++i) technical_type(w, boxes[i], a.technical[i]);
        technical_pick(w, Technical::RndStrts, a.rndstrts);
        technical_pick(w, Technical::InitCom, a.init_com);
        technical_pick(w, Technical::Output, a.output);
        technical_save(w, prompts);
        // The output-matrix dialog is answered only if technical_save left it visible; otherwise
        // matrices is ignored.
        if (dialog_visible(w, Dialog::OutMatrix)) {
            for (int box : a.matrices) outmatrix_set(w, static_cast<Matrix>(box), true);
            outmatrix_save(w);
        }
    }
    if (used(Dialog::Format)) {
        show_dialog(w, Dialog::Format);
        format_set_text(w, a.format);
        format_save(w);
    }
}

}  // namespace orv::frontend::testing
