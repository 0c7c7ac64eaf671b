/*
 * Registers a test element class next to the real ones and builds a fresh 400 x 300 design around
 * it for each test. The globals fixture puts the shared program settings and run state back to
 * fixed values before and after a test, because both outlive it. The design fixture builds on
 * that: globals first, then the design, and the reverse on the way out. Tests get elements through
 * the design by class name, and the element's public counters and switches let them steer and
 * observe what the design calls.
 */
#pragma once
// A design with plain elements, for the tests of the surface, the selection frame and the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Schaltung.h"
#include "panel/framework/Design.h"
#include "panel/framework/ElementClasses.h"
#include "services/IniFile.h"
#include "services/Translate.h"

// An element with the size rules and settings an element class can have.
class TestElement : public TFP_Element {
public:
  std::string_view ClassName() const override { return "TTestElement"; }
  Extended Ratio = 0;
  bool HScalable = true, VScalable = true;
  int Presets = 0;
  // Settings: one key "Value" in the element's section.
  int Value = 0;
  int Edits = 0;
  int LoadCalls = 0;
  int EditResult = mrOk;

  Extended AspectRatio() const override { return Ratio; }
  bool GetBisteHSkalierbar() const override { return HScalable; }
  bool GetBisteVSkalierbar() const override { return VScalable; }
  void ApplyPreset() override { ++Presets; }
  int EditProperties() override {
    ++Edits;
    return EditResult;
  }
  void SaveSettings(TIniFile& ini, const std::string& prefix) override {
    ini.WriteInteger(SettingsSection(prefix), "Value", Value);
  }
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override {
    std::string s = SettingsSection(prefix);
    // Counted before the branch, so check-only calls show up here too.
    ++LoadCalls;
    // A check-only call reports whether the key exists and leaves Value alone; a real load
    // succeeds even without the key and then sets Value to 0.
    if (checkOnly) return ini.ValueExists(s, "Value");
    Value = ini.ReadInteger(s, "Value", 0);
    return true;
  }
};

inline void RegisterTestClasses() {
  RegisterDecorationClasses();
  RegisterDesignClass();
  static const TElementClass kTestRow{.Name = "TTestElement", .Create = &MakeElement<TestElement>};
  ElementClasses().Register(kTestRow);
}

// Globals the designer reads, reset around every test.
class DesignGlobalsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterTestClasses();
    Reset();
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
    ProgramSettings().GridSize = 16;
    ProgramSettings().GridVisible = false;
    ProgramSettings().GridColor = 0x808080;
    RunState().ProjectModified = false;
    RunState().SimRunning = false;
    RunState().TransparencyRefreshPending = false;
    ProgramSettings().CurrentLanguage = 0;
  }
};

class DesignFixture : public DesignGlobalsFixture {
protected:
  void SetUp() override {
    DesignGlobalsFixture::SetUp();
    design = std::make_unique<TDesign>();
    design->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    // The design goes first, so whatever its destruction writes to the globals is overwritten by
    // the reset that follows.
    design.reset();
    DesignGlobalsFixture::TearDown();
  }

  TestElement& Add(int l, int t, int w, int h) {
    // The unchecked cast holds because RegisterTestClasses ties this name to
    // MakeElement<TestElement>; SetUp must have run.
    auto& e = static_cast<TestElement&>(design->CreateElement("TTestElement"));
    e.SetBounds(l, t, w, h);
    return e;
  }
  int Index(const TFP_Element& e) const { return design->IndexOfElement(&e); }
  void Select(const TFP_Element& e) { design->SelectElement(Index(e)); }
  TRect Rect(const TFP_Element& e) const { return design->ElementRect(e); }

  std::unique_ptr<TDesign> design;
};
