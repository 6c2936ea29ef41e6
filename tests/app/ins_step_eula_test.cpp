// labels: unit
// The licence-agreement step driven through the wizard driver frame by frame with synthetic clicks: Next
// follows the agreement box from the next frame on, the usage-data box reaches the analytics recorder,
// and "Learn More" opens the page on the lookup endpoint.
#include "app/Installer-f/ins_step_eula.h"

#include "app/Installer-f/analytics_recorder.h"
#include "app/Installer-f/ins_wizard_driver.h"
#include "core/OGL/OGL_record.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/ui/win_url.h"
#include "tests/app/wizard_test_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Records the sessions it is asked to start; sends nothing.
class counting_recorder : public ins_analytics_recorder
{
public:
    // Each call appends the name and version pair in call order, so a test can check both how many
    // sessions began and what each one was given.
    void start_session(const std::string& name, const std::string& version) override
    {
        sessions.emplace_back(name, version);
    }
    std::vector<std::pair<std::string, std::string>> sessions;
};

// SetUp swaps the global shell, analytics recorder and URL opener for test doubles and keeps the
// previous shell and recorder; TearDown puts them back and resets the settings, the analytics
// choice, stg and the input, so no test sees another's state.
class EulaStep : public testing::Test
{
protected:
    void SetUp() override
    {
        m_before_shell = wizard_set_shell(&m_shell);
        m_before_recorder = g_analytics;
        g_analytics = &m_recorder;
        // URLs are collected instead of opened, so the Learn More test can compare the exact
        // address.
        WIN_set_url_opener([this](const std::string& url) { m_urls.push_back(url); });
        UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
        // Each test starts with UTL_ANALYTICS_NO_CHOICE, which the usage-box test checks before
        // its first click.
        UTL_clear_analytics_choice();
        stg = stg_class();
        clear_input();
        // Steps go before, licence, after; m_steps holds [0] before and [1] after, so m_steps[1]
        // is where Next leads and m_steps[0] is where Back leads.
        m_steps = add_test_steps(m_wizard, {"before"}, &m_log);
        m_eula = new see_eula(&m_wizard);
        m_wizard.steps.push_back(m_eula);
        m_steps.push_back(add_test_steps(m_wizard, {"after"}, &m_log)[0]);
        g_wizard = m_eula;
    }
    void TearDown() override
    {
        g_wizard = nullptr;
        g_analytics = m_before_recorder;
        wizard_set_shell(m_before_shell);
        WIN_set_url_opener(nullptr);
        UTL_settings_reset();
        UTL_clear_analytics_choice();
        stg = stg_class();
        clear_input();
    }

    // The mouse is parked at -1000,-1000 so no hover or click lands on a control, and Return is
    // cleared.
    static void clear_input()
    {
        mnw = mnw_class();
        mnw.mouse_x = mnw.mouse_y = -1000;
        return_hit = 0;
    }

    // One frame; with `click` a whole click (press and release) at the point, with `enter` Return.
    void frame(const float* click = nullptr, bool enter = false)
    {
        // Input is cleared first so a click from the previous frame is never seen twice.
        clear_input();
        if (click != nullptr)
        {
            mnw.mouse_x = click[0];
            mnw.mouse_y = click[1];
            // Press and release are both set in one frame, so a single APP_update sees a whole
            // click at the press point.
            mnw.clicked[0] = mnw.released[0] = 1;
            mnw.press_x[0] = click[0];
            mnw.press_y[0] = click[1];
        }
        return_hit = enter ? 1 : 0;
        APP_update();
        return_hit = 0;
    }

    // Screen points of the agreement box, the usage-data box and the Learn More link, as clicked
    // by the tests.
    const float m_agree[2] = {250, 329};
    const float m_usage[2] = {250, 189};
    const float m_learn_more[2] = {710, 185};

    wizard_scripted_shell m_shell;
    wizard_shell_class* m_before_shell = nullptr;
    counting_recorder m_recorder;
    ins_analytics_recorder* m_before_recorder = nullptr;
    wizard_collection m_wizard{nullptr};
    std::vector<std::string> m_log;
    std::vector<test_step*> m_steps; // before, after
    see_eula* m_eula = nullptr;
    std::vector<std::string> m_urls;
};

