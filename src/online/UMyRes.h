#pragma once

#include <QString>
#include <memory>
#include <optional>

// The companion library VOze.dll (an ELF shared object here, keeping its name) lies in the
// program folder. Every use loads it by its full path, looks one export up, calls it, copies
// what it returns and releases it again, so no handle survives a use and the file can be
// replaced while the program runs. A library that cannot be loaded, or lacks the export, counts
// as absent for that use.

namespace yx::online {

inline constexpr const char* kLibraryFileName = "VOze.dll";
// Every export the program calls; a downloaded library must have all of them.
inline constexpr const char* kLibraryExports[] = {"GetGameList", "GetVersion", "DealDfWebAddrInfo"};

// One loaded library for one use; released when destroyed.
class CompanionLibrary {
public:
    static std::unique_ptr<CompanionLibrary> Load(const QString& path, QString* error = nullptr);
    ~CompanionLibrary();
    CompanionLibrary(const CompanionLibrary&) = delete;
    CompanionLibrary& operator=(const CompanionLibrary&) = delete;

    // The export's address, or null.
    void* Export(const char* name) const;

private:
    explicit CompanionLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// Where the library is read from (the writable folder's copy first).
QString CompanionLibraryPath();
// Where a downloaded library goes.
QString CompanionLibraryWritePath();
bool CompanionLibraryExists();

// Calls the text export `name` (no arguments, returns a zero-terminated string in the locale's
// 8-bit encoding) and copies the text. Empty optional when the library file is absent, cannot
// be loaded, or lacks the export; a null string returned by the export reads as "".
std::optional<QString> ReadLibraryText(const char* name);

// The library's version text: what GetVersion returns, "1" when the library cannot be loaded or
// the export is missing.
QString ReadLibraryVersionText();

// Content check for a downloaded library: accepts only a shared object that this process can
// load and that has every export in kLibraryExports. Returns the reason to reject, or an empty
// text.
QString CheckLibraryFile(const QString& path);

} // namespace yx::online

// The library's start-up hook (DealDfWebAddrInfo), called once before the main window exists.
// Skipped silently when the library is absent or unusable.
void RunResourceStartup();
