#pragma once
// The tests' one temporary folder: a fresh folder under the system's temporary folder ($TMPDIR or
// /tmp), removed with everything in it afterwards, also when a test took permissions away.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qdtestXXXXXX").string();
    if (const char* made = ::mkdtemp(tmpl.data())) path_ = made;
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` in the folder (nothing is created).
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Native path of `relative` ("/"-separated), written with `content`, its folders created.
  std::string Touch(const std::string& relative, const std::string& content = "x") const {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string Mkdir(const std::string& relative) const {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p);
    return p.string();
  }

private:
  std::string path_;
};
