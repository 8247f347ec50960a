// Narration made from text at build time: a ".say.json" source ({"text": "...", "voice": "cmn",
// "speed": 150}) becomes a WAV spoken by espeak-ng (Mandarin by default). A narration that a
// ".srt.json" source names ({"narration": "ADDRESS"}) is spoken clause by clause and joined, and
// the subtitles get one block per clause, from where its voice starts to where it falls silent. The
// program runs with its arguments passed directly (no shell) and the text in a file, so no text can
// change what runs.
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

// The clauses a text is read in: each runs up to and including its punctuation (，。！？；：、
// and their ASCII forms); line breaks end a clause and are dropped; clauses with nothing to say
// (punctuation or spaces only) are left out.
std::vector<std::string> split_clauses(const std::string& text);

struct NarrationSegment {
    std::string text;
    double start = 0;  // seconds into the joined narration
    double end = 0;
};
struct TimedNarration {
    std::vector<std::uint8_t> wav;
    std::vector<NarrationSegment> segments;
};
// The narration spoken clause by clause into one WAV, with each clause's time in it.
std::optional<TimedNarration> speak_timed(const NarrationRequest& request,
                                          const std::string& program, std::string* error);
// SubRip text for the segments (blocks numbered from 1, CRLF-free).
std::string subrip_of(const std::vector<NarrationSegment>& segments);

}  // namespace Tool
