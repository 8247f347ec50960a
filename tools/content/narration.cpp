/*
 * Turns text into speech by running an external speech program, as one WAV or clause by clause
 * with timings. On the timed path speak_timed leads: split_clauses cuts the text, speak makes a
 * WAV for a clause, read_pcm takes out its samples, voiced_span finds where sound is heard, and
 * write_wav wraps the joined samples. The number of samples joined so far is the clock that the
 * segment times come from, so all clauses must share one sample rate. Functions that take an error
 * pointer write through it without a check, so callers must pass a real string.
 */
#include "tools/content/narration.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/content/run_quietly.h"

namespace fs = std::filesystem;

namespace Tool {

// Stops at the first problem, so the error holds one message. Keys the document leaves out keep
// the defaults of NarrationRequest.
std::optional<NarrationRequest> parse_narration(const nlohmann::json& doc, std::string* error) {
    NarrationRequest r;
    if (!doc.is_object() || !doc.contains("text") || !doc["text"].is_string() ||
        doc["text"].get<std::string>().empty()) {
        *error = "narration needs a non-empty \"text\"";
        return std::nullopt;
    }
    r.text = doc["text"];
    if (doc.contains("voice")) {
        if (!doc["voice"].is_string()) {
            *error = "\"voice\" must be an espeak-ng voice name";
            return std::nullopt;
        }
        r.voice = doc["voice"];
    }
    if (doc.contains("speed")) {
        // The type test comes first because get<int>() throws on a string. The bounds themselves
        // pass: 80 and 450 are accepted, while 79, 451 and 150.0 are refused.
        if (!doc["speed"].is_number_integer() || doc["speed"].get<int>() < 80 ||
            doc["speed"].get<int>() > 450) {
            *error = "\"speed\" must be a whole number of words a minute, 80 to 450";
            return std::nullopt;
        }
        r.speed = doc["speed"];
    }
    for (char c : r.voice) {
        // The cast matters: isalnum is undefined for negative values, which bytes beyond ASCII
        // become where char is signed.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '+')) {
            *error = "\"voice\" must be an espeak-ng voice name";
            return std::nullopt;
        }
    }
    return r;
}

std::optional<std::vector<std::uint8_t>> speak(const NarrationRequest& request,
                                               const std::string& program, std::string* error) {
    // The process id keeps runs side by side apart, and the counter keeps calls within one process
    // apart. It is atomic, so calls from several threads also get different file names.
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path() / ("pelumo-say-" + std::to_string(::getpid()) +
                                                       "-" + std::to_string(counter++));
    const fs::path text_file = base.string() + ".txt";
    const fs::path wav_file = base.string() + ".wav";
    {
        // The inner block closes the stream, so the whole text is on disk before the program
        // starts reading it.
        std::ofstream out(text_file, std::ios::binary);
        out << request.text;
    }
    const int status =
        run_quietly({program, "-v", request.voice, "-s", std::to_string(request.speed), "-w",
                     wav_file.string(), "-f", text_file.string()});
    std::optional<std::vector<std::uint8_t>> result;
    // Read before the status is looked at: a WAV that was never written just gives an empty
    // vector, and the tests below choose the message.
    std::ifstream in(wav_file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // 127 or a negative status counts as a program that did not start; another non-zero status is
    // its own failure. The last test catches a clean exit without sound: 44 bytes is the size of a
    // plain WAV header, as in write_wav.
    if (status == 127 || status < 0) {
        *error = "cannot run " + program + " (install espeak-ng)";
    } else if (status != 0) {
        *error = program + " failed (exit " + std::to_string(status) + "; voice \"" +
                 request.voice + "\")";
    } else if (bytes.size() <= 44) {
        *error = program + " spoke nothing";
    } else {
        result = std::move(bytes);
    }
    // Reached on failure too, so the temporary files do not pile up. With an error code, remove
    // does not throw when the WAV is missing.
    std::error_code ec;
    fs::remove(text_file, ec);
    fs::remove(wav_file, ec);
    return result;
}

namespace {

// Compares a whole UTF-8 character, since the full-width marks take three bytes and no single byte
// would identify them.
bool is_clause_end(const std::string& ch) {
    static const char* const kEnds[] = {"，", "。", "！", "？", "；", "：", "、",
                                        ",",  ".",  "!",  "?",  ";",  ":"};
    for (const char* e : kEnds)
        if (ch == e)
            return true;
    return false;
}

// Marks that are read as nothing (besides the clause ends).
bool is_silent_mark(const std::string& ch) {
    static const char* const kMarks[] = {"…",  "—",  "“",  "”",  "‘",  "’", "《",
                                         "》", "（", "）", "「", "」", "·", "　"};
    for (const char* m : kMarks)
        if (ch == m)
            return true;
    return is_clause_end(ch);
}

bool is_spoken(const std::string& clause) {
    // Something besides punctuation and spaces: a letter, a digit or any character beyond ASCII
    // that is not a clause end.
    for (std::size_t i = 0; i < clause.size();) {
        const unsigned char c = static_cast<unsigned char>(clause[i]);
        // The first byte tells how long the UTF-8 character is. For example "，" begins with 0xEF,
        // which is below 0xF0, so three bytes are taken. At a cut-off end substr returns what is
        // left. split_clauses steps the same way.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::string ch = clause.substr(i, len);
        if (len == 1 ? std::isalnum(c) != 0 : !is_silent_mark(ch))
            return true;
        i += len;
    }
    return false;
}

struct Pcm {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Little-endian. The caller must make sure that four bytes exist at this position. The top byte is
// widened before the shift so that it cannot run into the sign bit of an int.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The 16-bit PCM of a RIFF WAVE file, or nullopt.
std::optional<Pcm> read_pcm(const std::vector<std::uint8_t>& wav) {
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Pcm pcm;
    bool have_fmt = false;
    // Walks the chunks: four bytes of name, four of size, then the body. The condition guarantees
    // that a whole chunk header can be read.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::uint32_t size = u32(wav, at + 4);
        const std::size_t body = at + 8;
        // espeak-ng writing to a pipe leaves the data size open: take what is there.
        const std::size_t end = std::min<std::size_t>(wav.size(), body + size);
        // The 16 bytes asked for here cover the furthest field read below, the bit depth at body +
        // 14 and 15.
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0 && end - body >= 16) {
            if (u16(wav, body) != 1)
                return std::nullopt;
            pcm.channels = u16(wav, body + 2);
            pcm.rate = u32(wav, body + 4);
            pcm.bits = u16(wav, body + 14);
            have_fmt = true;
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            // Samples can only be read once the format is known, so a data chunk ahead of the
            // format is refused, as is anything but 16-bit mono.
            if (!have_fmt || pcm.bits != 16 || pcm.channels != 1)
                return std::nullopt;
            // Stops before a lone last byte, which would be half a sample.
            for (std::size_t i = body; i + 1 < end; i += 2)
                pcm.samples.push_back(static_cast<std::int16_t>(u16(wav, i)));
            return pcm;
        }
        // RIFF pads chunks to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes a 44-byte mono 16-bit header and then the samples. The first size field counts what
// follows it: three samples are 6 bytes of data, so it holds 42 and the result is 50 bytes long.
std::vector<std::uint8_t> write_wav(std::uint32_t rate, const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> b;
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, rate);
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data);
    for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
    return b;
}

// Where the voice is heard in a clause: the first and one past the last sample above a quiet
// level.
std::pair<std::size_t, std::size_t> voiced_span(const std::vector<std::int16_t>& s) {
    // Only the ends are trimmed: {0, 700, 100, -800, 5} gives {1, 4}, with the quiet 100 kept
    // inside. If nothing reaches the level, both values are s.size(), an empty span at the end.
    constexpr int kQuiet = 600;
    std::size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(s[first]) < kQuiet) ++first;
    while (last > first && std::abs(s[last - 1]) < kQuiet) --last;
    return {first, last};
}

