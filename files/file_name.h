// file_name.h: the file-name rule every file of the toolkit is named by.
#ifndef SURFKIT_FILES_FILE_NAME_H
#define SURFKIT_FILES_FILE_NAME_H


namespace surfkit {

// The work buffer of a name, its terminating NUL included.
constexpr int file_name_capacity = 80;

// The name of a file: the base name cut at its first '.' (wherever it stands,
// also in a directory part; kept whole without one), then the extension with
// its dot (".DAT", ".IMG", ".CFG"). The caller's string is not changed.
// Returns 1 with the name in out; 0 when the name does not fit the work buffer
// (more than 79 characters, or the cut base and the extension together more
// than 79), or name or extension is null: such names are refused, never cut.
// A refusal is recorded as derive_file_name's failure (view/failure.h).
int derive_file_name(const char* name, const char* extension, char (&out)[file_name_capacity]);

// Records why derive_file_name refused name as routine's failure, for the file
// routines that name their files by it: "ROUTINE: no file name given" or
// "ROUTINE: cannot use the name NAME: File name too long".
void set_file_name_failure(const char* routine, const char* name);
// The prologue of those routines: derive_file_name, with a refusal recorded as
// routine's failure. 1 with the name in out, else 0.
int name_file(const char* routine, const char* name, const char* extension, char (&out)[file_name_capacity]);

}  // namespace surfkit

#endif
