// Fixture of the main screen's tests: a prepared data root of its own, the module state reset,
// a headless App, a small dye master, and the screen started as the program starts it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/tests/dye_master.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

// Services whose dialogs hand back what a test puts into `onDialog`.
struct TestServices : AdppdServices {
  std::vector<std::string> shown;
  std::function<void(const std::string&)> onDialog;
  void Note(const std::string& n) {
    shown.push_back(n);
    if (onDialog) onDialog(n);
  }
  void P1515(adppd&) override { Note("P1515"); }
  void PPXX(adppd&) override { Note("PPXX"); }
  void tresbb(adppd&) override { Note("tresbb"); }
  void p3p3(adppd&) override { Note("p3p3"); }
  void twwat(adppd&, bool) override { Note("twwat"); }
  void Listp(adppd&) override { Note("Listp"); }
};

class AdppdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_adppd_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    const char* src = std::getenv("DYELAB_SOURCE");
    std::filesystem::path catalog = std::filesystem::path(src ? src : DYELAB_SOURCE_DIR) / "catalog";
    prepare::Result r;
    prepare::Prepare(root_, catalog, r);
    adppdat::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
    hollck::Reset();
    ccm::Reset();
    app_ = std::make_unique<forms::HeadlessApp>();
    SetServices(&services_);
    launch::SetRecorder([this](const launch::Start& s) {
      started_.push_back(s.program);
      return true;
    });
  }
  void TearDown() override {
    form_.reset();
    launch::ClearRecorder();
    SetServices(nullptr);
    app_.reset();
    text::ResetClock();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // A text record of the hub's text store.
  void PutText(int16_t set, int16_t record, const std::string& t, int16_t number = 0) {
    vbdat::G().CurrentMessage.SetText80(t);
    vbdat::G().CurrentMessage.SetNumber(number);
    int16_t m = 2, r = record, s = set;
    vbdat::TextStoreFile(m, r, s);
  }
  void PutSetting(int16_t record, const std::string& t) {
    adppdat::G().CurrentNumberedSetting.SetText20(t);
    adppdat::NumberedSettingFile(2, record, 44);
  }
  // A dye master entry with one stock solution.
  void PutDye(int16_t n, const std::string& code, const std::string& kind, const std::string& unit, float conc,
              int16_t bottle, const std::string& price = "") {
    records::DyeMasterRecord r = DyeEntry(code, kind, unit, conc, bottle);
    r.SetLimit("");
    r.SetPrice(price);
    r.SetValidity("");
    StoreDye(n, r, code);
  }
  void StandardDyes() {
    PutDye(1, "R1", "D", "%", 0.5f, 1);
    PutDye(2, "Y2", "D", "%", 0.5f, 2);
    PutDye(3, "AUX", "A", "g/l", 10, 3);
  }
  adppd& Start(const std::string& commandLine = "") {
    form_ = std::make_unique<adppd>();
    form_->CommandLine = commandLine;
    form_->Show();
    return *form_;
  }
  // Types into box i as the operator does: focus, text, Enter.
  void Enter(int box, const std::string& t) {
    form_->Text1[box].SetFocus();
    form_->Text1[box].Type(t);
    form_->Text1[box].PressKey(forms::vbKeyReturn);
  }
  // A recipe typed box by box up to its first line: the code, COTTON, 100, 10, 5, 3 in box 7,
  // then `dye` at 1.
  void EnterRecipe(const std::string& code, const std::string& dye = "R1") {
    Enter(1, code);
    Enter(2, "COTTON");
    Enter(3, "100");
    Enter(4, "10");
    Enter(5, "5");
    Enter(7, "3");
    Enter(8, dye);
    Enter(9, "1");
  }
  std::string Bytes(const std::string& win) {
    // One read of the whole file: the recipe store is tens of megabytes.
    std::ifstream in(files::Map(win), std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string b(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    return b;
  }
  records::JobRecord& Job() { return adppdat::G().CurrentJob; }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<adppd> form_;
  TestServices services_;
  std::vector<std::string> started_;
};