std::string srt_time(double seconds) {
    // Rounds once, before splitting into fields, so a carry reaches them all: 59.9996 s becomes
    // 60000 ms and prints as 00:01:00,000.
    const long ms = std::lround(seconds * 1000.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buf;
}

}  // namespace

std::vector<std::string> split_clauses(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    // Clears the buffer even when the clause is dropped, so stray marks do not lead the next one.
    // "Hi... ok" gives "Hi." and " ok"; the two further dots are dropped.
    auto flush = [&] {
        if (is_spoken(current))
            out.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::string ch = text.substr(i, len);
        i += len;
        if (ch == "\n" || ch == "\r") {
            flush();
            continue;
        }
        current += ch;
        if (is_clause_end(ch))
            flush();
    }
    // Text after the last mark has nothing to end it, so it is flushed here.
    flush();
    return out;
}

std::optional<TimedNarration> speak_timed(const NarrationRequest& request,
                                          const std::string& program, std::string* error) {
    TimedNarration result;
    std::vector<std::int16_t> joined;
    std::uint32_t rate = 0;
    for (const std::string& clause : split_clauses(request.text)) {
        NarrationRequest part = request;
        part.text = clause;
        auto wav = speak(part, program, error);
        if (!wav)
            return std::nullopt;
        auto pcm = read_pcm(*wav);
        // The first clause sets the rate and later ones must match it, or joined samples would
        // play at the wrong speed. Refusing a rate of 0 also protects the divisions below.
        if (!pcm || (rate != 0 && pcm->rate != rate) || pcm->rate == 0) {
            *error = program + " wrote a WAV this tool cannot join (16-bit mono PCM expected)";
            return std::nullopt;
        }
        rate = pcm->rate;
        const auto [first, last] = voiced_span(pcm->samples);
        // Samples before this clause. At a rate of 22050, an offset of 44100 and a first voiced
        // sample of 2205 give a start of 2.1 seconds.
        const double offset = static_cast<double>(joined.size());
        result.segments.push_back(NarrationSegment{clause, (offset + first) / rate,
                                                   (offset + std::max(first, last)) / rate});
        // The whole clause is joined, with its silent ends, so the pauses stay and the next offset
        // agrees with the audio.
        joined.insert(joined.end(), pcm->samples.begin(), pcm->samples.end());
    }
    if (result.segments.empty()) {
        *error = "nothing to say in the text";
        return std::nullopt;
    }
    result.wav = write_wav(rate, joined);
    return result;
}

std::string subrip_of(const std::vector<NarrationSegment>& segments) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        out += std::to_string(i + 1) + "\n" + srt_time(segments[i].start) + " --> " +
               srt_time(segments[i].end) + "\n" + segments[i].text + "\n\n";
    }
    return out;
}

}  // namespace Tool
