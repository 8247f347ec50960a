/*
 * Keeps the privacy consent as a text value in the platform's stored settings. Reading and writing
 * both go through settings(), so a run without a platform logs an error, reads as not confirmed
 * and stores nothing.
 */
#include "app/startup/local_prefs_help.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"

namespace {

pelumo::StoredSettings* settings() {
    auto* platform = pelumo::Services::get().platform;
    if (!platform) {
        pelumo::Log::error("LocalPrefsHelp: there are no stored settings in this run");
        return nullptr;
    }
    return &platform->settings();
}

}  // namespace

bool LocalPrefsHelp::IsPrivateConfirm() {
    // Only the exact text "true" counts as consent.
    return GetLocalPrefs(Prefix + "PrivateStatus") == "true";
}

void LocalPrefsHelp::SetPrivateConfirm(bool res) {
    // False becomes an empty value, which SetLocalPrefs treats as removal of the key.
    SetLocalPrefs(Prefix + "PrivateStatus", res ? "true" : "");
}

std::string LocalPrefsHelp::GetLocalPrefs(const std::string& key) {
    auto* s = settings();
    return s ? s->get_string(key) : std::string();
}

void LocalPrefsHelp::SetLocalPrefs(const std::string& key, const std::string& value) {
    auto* s = settings();
    if (!s)
        return;
    if (value.empty())
        s->remove(key);
    else
        s->set_string(key, value);
    // A deletion is written at once too, so a withdrawn consent does not come back after a
    // restart.
    s->save();
}
