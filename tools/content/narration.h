// Narration made from text at build time: a ".say.json" source ({"text": "...", "voice": "cmn",
// "speed": 150}) becomes a WAV spoken by espeak-ng (Mandarin by default). The program runs with
// its arguments passed directly (no shell) and the text in a file, so no text can change what
// runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tool {

struct NarrationRequest {
    std::string text;
    std::string voice = "cmn";
    int speed = 150;  // words a minute
};

// The request a ".say.json" document describes, or nullopt with `error` set.
std::optional<NarrationRequest> parse_narration(const nlohmann::json& doc, std::string* error);
// The WAV bytes, or nullopt with `error` set (program missing, voice unknown, nothing spoken).
std::optional<std::vector<std::uint8_t>> speak(const NarrationRequest& request,
                                               const std::string& program, std::string* error);

}  // namespace Tool
