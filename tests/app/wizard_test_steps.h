#pragma once

#include "app/Installer-f/ins_wizard.h"

#include <functional>
#include <string>
#include <vector>

// A step whose answers a test sets, and which records each call the driver makes into a shared log as
// "<name>.<operation>".
class test_step : public wizard_func
{
public:
    test_step(wizard_collection* wizard, const std::string& name, std::vector<std::string>* log)
        : wizard_func(wizard, name), m_name(name), m_log(log)
    {
    }

    wizard_func* go(wizard_screen& screen) override
    {
        note("go");
        if (fill)
            fill(screen);
        return go_result != nullptr ? go_result : this;
    }
    wizard_func* open() override
    {
        note("open");
        return open_result != nullptr ? open_result : this;
    }
    void close() override { note("close"); }
    int check_can_close() override
    {
        note("check");
        return can_close;
    }
    int skip_back() override { return skip; }

    std::function<void(wizard_screen&)> fill; // fills the screen record in go
    wizard_func* go_result = nullptr;         // null: go returns the step itself
    wizard_func* open_result = nullptr;       // null: open accepts
    int can_close = 1;
    int skip = 0;

private:
    void note(const char* operation) { m_log->push_back(m_name + "." + operation); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

// A wizard of test steps named by `names`, in order, appended to the wizard's list.
inline std::vector<test_step*> add_test_steps(wizard_collection& wizard,
                                              const std::vector<std::string>& names,
                                              std::vector<std::string>* log)
{
    std::vector<test_step*> made;
    for (const std::string& name : names)
    {
        made.push_back(new test_step(&wizard, name, log));
        wizard.steps.push_back(made.back());
    }
    return made;
}
