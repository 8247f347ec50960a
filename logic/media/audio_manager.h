// `AudioManager`: the audio service: volumes from the stored settings at Start, timed voice
// callbacks each frame. Its own work is added with its subsystem; for now it has the manager's base
// behaviour.
#pragma once

#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class AudioManager : public ManagerBase<AudioManager> {
public:
    AudioManager() = default;
    void Start() override;
    void Update() override;
};

}  // namespace Hotfix::Manager
