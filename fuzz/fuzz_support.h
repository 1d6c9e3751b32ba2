// What every target needs: a check that stops the run with its reason, and a directory of the
// process's own for the files that a target hands to the program.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

namespace velmor8::fuzz {

// A broken promise of the code under test: libFuzzer keeps the input that caused it.
inline void Expect(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

// Made at first use under the temporary folder and removed when the process ends normally,
// so parallel runs never share a file.
inline const std::filesystem::path& PrivateDirectory() {
    struct Directory {
        Directory() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "velmor8-fuzz-XXXXXX").string();
            Expect(::mkdtemp(pattern.data()) != nullptr, "a private directory can be made");
            path = pattern;
        }
        ~Directory() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Directory directory;
    return directory.path;
}

// The input as the whole content of a file in the private directory; returns its path.
inline std::filesystem::path WriteInputFile(const std::string& name,
                                            std::span<const std::uint8_t> bytes) {
    const std::filesystem::path path = PrivateDirectory() / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    Expect(file.good(), "the input can be written to a file");
    return path;
}

}  // namespace velmor8::fuzz
