/*
 * Checks the vendor library table against generated fakes: a test maps a Windows file name to a
 * fake, loads the unit through VendorLibrary, and compares the fetched entry points, the results
 * and the fake's call log. The map has to name the fake before the unit is loaded, because loading
 * is what looks the file up. Units and the TLibadxManager singleton live as long as the process,
 * so the fixture unloads the units around each test, and the control tests release each name they
 * acquire. The plain DynLib test has no fixture and therefore sets and clears the map file itself.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "VendorFixture.h"
#include "support/ScriptedDesktop.h"

using VendorLibraryTest = VendorLibraryMap;

TEST_F(VendorLibraryTest, MissingLibraryLoadsOnceItIsMappedAndOnlyOnce) {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::K8055D);
  EXPECT_FALSE(lib.Load());
  EXPECT_FALSE(lib.LibraryLoaded());
  // The slots exist before any load, so they can be walked by EntryCount, and each holds null
  // until a library fills it.
  for (size_t i = 0; i < lib.EntryCount(); ++i) EXPECT_EQ(lib.Entry(i), nullptr);
  // Every file tried is named, starting with the Linux names of the board's library.
  const auto& tried = lib.Tried();
  EXPECT_NE(std::find(tried.begin(), tried.end(), "libk8055d.so"), tried.end());
  EXPECT_NE(std::find(tried.begin(), tried.end(), "libk8055.so.0"), tried.end());

  FakeLibrary fake("K8055D.dll");
  const int loadsBefore = lib.LoadCount();  // earlier tests of this process count too
  Map({{"K8055D.DLL", fake.Path()}});       // any case of the Windows name
  EXPECT_TRUE(lib.Load());
  EXPECT_EQ(lib.LoadedFrom(), fake.Path());
  EXPECT_NE(lib.Entry(0), nullptr);  // OpenDevice
  EXPECT_NE(lib.Entry(8), nullptr);  // SetCounterDebounceTime
  EXPECT_TRUE(lib.Load());
  // The second Load reports success from the library already held, so two calls raise the count by
  // one.
  EXPECT_EQ(lib.LoadCount(), loadsBefore + 1);

  lib.Unload();
  EXPECT_FALSE(lib.LibraryLoaded());
  EXPECT_EQ(lib.Entry(0), nullptr);
  lib.Unload();  // a second unload does nothing
}

TEST_F(VendorLibraryTest, AlternativeNamesAreFetchedWhenTheFirstIsMissing) {
  // Exports only the second names, and lacks CloseFtLib.
  FakeLibrary alternatives("fake_ftlib_alternatives");
  Map({{"FTLib.dll", alternatives.Path()}});
  TVendorLibrary& lib = VendorLibrary(TVendorLib::FtLib);
  ASSERT_TRUE(lib.Load());
  // RTLD_NOLOAD returns a handle only to an object that is already resident, so the dlsym
  // addresses below belong to the same copy the loader fetched from.
  void* h = dlopen(alternatives.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  // The slot is looked up under its first name but holds the address of the alternative one.
  EXPECT_EQ(lib.Entry(size_t(lib.IndexOf("GetAnzFtUsbDevice"))), dlsym(h, "GetNumFtUsbDevice"));
  EXPECT_EQ(lib.Entry(size_t(lib.IndexOf("SetDistanceSensorMode"))),
            dlsym(h, "SetFtDistanceSensorMode"));
  // An entry point found under no name leaves its slot null and does not make Load fail.
  EXPECT_EQ(lib.Entry(size_t(lib.IndexOf("CloseFtLib"))), nullptr);
  // Proves that the fake really lacks the first name, so the match above can only have come from
  // the alternative.
  EXPECT_EQ(dlsym(h, "GetAnzFtUsbDevice"), nullptr);
  // A loaded unit answers Load from what it holds, so it has to be unloaded before the new map row
  // can take effect.
  lib.Unload();
  // With the first names exported, they are the ones fetched.
  FakeLibrary first("FTLib.dll");
  Map({{"FTLib.dll", first.Path()}});
  ASSERT_TRUE(lib.Load());
  void* g = dlopen(first.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(lib.Entry(size_t(lib.IndexOf("GetAnzFtUsbDevice"))), dlsym(g, "GetAnzFtUsbDevice"));
  EXPECT_NE(lib.Entry(size_t(lib.IndexOf("CloseFtLib"))), nullptr);
}

TEST_F(VendorLibraryTest, EntryListsKeepTheirCountsAndDoubledPointers) {
  struct Row {
    TVendorLib lib;
    size_t entries;
  } rows[] = {
      {TVendorLib::Phidget20, 41},    {TVendorLib::IowKit, 17},      {TVendorLib::K8055D, 9},
      {TVendorLib::FtLib, 13},        {TVendorLib::Cbw32, 23},       {TVendorLib::FTD2XX, 50},
      {TVendorLib::CH341, 24},        {TVendorLib::OpenLayers, 31},  {TVendorLib::UIO88, 12},
      {TVendorLib::ME1400Counter, 3}, {TVendorLib::ME4000Counter, 2}};
  // Nothing is mapped or loaded here: the counts come from each unit's own table of entries.
  for (const Row& r : rows)
    EXPECT_EQ(VendorLibrary(r.lib).EntryCount(), r.entries) << VendorLibrary(r.lib).Row().File;
  // The lookup takes the name of a load or an unload procedure and ignores letter case; a name it
  // does not know gives null.
  EXPECT_EQ(FindVendorLibrary("LoadK8055D"), &VendorLibrary(TVendorLib::K8055D));
  EXPECT_EQ(FindVendorLibrary("unloadwasco"), &VendorLibrary(TVendorLib::Wasco));
  EXPECT_EQ(FindVendorLibrary("nothing.dll"), nullptr);
}

TEST_F(VendorLibraryTest, ProgramEndUnloadsAreTheFixedSet) {
  std::set<std::string> names;
  // The walk hands out a name and an action for each unload. Only the names are kept here, in a
  // set, so their order is not checked.
  ForEachProgramEndUnload([&](const std::string& n, std::function<void()>) { names.insert(n); });
  EXPECT_EQ(names,
            (std::set<std::string>{"UnloadCbw32", "UnloadME4000", "UnloadME630", "UnloadME9x",
                                   "UnloadIowKit", "UnloadME1400", "UnloadME8100", "UnloadUSB8IO",
                                   "UnloadUSB32IO", "UnloadWasco"}));
  // Nothing was loaded, so running them touches nothing (no IO-Warrior opened or closed).
  ForEachProgramEndUnload([](const std::string&, std::function<void()> u) { u(); });
  EXPECT_EQ(VendorLibrary(TVendorLib::IowKit).DeviceHandle, nullptr);
}

TEST_F(VendorLibraryTest, CounterLibraryByCardType) {
  // Card types outside the supported ones give false.
  EXPECT_FALSE(LoadME8254Counter(3));
  EXPECT_FALSE(LoadME8254Counter(-1));
  FakeLibrary me4000("ME4000.dll");
  Map({{"ME4000.dll", me4000.Path()}});
  // Only ME4000.dll is mapped. Type 0 does not load from that file and stays false, while type 1
  // does.
  EXPECT_FALSE(LoadME8254Counter(0));
  EXPECT_TRUE(LoadME8254Counter(1));
  // The counter set has its own handle: the card unit of the same file is still not loaded.
  EXPECT_FALSE(VendorLibrary(TVendorLib::ME4000).LibraryLoaded());
}

TEST_F(VendorLibraryTest, RefetchingLoaderKeepsNoFlag) {
  LoadUIO88();
  EXPECT_FALSE(VendorLibrary(TVendorLib::UIO88).LibraryLoaded());
  FakeLibrary uio88("UIO88.DLL");
  Map({{"UIO88.DLL", uio88.Path()}});
  // Two calls with the library mapped count as one load. The expected 1 is absolute, so it relies
  // on no earlier test in the process having loaded this unit.
  LoadUIO88();
  LoadUIO88();
  EXPECT_EQ(VendorLibrary(TVendorLib::UIO88).LoadCount(), 1);
}

TEST_F(VendorLibraryTest, FindEzUsbBoardCountsFromTheUnitsIdentifierBase) {
  FakeLibrary addFake("USB8IOADD.DLL"), relayFake("USB8IO.DLL");
  Map({{"USB8IOADD.DLL", addFake.Path()}, {"USB8IO.DLL", relayFake.Path()}});
  TVendorLibrary& add = VendorLibrary(TVendorLib::USB8IOADD);
  TVendorLibrary& relay = VendorLibrary(TVendorLib::USB8IO);
  ASSERT_TRUE(add.Load());
  ASSERT_TRUE(relay.Load());
  // A script line without arguments answers every index. It stays in force below, where lines with
  // an index override it.
  addFake.Script("GetDeviceError = 1");  // no board answers
  // 255 is the result when no index matches. No open succeeded, so there is nothing to close
  // either.
  EXPECT_EQ(FindEzUsbBoard(add, 1), 255);
  EXPECT_EQ(addFake.Count("CloseDevice"), 0);
  // A board answers its open with its identifier; every other index reports an error.
  addFake.Script(
      "OpenDevice(2) = 0x401\nGetDeviceError(2) = 0\n"
      "OpenDevice(0) = 0x402\nGetDeviceError(0) = 0");
  // The base differs by unit: 0x401 is board 1 above 0x400, while 0x10101 is board 1 above
  // 0x10100.
  relayFake.Script("GetDeviceError = 1\nOpenDevice(5) = 0x10101\nGetDeviceError(5) = 0");
  EXPECT_EQ(FindEzUsbBoard(add, 1), 2);
  addFake.ClearLog();
  EXPECT_EQ(FindEzUsbBoard(add, 2), 0);
  // The search starts at index 0 and stops at the first match. Board 2 is 0x402, which index 0
  // reports, so index 2 is not opened at all. The probe closes what it opened, even on a match.
  EXPECT_EQ(addFake.Log(), (std::vector<std::string>{"OpenDevice(0,\"EZUSB\",0,0)",
                                                     "GetDeviceError(0)", "CloseDevice(0)"}));
  EXPECT_EQ(FindEzUsbBoard(relay, 1), 5);
  // Board 7 would have to report 0x407. Indexes 0 and 2 answer with other identifiers, so the
  // search runs out.
  EXPECT_EQ(FindEzUsbBoard(add, 7), 255);
  EXPECT_EQ(relayFake.Count("CloseDevice(5)"), 1);  // only the index that answered is closed
  EXPECT_EQ(relayFake.Count("CloseDevice"), 1);
}

namespace {
// Records 1 for an open and 2 for a close. The vector belongs to the test and must outlive the
// control, so the sequence can still be read after the manager has let the control go.
struct FakeControl : TLibadxControl {
  std::vector<int>* calls;
  explicit FakeControl(std::vector<int>* c) : calls(c) {}
  bool Open(const std::string&) override {
    calls->push_back(1);
    return true;
  }
  void Close() override { calls->push_back(2); }
  float AnalogIn(int32_t, int32_t) override { return 0; }
  void AnalogOut(int32_t, int32_t, float) override {}
  int32_t DigitalIn(int32_t) override { return 0; }
  void DigitalOut(int32_t, int32_t) override {}
  bool DigitalInLine(int32_t, int32_t) override { return false; }
  void DigitalOutLine(int32_t, int32_t, bool) override {}
  void DigitalDirection(int32_t, int32_t) override {}
};
}  // namespace

TEST_F(VendorLibraryTest, LibadxControlIsSharedPerDeviceName) {
  std::vector<int> calls;
  int made = 0;
  TScriptedDesktop desk;
  desk.SetMaker<TLibadxControl>([&] {
    ++made;
    return std::make_unique<FakeControl>(&calls);
  });
  TLibadxManager& m = TLibadxManager::Instance();
  TLibadxControl* a = m.AcquireControl("AD1");
  TLibadxControl* b = m.AcquireControl("AD1");
  // The second acquire of a name returns the existing control and only adds a user, so the maker
  // runs once.
  EXPECT_EQ(a, b);
  EXPECT_EQ(made, 1);
  m.ReleaseControl("AD1");
  // One user is left after the first release, so the control stays open; the second release closes
  // it.
  EXPECT_EQ(calls, (std::vector<int>{1}));
  m.ReleaseControl("AD1");
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(m.UseCount("AD1"), 0);
  m.ReleaseControl("unknown");  // ignored

  // No control on this platform: the entry stays, the caller gets nil.
  desk.SetMaker<TLibadxControl>(
      []() -> std::unique_ptr<TLibadxControl> { throw std::runtime_error("no control"); });
  EXPECT_EQ(m.AcquireControl("AD2"), nullptr);
  // A failed creation still counts as a use, so a caller that got null has to release the name as
  // well.
  EXPECT_EQ(m.UseCount("AD2"), 1);
  m.ReleaseControl("AD2");
}

// The desktop's maker of controls comes before the back-end library; a maker that makes nothing
// gives no control rather than the library's.
TEST_F(VendorLibraryTest, LibadxControlComesFromTheDesktopsMakerBeforeTheLibrary) {
  FakeLibrary lx{"libadx.dll"};
  Map({{"libadx.dll", lx.Path()}});
  // The library is scripted to succeed, so a null control in a case below can only be the maker's
  // doing.
  lx.Script("LibadxCreate = 1\nLibadxOpen = 1\n");
  std::vector<int> calls;
  using TMaker = std::function<std::unique_ptr<TLibadxControl>()>;
  // At most one of the two flags is set in a case: fake expects the desktop's control, library
  // expects the back end's. With neither set the caller gets null.
  const struct {
    const char* name;
    TMaker make;  // nil: no maker registered
    bool fake, library;
  } cases[] = {
      {"a control of the desktop's", [&] { return std::make_unique<FakeControl>(&calls); }, true,
       false},
      {"nil from the maker", [] { return std::unique_ptr<TLibadxControl>(); }, false, false},
      {"a maker that throws",
       []() -> std::unique_ptr<TLibadxControl> { throw std::runtime_error("no control"); }, false,
       false},
      {"no maker", nullptr, false, true},
  };
  TLibadxManager& m = TLibadxManager::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lx.ClearLog();
    // A new desktop for each case keeps the previous case's maker from answering.
    TScriptedDesktop desk;
    if (c.make) desk.SetMaker<TLibadxControl>(c.make);
    TLibadxControl* control = m.AcquireControl("LX1");
    // The cast of a null pointer is null too, so this line also holds for the cases without a
    // control.
    EXPECT_EQ(dynamic_cast<FakeControl*>(control) != nullptr, c.fake);
    EXPECT_EQ(control != nullptr, c.fake || c.library);
    // Counting the creations shows that the library was not even asked when a maker was
    // registered, whether that maker returned null or threw.
    EXPECT_EQ(lx.Count("LibadxCreate"), c.library ? 1 : 0);
    // Needed even after a null result; otherwise the use would be carried into the next case,
    // which acquires the same name.
    m.ReleaseControl("LX1");
    EXPECT_EQ(m.UseCount("LX1"), 0);
  }
}

TEST(DynLibTest, CandidatesPutTheFolderBeforeRelativeNames) {
  // A map file that does not exist adds no candidates of its own, so the lists below do not depend
  // on a user's map.
  dynlib::SetLibraryMapFile("/nonexistent/Libraries.ini");
  auto c = dynlib::Candidates("USB8IO.DLL", "/opt/prog/");
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), "/opt/prog/libusb8io.so");
  auto k = dynlib::Candidates("k8055d.dll");
  // Without a folder the first candidate is a bare file name, which dlopen looks up on the
  // system's library search path.
  EXPECT_EQ(k.front(), "libk8055d.so");
  // The setting is process-wide and no fixture clears it for this test.
  dynlib::SetLibraryMapFile({});
}

TEST_F(VendorLibraryTest, DeclarationsDescribeTheirCTypesToTheFakes) {
  struct Row {
    // The entries have different template types, so a row refers to each through TEntryName.
    const TEntryName& entry;
    const char* description;
  } rows[] = {
      {dll::k8055d::ReadAllAnalog, "v(*i,*i)"},
      {dll::k8055d::ReadCounter, "i(i)"},
      {dll::phidget::CPhidgetInterfaceKit_open, "i(*Q,i,i)"},  // a handle handed back
      {dll::iowkit::IowKitWrite, "u(p,u,<@4,u)"},              // an annotated buffer
      {dll::easybus::EBTransmit, "i(i,i,&i,&d,&i)"},
      {dll::k8061::ReadAllAnalog, "v(i,*i:8)"},
      {dll::openlayers::olDaEnumBoards, "i(k,p)"},  // the callback by its type
      {dll::ftlib::GetFtLongNameStrg, "s(p)"},
      {dll::cbw::cbToEngUnits, "i(i,i,H,*f)"},
      {dll::d2xx::FT_OpenEx, "u(u,u,*Q)@2=4|u(s,u,*Q)"},  // forms, stated whole
      {dll::cbw::cbAInScan, ""},                          // no type: logs no arguments
  };
  // The result stands before the bracket and the parameters inside it: ReadCounter, which returns
  // an int32_t, reads i(i). A changed declaration therefore changes its text here.
  for (const Row& r : rows) EXPECT_EQ(r.entry.Signature(), r.description) << r.entry.Name;
  // A buffer nobody annotated cannot be described: the fake's generator stops on it.
  static constexpr TEntry<int32_t(char*, int32_t)> unannotated{"Unannotated"};
  EXPECT_THROW(unannotated.Signature(), std::logic_error);
}

TEST_F(VendorLibraryTest, CheckedCallGivesNothingForAMissingEntryPoint) {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::K8055D);
  // A call with a result gives an empty optional and a void call gives false, so a missing entry
  // point cannot be mistaken for a returned 0.
  EXPECT_FALSE(lib.Call(dll::k8055d::ReadCounter, 1).has_value());  // not loaded
  EXPECT_FALSE(lib.Call(dll::k8055d::CloseDevice));
  FakeLibrary fake("K8055D.dll");
  fake.Script("ReadCounter(2) = 77");
  Map({{"K8055D.dll", fake.Path()}});
  ASSERT_TRUE(lib.Load());
  EXPECT_EQ(lib.Call(dll::k8055d::ReadCounter, 2), std::optional<int32_t>(77));
  EXPECT_TRUE(lib.Call(dll::k8055d::CloseDevice));
  EXPECT_EQ(fake.Calls("ReadCounter"), (std::vector<std::string>{"ReadCounter(2)"}));
  // A declaration the row does not list is missing from that library.
  EXPECT_FALSE(lib.Has(dll::k8061::OpenDevice));
  // This library has an OpenDevice of its own in slot 0, so a call is resolved by the declaration
  // passed in and not merely by a matching name.
  EXPECT_FALSE(lib.Call(dll::k8061::OpenDevice).has_value());
  lib.Unload();
}
