// The settings file as the program reads it at start-up, and as the command-line tool reads a
// file it is given, whatever it holds.
#include "fuzz/fuzz_support.h"
#include "persist/config_file.h"

using namespace velmor8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& directory = fuzz::PrivateDirectory();
    fuzz::WriteInputFile(persist::kConfigFileName, {data, size});

    const std::optional<persist::ConfigRecord> record = persist::LoadConfiguration(directory);
    // The tool's reader takes only a file the program could have written, and reads it as
    // the window does.
    const persist::SettingsFile named =
        persist::ReadSettingsFile(directory / persist::kConfigFileName);
    if (named.verdict == persist::SettingsFile::Verdict::Read) {
        fuzz::Expect(size == persist::kConfigRecordSize, "a settings file is 36 bytes");
        fuzz::Expect(record == named.record, "both readers read a settings file alike");
    } else {
        fuzz::Expect(!named.reason.empty(), "a refused file is refused with its reason");
    }
    fuzz::Expect(record.has_value() == (size >= persist::kConfigRecordSize),
                 "a record comes from every file of 36 bytes or more, and only from those");
    if (!record)
        return 0;
    for (const int trim : record->TrimPosition)
        fuzz::Expect(trim >= 0 && trim <= 256, "a trim read back lies on the slider");

    // What was read is what the program saves at shutdown: it must come back unchanged.
    fuzz::Expect(persist::SaveConfiguration(directory, *record), "the record can be saved");
    fuzz::Expect(persist::LoadConfiguration(directory) == record,
                 "a saved record reads back as it was");
    return 0;
}
