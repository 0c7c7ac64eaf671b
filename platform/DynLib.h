#pragma once
// Loading a shared library by file name at run time and fetching its entry points: the stand-in
// for the Windows loader that device drivers use for their vendors' libraries.
//
// Vendor libraries are named by their Windows file names ("K8055D.dll"). `Candidates` turns
// such a name into the Linux files tried in order: first what the user's library map names
// (an INI file with one section [Libraries] and lines such as K8055D.dll=/opt/k8055/libk8055.so),
// then the built-in table, then "lib" + the lower-case base name + ".so". The first file that
// loads wins.
#include <string>
#include <string_view>
#include <vector>

namespace dynlib {

// An open library; nil when none.
using Handle = void*;

// dlopen of one file (a bare name goes through the linker's search path). Nil on failure, with
// the loader's reason in `error` when given.
Handle Open(const std::string& file, std::string* error = nullptr);
// The entry point of that exported name; nil when the library does not export it.
void* Symbol(Handle library, const char* name);
void Close(Handle library);

// The Linux files tried for a Windows library name, in order. `folder` (native, empty for the
// search path) is put before every candidate that is not an absolute path.
std::vector<std::string> Candidates(std::string_view windowsName, const std::string& folder = {});
// Opens the first candidate that loads; nil when none does. `tried` gets every file tried.
Handle OpenMapped(std::string_view windowsName, const std::string& folder = {},
                  std::vector<std::string>* tried = nullptr);

// The library map in use: by default "Settings\Libraries.ini" beside the program (or in the
// user's config folder). Tests and the command line may point elsewhere; empty restores the
// default.
void SetLibraryMapFile(std::string nativePath);
std::string LibraryMapFile();

}  // namespace dynlib
