// STUB: to be written.
#include "render/patch_file.h"
namespace surfkit {
void encode_patch(const PatchRecord&, unsigned char (&)[patch_record_bytes]) {}
void decode_patch(const unsigned char (&)[patch_record_bytes], PatchRecord&) {}
Real patch_depth(Real, Real, Real, Real, Real, Real, Real, Real, Real, Real, Real, Real) { return 0; }
int write_patch(FileStream*, const PatchRecord&) { return 0; }
void read_patch(FileStream*, RecordIndex, PatchRecord&) {}
RecordIndex patch_count(const char*) { return 0; }
Real read_patch_key(FileStream*, RecordIndex) { return 0; }
void swap_patches(FileStream*, RecordIndex, RecordIndex) {}
void quicksort_patches(FileStream*, RecordIndex, RecordIndex) {}
void sort_patch_file(FileStream*, const char*) {}
}  // namespace surfkit
