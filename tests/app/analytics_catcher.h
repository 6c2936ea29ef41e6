#pragma once

#include "app/Installer-f/analytics_recorder.h"

#include <string>
#include <vector>

// The installer's recorder with its queue replaced by a list: every hit it builds is kept in `hits`, in
// order, and nothing is sent. By default it builds hits whatever the usage-data setting says; with
// `follow_setting` it asks the setting like the real recorder.
class analytics_catcher : public ins_analytics_recorder
{
public:
    bool sending_allowed() const override
    {
        return follow_setting ? ins_analytics_recorder::sending_allowed() : true;
    }

    std::vector<std::string> hits;
    bool follow_setting = false;

protected:
    void queue_hit(const std::string& hit) override { hits.push_back(hit); }
};
