#pragma once

#include "app/Installer-f/ins_wizard_kit.h"
#include "tests/app/wizard_test_steps.h"

#include <string>
#include <vector>

// A kit of scripted steps: every reusable step is a test_step named after its kind ("licence", "info",
// "pick", "checksum", "install", "run sim"), and every request is kept with its settings and texts.
class test_step_kit : public wizard_step_kit
{
public:
    struct request
    {
        std::string kind;
        wizard_collection* owner = nullptr;
        std::vector<int> settings;
        std::vector<std::string> texts;
        test_step* step = nullptr;
    };

    wizard_func* licence(wizard_collection* owner) override { return make("licence", owner, {}, {}); }
    wizard_func* install_info(wizard_collection* owner, const info_step_settings& s,
                              const std::vector<std::string>& texts) override
    {
        return make("info", owner, {s.cdn_source, s.demo_release, s.betas_allowed}, texts);
    }
    wizard_func* pick_install(wizard_collection* owner, int space_required, int sim_only,
                              const std::vector<std::string>& texts) override
    {
        return make("pick", owner, {space_required, sim_only}, texts);
    }
    wizard_func* run_install(wizard_collection* owner, int new_copy, ins_install_type type,
                             const std::vector<std::string>& texts) override
    {
        return make("install", owner, {new_copy, static_cast<int>(type)}, texts);
    }
    wizard_func* checksum(wizard_collection* owner, const checksum_step_settings& s,
                          const std::vector<std::string>& texts) override
    {
        return make("checksum", owner, {s.want_sim, s.want_scenery, s.scenery_classes, s.exists_only}, texts);
    }
    wizard_collection* run_sim_wizard(wizard_func* parent, int demo_texts) override
    {
        auto* wizard = new wizard_collection(parent);
        wizard->steps.push_back(make("run sim", wizard, {demo_texts}, {}));
        return wizard;
    }
    void pick_installed_copy() override
    {
        ++chooser_frames;
        if (!chosen_copy.empty())
            dest_dir_path = chosen_copy;
    }
    int disk_space(const std::string& enough_text, const std::string& not_enough_text) override
    {
        disk_texts = {enough_text, not_enough_text};
        return enough;
    }

    // The first request of `kind` made for `owner` (any owner when null); null when none.
    const request* find(const std::string& kind, const wizard_collection* owner = nullptr) const
    {
        for (const request& r : requests)
            if (r.kind == kind && (owner == nullptr || r.owner == owner))
                return &r;
        return nullptr;
    }

    std::vector<request> requests;
    std::vector<std::string> log; // the operations of every step made, "<kind>.<operation>"
    int chooser_frames = 0;
    std::string chosen_copy; // what the chooser sets `dest_dir_path` to; empty: nothing chosen
    int enough = 1;          // disk_space's answer
    std::vector<std::string> disk_texts;

private:
    test_step* make(const std::string& kind, wizard_collection* owner, std::vector<int> settings,
                    std::vector<std::string> texts)
    {
        auto* step = new test_step(owner, kind, &log);
        requests.push_back({kind, owner, std::move(settings), std::move(texts), step});
        return step;
    }
};
