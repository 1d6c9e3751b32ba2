// The settings file as the program reads it at start-up, whatever it holds.
#include "fuzz/fuzz_support.h"
#include "persist/config_file.h"

using namespace velmor8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& directory = fuzz::PrivateDirectory();
    fuzz::WriteInputFile(persist::kConfigFileName, {data, size});

    const std::optional<persist::ConfigRecord> record = persist::LoadConfiguration(directory);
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
