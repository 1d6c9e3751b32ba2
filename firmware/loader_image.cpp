/*
 * Gives the included record table internal linkage and exposes it through LoaderImage.
 */
#include "firmware/loader_image.h"

namespace velmor8::firmware {
namespace {

#include "firmware/loader_records.inc"

}  // namespace

std::span<const LoaderRecord> LoaderImage() {
    return kLoaderRecords;
}

}  // namespace velmor8::firmware
