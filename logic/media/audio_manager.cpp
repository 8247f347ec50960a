#include "logic/media/audio_manager.h"

namespace Hotfix::Manager {

void AudioManager::Start() {
    ManagerBase::Start();
}

void AudioManager::Update() {
    ManagerBase::Update();
}

}  // namespace Hotfix::Manager
