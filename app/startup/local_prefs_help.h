// `LocalPrefsHelp`: the start screen's small helper over the stored settings, used before any
// manager exists: the consent flag "PeLumo_PrivateStatus" and plain string values by key.
#pragma once

#include <string>

class LocalPrefsHelp {
public:
    static inline const std::string Prefix = "PeLumo_";

    // The stored consent: "true" under Prefix + "PrivateStatus".
    static bool IsPrivateConfirm();
    // Stores "true", or deletes the key for false.
    static void SetPrivateConfirm(bool res);
    // The stored string, or "" when there is none.
    static std::string GetLocalPrefs(const std::string& key);
    // An empty value deletes the key; otherwise it is stored. Either way the stored settings are
    // written to disk at once.
    static void SetLocalPrefs(const std::string& key, const std::string& value);
};
