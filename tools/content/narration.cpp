#include "tools/content/narration.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace Tool {
namespace {

// Runs `args` (args[0] looked up on PATH) with standard output and error discarded; the exit
// status, or -1 when it could not run.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            ::dup2(::fileno(null), 1);
            ::dup2(::fileno(null), 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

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
        if (!doc["speed"].is_number_integer() || doc["speed"].get<int>() < 80 ||
            doc["speed"].get<int>() > 450) {
            *error = "\"speed\" must be a whole number of words a minute, 80 to 450";
            return std::nullopt;
        }
        r.speed = doc["speed"];
    }
    for (char c : r.voice) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '+')) {
            *error = "\"voice\" must be an espeak-ng voice name";
            return std::nullopt;
        }
    }
    return r;
}

std::optional<std::vector<std::uint8_t>> speak(const NarrationRequest& request,
                                               const std::string& program, std::string* error) {
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path() / ("pelumo-say-" + std::to_string(::getpid()) +
                                                       "-" + std::to_string(counter++));
    const fs::path text_file = base.string() + ".txt";
    const fs::path wav_file = base.string() + ".wav";
    {
        std::ofstream out(text_file, std::ios::binary);
        out << request.text;
    }
    const int status = run({program, "-v", request.voice, "-s", std::to_string(request.speed), "-w",
                            wav_file.string(), "-f", text_file.string()});
    std::optional<std::vector<std::uint8_t>> result;
    std::ifstream in(wav_file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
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
    std::error_code ec;
    fs::remove(text_file, ec);
    fs::remove(wav_file, ec);
    return result;
}

}  // namespace Tool
