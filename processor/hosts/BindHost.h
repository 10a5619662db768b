/*
 * Lets the binding model reach the processor's arrangements and Create sections through an
 * interface of its own. The getters pass data to the model, while requestBindZone works the other
 * way and changes both the zone parameter and the model.
 */
#pragma once

#include "state/bind/Model.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** The arrangements of the key-binding zones. */
class BindHost : public Bind::Model::Host
{
public:
    explicit BindHost (PluginAudioProcessor& owner) : processor (owner) {}

    Bind::Model::ArrangementPtr getMainArrangement() const override;
    Bind::Model::ArrangementPtr getChordSetZoneArrangement() const override;
    Bind::Model::ArrangementPtr getScaleSetArrangement() const override;
    Bind::Model::ArrangementPtr getSuggestArrangement() const override;
    std::shared_ptr<State::CreateArrangementManager> getCreateSections() const override;
    void requestBindZone (int zone) override;

private:
    // Not owned; the processor must outlive this host.
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
