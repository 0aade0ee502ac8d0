// The QC station as a test starts it on the files as they are, and the small screen helpers
// the tests that drive its save screen share.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/neqc.h"
#include "colorqc/putgetrr.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/text/text.h"

// Drops the running station, resets every module's state and shows a new main screen in save
// mode, as a fresh start of the program does.
inline void StartQcStation(std::unique_ptr<NEQCA>& qc) {
  qc.reset();
  NEQC::Reset();
  VBDATM::Reset();
  cie::Reset();
  putgetrr::Reset();
  colorqc::ResetShared();
  qc = std::make_unique<NEQCA>();
  qc->Show();
  qc->Label1[77].Click();  // save mode
}

// Stores a flat curve of `value` in the stored curves and gives its record number.
inline int32_t StoreFlatCurve(int value) {
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, static_cast<int16_t>(value));
  int32_t r = 0;
  NEQC::CurveFile(2, r);
  return r;
}

// The row of the standards list that shows `code`, -1 when none.
inline int StandardRow(NEQCA& qc, const std::string& code) {
  for (int r = 0; r <= 15; ++r)
    if (text::Trim(qc.Label2[r].Caption()) == code) return r;
  return -1;
}

// Batch n's entries, and entry e's curve value, which names the batch.
inline int BatchEntries(int n) { return 1 + n % 3; }
inline int BatchValue(int n, int e) { return 1000 + 10 * n + e; }

// Batch n stored under the standard `code` as the operator stores it on the save screen: a new
// detail "LOT-n" and its entries "B<n>-<e>", each entry's curve a flat one of BatchValue(n, e)
// put into the stored curves first (as the measurements' promotion would). False when the
// standard is not listed.
inline bool SaveBatchOnScreen(NEQCA& qc, int n, const std::string& code) {
  const int row = StandardRow(qc, code);
  if (row < 0) return false;
  qc.Label2[row].Click();
  qc.Command7[0].Click();
  qc.Text1[7].SetText("LOT-" + std::to_string(n));
  qc.Command6[2].Click();
  qc.Label5[0].Click();
  for (int e = 1; e <= BatchEntries(n); ++e) {
    qc.BatchCurveRefs[static_cast<size_t>(e)] = StoreFlatCurve(BatchValue(n, e));
    const std::string name = "B" + std::to_string(n) + "-" + std::to_string(e);
    qc.Text2[e - 1].SetText(name);
    qc.BatchSampleNames[static_cast<size_t>(e)] = name;
  }
  qc.Command1[5].Click();
  return true;
}

// The entries at the records `entries`, each as "<name>=<its curve's value>" as stored.
inline std::set<std::string> StoredEntries(const std::vector<int32_t>& entries) {
  std::set<std::string> got;
  for (int32_t er : entries) {
    int32_t z = er;
    NEQC::NoteFile(1, z);
    int32_t ec = NEQC::G().CurrentNote.Curve();
    NEQC::CurveFile(1, ec);
    got.insert(text::Trim(NEQC::G().CurrentNote.Name()) + "=" + std::to_string(NEQC::G().CurveRecordBuffer.Value(1)));
  }
  return got;
}

// Batch b's entries as SaveBatchOnScreen stores them, in the form of StoredEntries.
inline std::set<std::string> BatchEntriesSaved(int b) {
  std::set<std::string> want;
  for (int e = 1; e <= BatchEntries(b); ++e)
    want.insert("B" + std::to_string(b) + "-" + std::to_string(e) + "=" + std::to_string(BatchValue(b, e)));
  return want;
}
