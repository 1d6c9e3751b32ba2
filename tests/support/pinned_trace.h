// Transfer traces pinned in the suite: every transfer of a flow, in the order the board got
// them, held against a golden file in tests/golden/ so that a change to how the program
// reaches the board shows as the exact transfer that moved. The time of each transfer is
// left out, and so are the stream endpoint's transfers, which the sender thread makes beside
// the others in whatever order the machine's timing gives; where a flow's stream is fixed (a
// file played to its end) it is pinned as one last line of its length and hash.
//
// VELMOR8_UPDATE_GOLDEN=1 in the environment writes the golden files from the runs instead of
// comparing, for a change that means to send something else; review the diff it leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmor8::testing {

// The board's bulk stream endpoint.
inline constexpr const char* kPinnedStreamEndpoint = "0x02";
// Longer byte strings (firmware images, EEPROM pieces) are pinned by their length and hash.
inline constexpr std::size_t kPinnedBytesAsText = 64;

enum class StreamPin {
    LeftOut,  // a stream whose length depends on time (a tone)
    Summed,   // a stream of fixed content: one last line with its length and hash
};

inline std::string Fnv1a64(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

// The trace's JSON lines as the golden files hold them.
inline std::vector<std::string> PinnedLines(std::istream& jsonLines, StreamPin stream) {
    std::vector<std::string> pinned;
    std::size_t streamTransfers = 0;
    std::size_t streamBytes = 0;
    std::string streamHex;
    for (std::string line; std::getline(jsonLines, line);) {
        if (line.empty())
            continue;
        nlohmann::ordered_json entry = nlohmann::ordered_json::parse(line);
        entry.erase("time_us");
        const std::string bytes = entry.value("bytes", "");
        if (entry.value("endpoint", "") == kPinnedStreamEndpoint) {
            ++streamTransfers;
            streamBytes += entry.value("moved", std::size_t{0});
            streamHex += bytes;
            continue;
        }
        if (bytes.size() > 2 * kPinnedBytesAsText) {
            entry.erase("bytes");
            entry["bytes_length"] = bytes.size() / 2;
            entry["bytes_fnv1a64"] = Fnv1a64(bytes);
        }
        pinned.push_back(entry.dump());
    }
    if (stream == StreamPin::Summed) {
        nlohmann::ordered_json summary;
        summary["stream_transfers"] = streamTransfers;
        summary["stream_bytes_moved"] = streamBytes;
        summary["stream_fnv1a64"] = Fnv1a64(streamHex);
        pinned.push_back(summary.dump());
    }
    return pinned;
}

inline std::vector<std::string> PinnedLines(const std::filesystem::path& traceFile,
                                            StreamPin stream) {
    std::ifstream file(traceFile);
    EXPECT_TRUE(file.is_open()) << traceFile;
    return PinnedLines(file, stream);
}

// Holds the lines against tests/golden/<name>.jsonl, naming the first transfer that differs.
inline void ExpectPinned(const std::string& name, const std::vector<std::string>& lines) {
    const std::filesystem::path golden =
        std::filesystem::path(VELMOR8_GOLDEN_DIR) / (name + ".jsonl");
    if (std::getenv("VELMOR8_UPDATE_GOLDEN") != nullptr) {
        std::ofstream out(golden, std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
        ASSERT_TRUE(out.good()) << golden;
        return;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in.is_open()) << golden << " is missing: run with VELMOR8_UPDATE_GOLDEN=1";
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    for (std::size_t k = 0; k < std::min(lines.size(), expected.size()); ++k) {
        ASSERT_EQ(lines[k], expected[k]) << name << ": transfer " << k << " differs";
    }
    EXPECT_EQ(lines.size(), expected.size()) << name << ": another number of transfers";
}

}  // namespace velmor8::testing
