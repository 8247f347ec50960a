// Every stored-settings key of the app, with its default and its owner. String keys read as ""
// when absent; writing an empty string deletes the key.
#pragma once

#include <string>

namespace Hotfix::Data {

struct StoredKeys {
    // Consent to the privacy terms ("true" once agreed; deleted at logout). Owner: DataManager
    // and the start screen, which read the same key.
    static constexpr const char* Prefix = "PeLumo_";
    static std::string PrivateStatus() { return std::string(Prefix) + "PrivateStatus"; }
    // The device's copy of one class record (JSON). Owner: DataManager.
    static std::string ClassInfo(int classID) { return std::to_string(classID) + "_info"; }
    // Account-gateway token (kept in the secret store). Owner: the API client.
    static std::string GatewayToken(const std::string& packageId) { return packageId + "_token"; }
    // Logic-server token (kept in the secret store). Owner: the API client.
    static constexpr const char* LogicToken = "logic_Token";
    // The gateway's numeric user id in decimal, and the mobile number. Owner: the API client.
    static constexpr const char* UserID = "Tolvix_UserID";
    static constexpr const char* Phone = "Tolvix_Phone";
    // Volumes (floats). Owner: the audio service.
    static constexpr const char* MainVolume = "Pelumo_Main_Volume";
    static constexpr const char* MusicVolume = "Pelumo_Music_Volume";
    static constexpr const char* SoundVolume = "Pelumo_Sound_Volume";
    static constexpr const char* RecordVolume = "Pelumo_Record_Volume";
    static constexpr float DefaultMainVolume = 1.0f;
    static constexpr float DefaultMusicVolume = 1.0f;
    static constexpr float DefaultSoundVolume = 1.0f;
    static constexpr float DefaultRecordVolume = 0.5f;
};

}  // namespace Hotfix::Data
