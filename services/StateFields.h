#pragma once
// Retained state as a field list: a block or element names its state keys once, in one function
// that both saves and restores them.
//
//   void TBTDFFF::StateFields(TStateFields& s) {
//     s.Bool("Q", QState, false);            // key, variable, value when the key is missing
//     s.Bool("Qinternal", MasterState, false);
//     if (s.Loading()) DriveQ(QState != 0);  // what restoring does beyond the values
//   }
//
// The block base class opens the block's section (TIOBauteil::StateSection) and calls it from
// SaveState and LoadState.
#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;

class TStateFields {
public:
  TStateFields(TIniFile& ini, std::string section, bool loading, int mode = 0)
      : ini_(ini), section_(std::move(section)), loading_(loading), mode_(mode) {}

  bool Loading() const { return loading_; }
  bool Saving() const { return !loading_; }
  // The restore mode the caller passed to LoadState.
  int Mode() const { return mode_; }
  const std::string& Section() const { return section_; }
  TIniFile& Ini() { return ini_; }

  void Bool(std::string_view key, uint8_t& v, bool def);
  void Bool(std::string_view key, bool& v, bool def);
  void Integer(std::string_view key, int32_t& v, int32_t def);
  void Float(std::string_view key, double& v, double def);
  void String(std::string_view key, std::string& v, std::string_view def);

private:
  TIniFile& ini_;
  std::string section_;
  bool loading_;
  int mode_;
};