TEST_F(EulaStep, NextFollowsTheAgreementBoxFromTheNextFrameOn)
{
    frame(nullptr, true);
    EXPECT_EQ(g_wizard, m_eula) << "Next is disabled on the first frame";
    // The tick and Return come in the same frame: agreed becomes 1, but Next still has the state
    // it had at the start of this frame, so the step stays.
    frame(m_agree, true);
    EXPECT_EQ(m_eula->agreed, 1);
    EXPECT_EQ(g_wizard, m_eula) << "the tick enables Next only from the following frame";
    frame(m_agree);
    EXPECT_EQ(m_eula->agreed, 0);
    frame(nullptr, true);
    EXPECT_EQ(g_wizard, m_eula) << "unticking disables Next again";
    // Ticked again; the Return in the next frame is the first one that sees Next enabled, so the
    // wizard moves to the after step.
    frame(m_agree);
    frame(nullptr, true);
    EXPECT_EQ(g_wizard, m_steps[1]);

    // Back to the step later: the box is still ticked.
    g_wizard = m_eula;
    frame(nullptr, true);
    EXPECT_EQ(g_wizard, m_steps[1]);
}

TEST_F(EulaStep, TheUsageBoxStartsTheSessionWhenTickedAndKeepsTheChoice)
{
    // Cleared before construction so the next check proves that the constructor itself sets it to
    // 1.
    stg[STG_SEND_ANALYTICS] = 0;
    // Built only to see what construction does; the wizard keeps running m_eula.
    see_eula again(&m_wizard);
    EXPECT_EQ(stg[STG_SEND_ANALYTICS], 1) << "building the step switches usage data on";
    EXPECT_EQ(again.agreed, 0);

    frame();
    EXPECT_TRUE(m_recorder.sessions.empty());
    EXPECT_EQ(UTL_analytics_choice(), UTL_ANALYTICS_NO_CHOICE) << "no choice until the user clicks";

    // The box starts ticked, so the first click unticks it: setting 0, choice 0 recorded, no
    // session.
    frame(m_usage);
    EXPECT_EQ(stg[STG_SEND_ANALYTICS], 0);
    EXPECT_TRUE(m_recorder.sessions.empty()) << "unticking sends nothing";
    EXPECT_EQ(UTL_analytics_choice(), 0);

    // The second click ticks it: the setting returns to 1, exactly one session starts with the
    // installer's name and version, and choice 1 is recorded.
    frame(m_usage);
    EXPECT_EQ(stg[STG_SEND_ANALYTICS], 1);
    ASSERT_EQ(m_recorder.sessions.size(), 1u);
    EXPECT_EQ(m_recorder.sessions[0].first, "Nimbrel");
    EXPECT_EQ(m_recorder.sessions[0].second, "Nimbrel Demo Installer 3.34r1");
    EXPECT_EQ(UTL_analytics_choice(), 1);

    frame();
    EXPECT_EQ(m_recorder.sessions.size(), 1u) << "once, in the frame of the tick";
}

TEST_F(EulaStep, LearnMoreOpensTheAnalyticsPageOnTheLookupHost)
{
    frame();
    EXPECT_TRUE(m_urls.empty());
    // The click opens one URL built from the lookup host and leaves the wizard on the licence
    // step.
    frame(m_learn_more);
    EXPECT_EQ(m_urls,
              std::vector<std::string>{"http://127.0.0.1:18080/_lookup_10_/installer_about_analytics.html"});
    EXPECT_EQ(g_wizard, m_eula);
}

TEST_F(EulaStep, BackFollowsTheWizardAndTheScreenShowsTheLicence)
{
    std::vector<draw_record> drawn;
    // Recording only around one frame keeps `drawn` to that frame's draws.
    OGL_set_draw_recorder([&drawn](const draw_record& r) { drawn.push_back(r); });
    frame();
    OGL_set_draw_recorder(nullptr);
    bool title = false, text = false;
    for (const draw_record& r : drawn)
    {
        title |= r.kind == DRAW_STRING && r.text == "End User License Agreement";
        // The licence body is expected as one string at 230,440.
        text |= r.kind == DRAW_STRING && r.x == 230 && r.y == 440 && r.text == eula_text();
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(text);
    // Ensures the text match above did not pass on an empty licence.
    EXPECT_FALSE(eula_text().empty());

    wizard_screen screen;
    // go returns the step itself, so it stays current, and it fills screen.back with the step
    // before it.
    EXPECT_EQ(m_eula->go(screen), m_eula);
    EXPECT_EQ(screen.back, m_steps[0]);
}

} // namespace
