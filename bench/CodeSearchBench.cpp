// One keystroke of the code search popup against a bare OpenSQL of the same statement, in one
// run, on SQLite with 100,000 items and an index on the code column. A keystroke is the
// popup's whole work for an edit: the statement rebuilt, the search run through its own DataCtl
// (called by name) and loaded, the page filled. Each iteration types a letter and erases it, so
// the code alternates between "AB" and "ABC".
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <stdexcept>
#include <string>

#include "automation/Orlekin_TLB.h"
#include "codesearch/UCSForm.h"
#include "orlekin/ComApi.h"
#include "orlekin/TextApi.h"
#include "shared/UGVariable.h"

namespace orlekin {
namespace {

constexpr int kItems = 100000;
constexpr char kConType[] = "2";

BSTR NewBstr(const std::string& ansi) {
  const std::u16string wide = FromAnsi(ansi);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A registry, host directory and item database of the process's own, made once.
class ItemDatabase {
 public:
  static ItemDatabase& Get() {
    static ItemDatabase database;
    return database;
  }
  IDataCtl* DataCtl() const { return dataCtl_; }

 private:
  ItemDatabase()
      : work_(std::filesystem::temp_directory_path() /
              ("orlekin-codesearch-bench-" + std::to_string(getpid()))) {
    const std::filesystem::path& work = work_;
    std::filesystem::create_directories(work / "host");
    setenv("ORLEKIN_REGISTRY_DIR", (work / "registry").c_str(), 1);
    setenv("ORLEKIN_HOST_DIR", (work / "host").c_str(), 1);
    setenv("ORLEKIN_UI", "headless", 1);
    std::ofstream(work / "host" / "Setup.ini")
        << "[ServerCon]\r\nDataBaseType=SQLITE\r\nDataSource=items.db\r\n";

    const std::string library = std::string(ORLEKIN_BIN_DIR) + "/liborlekin.so";
    HMODULE module = LoadLibraryA(library.c_str());
    auto registerServer =
        module ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"))
               : nullptr;
    if (!registerServer || FAILED(registerServer()))
      throw std::runtime_error("cannot register " + library);
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(u"Orlekin.DataCtl", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDataCtl,
                                reinterpret_cast<void**>(&dataCtl_))))
      throw std::runtime_error("no DataCtl");
    // Codes of two to six letters, spread evenly, so that "AB" starts about 150 of them.
    Exec(
        "create table item(code varchar(6), name varchar(40), price numeric(10,2), "
        "Spell varchar(20), FiveStrokes varchar(20))");
    Exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
         std::to_string(kItems - 1) +
         ") insert into item select printf('%06d', i), 'item ' || i, i % 1000 * 0.5, "
         "char(65 + i % 26, 65 + i / 26 % 26, 65 + i / 676 % 26, 65 + i / 17576 % 26), 'X' from n");
    Exec("create index item_spell on item(Spell collate nocase)");
  }

  void Exec(const std::string& sql) {
    BSTR text = NewBstr(sql), conType = NewBstr(kConType);
    const HRESULT hr = dataCtl_->ExecSQL(text, conType);
    SysFreeString(text);
    SysFreeString(conType);
    if (FAILED(hr)) throw std::runtime_error("ExecSQL failed: " + sql);
  }

  ~ItemDatabase() {
    if (dataCtl_) dataCtl_->Release();
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }

  std::filesystem::path work_;
  IDataCtl* dataCtl_ = nullptr;
};

// The popup's settings for a search of the item table by a code typed so far.
void Configure() {
  ResetSearchSettings();
  TSearchSettings& s = SearchSettings();
  s.Table = "item";
  s.FieldList = "code, name, price";
  s.Code = "AB";
  SharedState().DataBaseType = u"SQLITE";
}

// range(0): the match mode, 2 (prefix, the index serves it) or 1 (contains, a scan).
void BM_PopupKeystroke(benchmark::State& state) {
  ItemDatabase::Get();
  Configure();
  TFrmCS popup(CreateDataCtlConnection);
  popup.FormShow();  // starts in mode 1; F8 moves on to 2
  if (state.range(0) == 2) popup.KeyDown(119);
  for (auto _ : state) {
    popup.KeyDown('C');
    popup.KeyDown(8);
  }
  popup.FormClose();
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_BareOpenSQL(benchmark::State& state) {
  IDataCtl* db = ItemDatabase::Get().DataCtl();
  const char* like = state.range(0) == 2 ? "'%s%%'" : "'%%%s%%'";
  auto statement = [&](const char* code) {
    char condition[32];
    std::snprintf(condition, sizeof condition, like, code);
    return NewBstr(std::string("select code, name, price from item where Spell like ") + condition +
                   " limit 200");
  };
  BSTR longer = statement("ABC"), shorter = statement("AB"), conType = NewBstr(kConType);
  BSTR keep = NewBstr(kConType);
  VARIANT yes;
  VariantInit(&yes);
  yes.vt = VT_BOOL;
  yes.boolVal = VARIANT_TRUE;
  db->SetConKeepCon(keep, yes);
  for (auto _ : state) {
    for (BSTR sql : {longer, shorter}) {
      VARIANT packet;
      VariantInit(&packet);
      if (FAILED(db->OpenSQL(sql, conType, &packet))) state.SkipWithError("OpenSQL failed");
      VariantClear(&packet);
    }
  }
  for (BSTR b : {longer, shorter, conType, keep}) SysFreeString(b);
  state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_PopupKeystroke)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenSQL)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlekin

BENCHMARK_MAIN();
