/*
 * Looks up the relative path of an analyser test file in a fixed table with one row per test and
 * one column per analyser.
 */
#include "core/documents.h"

namespace velmor8::core {
namespace {

struct TestFiles {
    std::string_view ap2322;
    std::string_view ap2722;
};

// Rows keep the order of kApTestNames, because the test number is the row index.
constexpr std::array<TestFiles, 7> kTestFiles{{
    {"at2_files/Velmor_DNR.at2", "at27_files/Velmor_DNR.at27"},
    {"at2_files/Velmor_FREQ_RESP.at2", "at27_files/Velmor_FREQ_RESP.at27"},
    {"at2_files/Velmor_IMD.at2", "at27_files/Velmor_IMD.at27"},
    {"at2_files/Velmor_IMPULSE_RESP.at2", "at27_files/Velmor_IMPULSE_RESP.at27"},
    {"at2_files/Velmor_LINEARITY.at2", "at27_files/Velmor_LINEARITY.at27"},
    {"at2_files/Velmor_OSF_FILTER.at2", "at27_files/Velmor_OSF_FILTER.at27"},
    {"at2_files/Velmor_THD.at2", "at27_files/Velmor_THD.at27"},
}};

}  // namespace

std::string_view ApTestFile(int test, Analyser analyser) {
    // A number outside 0 to 6 throws std::out_of_range; a negative one becomes a huge index in the
    // cast.
    const TestFiles& files = kTestFiles.at(static_cast<std::size_t>(test));
    return analyser == Analyser::Ap2322 ? files.ap2322 : files.ap2722;
}

}  // namespace velmor8::core
